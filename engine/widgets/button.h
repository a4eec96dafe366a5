#pragma once
// Push and check buttons with the menu's hover and click sounds.

#include "engine/widgets/frame.h"

#include <QByteArray>
#include <QString>

class GButton : public GFrame {
    Q_OBJECT
public:
    GButton(const QString &text, GWidget *parent = nullptr, int flags = 0);
    // The picture is drawn as the button's face, inside the insets.
    GButton(const GTexture &picture, GWidget *parent = nullptr, int flags = 0);
    explicit GButton(GWidget *parent = nullptr, int flags = 0);

    void setText(const QString &text);
    QString text() const { return buttonText; }
    void setInsets(int left, int top, int right, int bottom);

    virtual void setToggleButton(bool on);
    // Plays the click sound (unless withSound is false) at half the effects
    // volume, then emits clicked().
    virtual void click(bool withSound = true);
    // Sets the toggle state without any signal.
    void setOn(bool on) { isOn = on; }
    void setEnabled(bool on) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(GMouseEvent *event) override;
    void mouseMoveEvent(GMouseEvent *event) override;
    void mouseReleaseEvent(GMouseEvent *event) override;
    void enterEvent(QEvent *event) override;

    bool pressed = false;
    bool isToggle = false;
    bool isOn = false;
    // Every resize sets the frame's border to the height x 0.45454545.
    bool autoBorder = true;
    int insetLeft = 0;
    int insetTop = 0;
    int insetRight = 0;
    int insetBottom = 0;

signals:
    void clicked();
    void toggled(bool on);

protected:
    QByteArray textBytes() const { return bytes; }

private:
    QString buttonText;
    QByteArray bytes;
};

// A check box: its text on the left, the box centred in the button.
class GToggleButton : public GButton {
    Q_OBJECT
public:
    GToggleButton(const QString &text, GWidget *parent = nullptr, int flags = 0);
    explicit GToggleButton(GWidget *parent = nullptr, int flags = 0);

    // As GButton's, then toggled(isOn).
    void click(bool withSound = true) override;
    void paintEvent(QPaintEvent *event) override;

    static constexpr int BoxSize = 119;
    static constexpr int BoxBorder = 50;
};
