#pragma once
// The drop-down console: slides down over the upper half of the screen,
// shows the console's lines with the newest at the bottom and takes typed
// lines in its line edit. A line that starts with a backslash runs as a
// command; any other line goes out as chat.

#include "engine/widget.h"

#include <QPointer>
#include <QStringList>

class GLineEdit;

class ConsoleWidget : public GWidget {
    Q_OBJECT
public:
    static constexpr int Height = 1500;
    static constexpr int MaxSpeed = 10000;
    // Text height of the version line.
    static constexpr int VersionHeight = 70;

    ConsoleWidget();
    ~ConsoleWidget() override;

    // Slides down when hidden or sliding up, else up.
    void toggle();
    // Slides up when shown or sliding down.
    void hide();
    // Shown or sliding down.
    bool isOpen() const { return direction > 0; }

    void setFont(const GFont &font);
    void setFontSize(int width, int height);
    int fontWidth() const { return textWidth; }
    int fontHeight() const { return textHeight; }

    GLineEdit *lineEdit() const { return edit; }
    // Lines scrolled back from the newest (0: the newest is at the bottom),
    // within the console's lines.
    int scrollPosition() const;
    void scrollBy(int lines);

    // Sliding speed in drawing units per second (0: at once), 0..10000.
    int speed = 1000;
    QStringList history;
    int historyPosition = 0;

public slots:
    void execSlot();
    void timerSlot();
    // Tab on the line: the command word completed, or the matches listed.
    void completeSlot();

signals:
    void showing();
    void hiding();
    // A typed command line has run: it may have changed settings that
    // windows on screen show.
    void commandRun();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(GWheelEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startSlide(int dir);
    void stopTimer();
    void layoutEdit();
    void showHistory(int position);
    // Gives the keys back to what had them before the console opened.
    void returnFocus();
    void finishHiding();

    GLineEdit *edit;
    int direction = -1; // -1 hidden or sliding up, 1 shown or sliding down
    int scroll = 0;
    qint64 slideStart = 0;
    int slideFrom = -Height;
    int timerId = 0;
    QPointer<GWidget> focusBefore;
};

// The one console window (null until the application makes it).
extern ConsoleWidget *g_consoleWidget;
