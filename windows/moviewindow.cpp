/*
 * Plays full-screen movies in a dialog driven by a 10 ms timer. Each step reads the elapsed clock
 * time and either looks up the intro's state through the pure function introStepAt or loads the
 * numbered frame for that time. The step stores the picture slots, colour, size and text scroll in
 * members, and paintEvent only draws them, so painting never advances the movie. play resets all
 * state and starts the timer, while endMovie stops track and timer once and accepts the dialog;
 * input or a frame that fails to load calls it.
 */
#include "windows/moviewindow.h"

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/codec.h"
#include "engine/pak.h"
#include "engine/painter.h"
#include "engine/widgets/textview.h"
#include "windows/menuapp.h"

#include <QTimerEvent>

namespace {

// The nine phases in ms, summing to 94800. introStepAt walks them in order and introPhaseLength
// reads them with a range check.
const int phaseLengths[IntroStep::PhaseCount] = {2000, 3000, 3000, 200, 28200, 1000, 50200, 200, 7000};

// Fade in over the first second, hold, fade out over the last.
float slideAlpha(int u)
{
    // Fading in, u=500 gives 0.5.
    if (u < 1000)
        return float(u) * 0.001f;
    if (u <= 2000)
        return 1.0f;
    // Fading out, u=2500 gives 0.5 and u=3000, the end of phases 1 and 2, gives 0.
    return float(3000 - u) * 0.001f;
}

float musicVolume()
{
    // Full volume when no menu application exists.
    return g_menuApp ? g_menuApp->musicVolume() : 1.0f;
}

} // namespace

int introPhaseLength(int phase)
{
    // An out-of-range phase has length 0, so a loop adding lengths stops advancing.
    return phase >= 0 && phase < IntroStep::PhaseCount ? phaseLengths[phase] : 0;
}

QString movieFramePath(const QString &name, int frame)
{
    return QStringLiteral("movie/%1/%2.jpg").arg(name).arg(frame, 5, 10, QLatin1Char('0'));
}

IntroStep introStepAt(qint64 t)
{
    IntroStep s;
    // A negative elapsed time counts as the start.
    if (t < 0)
        t = 0;
    int phase = 0;
    // Whole phases are subtracted until t falls inside one: t=5500 leaves 3500 after phase 0 and
    // 500 after phase 1, so phase 2 at 500 ms. At t >= 94800 the loop runs out at PhaseCount and
    // the step is ended.
    while (phase < IntroStep::PhaseCount && t >= phaseLengths[phase]) {
        t -= phaseLengths[phase];
        ++phase;
    }
    s.phase = phase;
    if (s.ended())
        return s;
    const int u = int(t);
    s.time = u;
    switch (phase) {
    case 1:
        s.picture = QStringLiteral("movie/intro/Peltorin.jpg");
        s.size = QSize(2400, 1200);
        s.alpha = slideAlpha(u);
        break;
    case 2:
        s.picture = QStringLiteral("movie/intro/Halvorn.jpg");
        s.size = QSize(2000, 1000);
        s.alpha = slideAlpha(u);
        break;
    case 4:
        s.picture = QStringLiteral("movie/intro/space.jpg");
        // Fades in over 2 s and out over the last 2 s, keeping the default alpha of 1 between.
        if (u < 2000)
            s.alpha = float(u) * 0.0005f;
        else if (u > 26200)
            s.alpha = float(28200 - u) * 0.0005f;
        // Scroll reaches 0 at 1000 ms and is negative before, so no line shows yet. At 28199 ms it
        // is int(27199 * 0.09) = 2447.
        s.scroll = int(float(u - 1000) * 0.09f);
        break;
    case 6:
        // One frame per 40 ms from FirstFrame: u=50199 gives 1254 + 182 = 1436.
        s.frame = u / 40 + IntroStep::FirstFrame;
        s.picture = movieFramePath(QStringLiteral("intro"), s.frame);
        break;
    case 8:
        s.picture = QStringLiteral("movie/intro/game.jpg");
        s.size = QSize(4600, 2300);
        // Rises linearly over 3 s, holds at the default 1 until 5000 ms, then falls to 0 at 7000.
        if (u < 3000)
            s.alpha = float(u) / 3000.0f;
        else if (u > 5000)
            s.alpha = float(7000 - u) * 0.0005f;
        break;
    default:
        break; // 0, 3, 5, 7: a black pause
    }
    return s;
}

bool MovieWindow::hasPictures(const QString &name)
{
    // Any other movie counts as present when its frame 0 exists.
    if (name != QLatin1String("intro"))
        return gameFileExists(movieFramePath(name, 0));
    // Each phase's picture, taken at the phase's start.
    int start = 0;
    for (int phase = 0; phase < IntroStep::PhaseCount; ++phase) {
        // Pause phases give an empty picture and are skipped.
        const QString picture = introStepAt(start).picture;
        if (!picture.isEmpty() && gameFileExists(picture))
            return true;
        start += introPhaseLength(phase);
    }
    return false;
}

MovieWindow::MovieWindow(QObject *receiver, const char *slot) : GDialog(0, receiver, slot)
{
    setGeometry(0, 0, 4000, 3000);
    frameOn = false;
    fillColor = GColor();
    textWidth = 120;
    textHeight = 90;
    noEscape = true;
}

MovieWindow::~MovieWindow()
{
    // The step timer may still be running when the window goes.
    if (timerId)
        killTimer(timerId);
}

void MovieWindow::play(const QString &movie)
{
    // A replay first stops the earlier timer and track, so only one timer drives steps.
    if (timerId)
        killTimer(timerId);
    timerId = 0;
    music = Sound();
    clearSlots();
    name = movie;
    intro = movie == QLatin1String("intro");
    // -1 makes the first intro step count as entering phase 0 and lets the first frame step load
    // frame 0.
    phase = -1;
    frame = -1;
    scroll = 0;
    lineCount = 0;
    text.clear();
    if (intro) {
        // The text is cut into at most 50 lines whatever the translation's
        // length; each line ends where the next would start.
        text = toCp1251(tr("intro"));
        // The width passed is the 2000-unit text rectangle of paintEvent divided by the font width
        // of 120.
        const QVector<int> starts = wrapText(text, font, 2000.0f / float(textWidth));
        lineCount = qMin(starts.size(), int(MaxIntroLines));
        for (int i = 0; i < lineCount; ++i) {
            lineStarts[i] = starts[i];
            // With more than 50 starts, the last kept line ends where the 51st begins, so the rest
            // of the text is dropped.
            lineEnds[i] = i + 1 < starts.size() ? starts[i + 1] : text.size();
        }
    } else {
        // The intro starts its track on entering phase 1; other movies start theirs here with a
        // 1000 ms fade.
        startTrack(QStringLiteral("movie/%1/track.ogg").arg(movie), 1000);
    }
    if (gApp)
        gApp->closeAll();
    playing = true;
    // All timing comes from this clock reading, so a late tick skips ahead instead of slowing the
    // movie.
    startTime = Clock::now();
    timerId = startTimer(StepPeriod);
    showAndFocus();
}

void MovieWindow::startTrack(const QString &file, int fadeMs)
{
    music = Sound(file, false);
    music.setVolume(musicVolume());
    music.play(fadeMs);
}

void MovieWindow::clearSlots()
{
    for (GTexture &t : pics)
        t = GTexture();
}

QByteArray MovieWindow::introLine(int i) const
{
    if (i < 0 || i >= lineCount)
        return QByteArray();
    QByteArray line = text.mid(lineStarts[i], lineEnds[i] - lineStarts[i]);
    // Trailing newlines and blanks are cut so they don't shift the centred line.
    while (line.endsWith('\n') || line.endsWith(' '))
        line.chop(1);
    return line;
}

void MovieWindow::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timerId)
        step();
    else
        GDialog::timerEvent(event);
}

void MovieWindow::step()
{
    if (!playing)
        return;
    // Slots age by one each step and slot 0 keeps its picture unless the step replaces it, so the
    // three slots hold the last three steps' pictures.
    pics[2] = pics[1];
    pics[1] = pics[0];
    // Frame movies keep these defaults: opaque white, 4000x2000, no text. introStep overwrites
    // them.
    colour = GColor(1.0f, 1.0f, 1.0f, 1.0f);
    size = QSize(4000, 2000);
    scroll = 0;
    const qint64 t = Clock::now() - startTime;
    if (intro)
        introStep(t);
    else
        frameStep(t);
}

void MovieWindow::frameStep(qint64 t)
{
    // t=125 gives frame 3. Frames passed over between late steps are never loaded.
    const int n = int(t / FramePeriod);
    if (n == frame)
        return;
    frame = n;
    pics[0] = GTexture(movieFramePath(name, n));
    // The first frame number that fails to load ends the movie, so frames must run from 0 without
    // gaps.
    if (pics[0].isNull())
        endMovie();
}

void MovieWindow::introStep(qint64 t)
{
    const IntroStep s = introStepAt(t);
    if (s.ended()) {
        endMovie();
        return;
    }
    const bool entered = s.phase != phase;
    phase = s.phase;
    colour.a = s.alpha;
    size = s.size;
    scroll = s.scroll;
    if (s.picture.isEmpty()) {
        // A pause shows nothing: the pictures of the phase before must not
        // linger in the shifted slots.
        clearSlots();
        frame = -1;
        return;
    }
    // The track starts once, on the first step inside phase 1.
    if (s.phase == 1 && entered)
        startTrack(QStringLiteral("movie/intro/track.ogg"), 200);
    // Phase 6 reloads whenever the frame number changes; other phases load their one picture on
    // entry.
    if (s.frame >= 0) {
        if (entered || s.frame != frame) {
            frame = s.frame;
            pics[0] = GTexture(s.picture);
        }
    } else if (entered) {
        frame = -1;
        pics[0] = GTexture(s.picture);
    }
}

void MovieWindow::endMovie()
{
    // A second call, such as a key after the movie ended, does nothing, so accept() runs once.
    if (!playing)
        return;
    playing = false;
    music = Sound();
    if (timerId)
        killTimer(timerId);
    timerId = 0;
    clearSlots();
    accept();
}

void MovieWindow::paintEvent(QPaintEvent *)
{
    GPainter p;
    p.setBlendMode(0);
    p.setColor(0.0f, 0.0f, 0.0f, 1.0f);
    p.fillRect(rect());
    p.setBlendMode(2);
    p.setColor(colour);
    // Centres the picture: a 4000-wide window and a 2400-wide picture give left 800.
    const int left = (width() - size.width() + 1) / 2;
    const int top = (height() - size.height() + 1) / 2;
    // Slot 2 is drawn first, so the newest picture lands on top.
    for (int i = 2; i >= 0; --i)
        p.drawTexture(left, top, size.width(), size.height(), pics[i]);
    // Only intro phase 4 sets a non-zero scroll, so no other step draws text.
    if (scroll == 0)
        return;
    p.setFont(font);
    p.setFontSize(textWidth, textHeight);
    for (int i = 0; i < lineCount; ++i) {
        const int pos = scroll - TextLineHeight * i;
        float factor = 1.0f;
        if (pos < 300)
            factor = float(pos) / 300.0f;
        else if (pos > 1100)
            factor = float(1400 - pos) / 300.0f;
        if (factor <= 0.0f)
            continue;
        // Multiplied by the phase alpha, so the text fades with the picture.
        p.setColor(1.0f, 1.0f, 1.0f, colour.a * factor);
        p.drawText(QRect(1000, 2200 - pos, 2000, TextLineHeight), introLine(i), Qt::AlignCenter);
    }
}

void MovieWindow::keyPressEvent(QKeyEvent *event)
{
    // Every key is the movie's: the dialog's own Escape and Return would
    // answer while the timer and the track went on.
    event->accept();
    endMovie();
}

void MovieWindow::keyReleaseEvent(QKeyEvent *event)
{
    // Releases are swallowed too, so the dialog never sees the key.
    event->accept();
}

void MovieWindow::mousePressEvent(GMouseEvent *)
{
    endMovie();
}
