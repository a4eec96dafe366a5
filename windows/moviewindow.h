#pragma once
// The full-screen movie dialog: the intro at start-up (nine timed phases of
// pictures, a scrolling text and numbered frames, 94.8 s in all) and other
// movies (the outro), numbered frames at 40 ms each with their own track.
// Any key or mouse press ends a movie; the end accepts the dialog (answer 0)
// exactly once.

#include "engine/sound.h"
#include "engine/texture.h"
#include "engine/widgets/dialog.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVector>

// What the intro shows at a time since its start: a pure function of time.
struct IntroStep {
    static constexpr int PhaseCount = 9;
    static constexpr int TotalLength = 94800; // ms, the sum of the phases
    static constexpr int FirstFrame = 182;    // frame number at the start of phase 6

    int phase = 0;     // 0..8; PhaseCount once the intro is over
    int time = 0;      // ms within the phase
    QString picture;   // the phase's picture, empty for none
    int frame = -1;    // the frame number in phase 6, else -1
    QSize size{4000, 2000};
    float alpha = 1.0f;
    int scroll = 0;    // text scroll position, 0 = no text
    bool ended() const { return phase >= PhaseCount; }
};
IntroStep introStepAt(qint64 t);
// The phase lengths in ms.
int introPhaseLength(int phase);
// A numbered frame's file: "movie/<name>/<frame padded to five digits>.jpg".
QString movieFramePath(const QString &name, int frame);

class MovieWindow : public GDialog {
    Q_OBJECT
public:
    static constexpr int FramePeriod = 40;
    static constexpr int StepPeriod = 10;
    static constexpr int MaxIntroLines = 50;
    static constexpr int TextLineHeight = 90;

    // The end's answer (0) goes to receiver's slot.
    explicit MovieWindow(QObject *receiver = nullptr, const char *slot = nullptr);
    ~MovieWindow() override;

    // Whether the movie has a picture to show, loose or in an archive: for
    // the intro any of its phases' pictures, for another movie its first
    // frame.
    static bool hasPictures(const QString &name);

    // Starts the movie: every window closed, the dialog shown and focused,
    // a 10 ms step timer.
    void play(const QString &name);
    // One step at the clock's time (the timer's handler).
    void step();
    // Ends the movie (once): track, timer and pictures go, then accept().
    void endMovie();

    bool isPlaying() const { return playing; }
    QString movieName() const { return name; }
    int currentPhase() const { return phase; }
    int currentFrame() const { return frame; }
    const GTexture &picture(int i) const { return pics[i]; }
    const GColor &pictureColor() const { return colour; }
    QSize pictureSize() const { return size; }
    int scrollPosition() const { return scroll; }
    // The intro text's lines (at most 50).
    int introLineCount() const { return lineCount; }
    QByteArray introLine(int i) const;
    const Sound &track() const { return music; }

    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(GMouseEvent *event) override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void startTrack(const QString &file, int fadeMs);
    void clearSlots();
    void introStep(qint64 t);
    void frameStep(qint64 t);

    QString name;
    bool intro = false;
    bool playing = false;
    qint64 startTime = 0;
    int timerId = 0;
    QByteArray text;              // the intro text in the font's code page
    int lineStarts[MaxIntroLines] = {};
    int lineEnds[MaxIntroLines] = {};
    int lineCount = 0;
    GTexture pics[3];            // slot 0 is the newest picture
    GColor colour{1.0f, 1.0f, 1.0f, 1.0f};
    QSize size{4000, 2000};
    int scroll = 0;
    Sound music;
    int phase = -1;               // the intro phase of the last step
    int frame = -1;               // the frame shown last
};
