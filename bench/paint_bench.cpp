// Frame time of a menu-like screen of 200 widgets: a full-screen page, ten
// framed panels and their filled, outlined and labelled children, painted
// through the application's frame (paint walk, clipping, text, swap).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" peltorin-paint-bench [frames] [run-dir]
//
// Prints the mean, fastest and slowest frame in milliseconds.

#include "engine/application.h"
#include "engine/glwindow.h"
#include "engine/pak.h"
#include "engine/painter.h"
#include "engine/widget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Panel fills its whole rect with its own colour, then outlines that rect in opaque red. Each
// paint opens a fresh GPainter.
class Panel : public GWidget {
public:
    Panel(GWidget *parent, const QRect &r, const GColor &fill) : GWidget(parent), fill(fill)
    {
        setGeometry(r);
    }
    void paintEvent(QPaintEvent *) override
    {
        GPainter p;
        p.setBlendMode(2);
        p.setColor(fill);
        p.fillRect(rect());
        p.setColor(1.0f, 0.2f, 0.2f, 1.0f);
        p.drawRect(rect());
    }
    GColor fill;
};

// Label draws its text in opaque white, left-aligned and vertically centred in its rect.
class Label : public GWidget {
public:
    Label(GWidget *parent, const QRect &r, const QByteArray &text)
        : GWidget(parent, NoFocus | HoverToParent), text(text)
    {
        setGeometry(r);
    }
    void paintEvent(QPaintEvent *) override
    {
        GPainter p;
        p.setColor(1.0f, 1.0f, 1.0f, 1.0f);
        p.drawText(rect(), text, Qt::AlignLeft | Qt::AlignVCenter);
    }
    QByteArray text;
};

// Counts the widget plus all its descendants by recursion. Here that is 1 page, 10 panels and 10 ×
// 19 children, so 201.
int countWidgets(const GWidget *w)
{
    int n = 1;
    for (const GWidget *c : w->childWidgets())
        n += countWidgets(c);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    // The count is clamped to at least 1, so a non-numeric argument (atoi gives 0) still runs one
    // frame, and the division and front() below stay defined.
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const QString runDir = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : QStringLiteral(PELTORIN_RUN_DIR);

    GApplication engine;
    QApplication qt(argc, argv);
    // The working directory must change before openPak, because "pak0.pak" is resolved relative to
    // it.
    QDir::setCurrent(runDir);
    openPak(QStringLiteral("pak0.pak"));
    engine.modeIndex = 7; // 800 x 600
    engine.fullscreen = 0;
    if (!engine.init())
        return 1;
    // Only the explicit repaint() calls below produce frames, so no timer-driven frame falls
    // inside a measurement.
    engine.autoRepaint = false; // frames are driven below, not by the timer

    auto *page = new Panel(nullptr, QRect(0, 0, 4000, 3000), GColor(0.2f, 0.0f, 0.0f, 1.0f));
    page->setFlag(GWidget::NoFocus);
    for (int i = 0; i < 10; ++i) {
        // The panels sit in five columns and two rows; for example, i = 7 gives x = 100 + 2 × 780
        // = 1660 and y = 1600. Most of the 4000 × 3000 page lies outside the 800 × 600 window.
        auto *panel = new Panel(page, QRect(100 + (i % 5) * 780, 200 + (i / 5) * 1400, 740, 1300),
                                GColor(0.0f, 0.0f, 0.0f, 0.6f));
        for (int j = 0; j < 19; ++j) {
            // Rows are 66 apart and 60 high. The last row, j = 18, spans y = 1208 to 1268, inside
            // the panel's 1300.
            const QRect r(20, 20 + j * 66, 700, 60);
            // Odd rows are labels and even rows are panels, so each panel has 9 labels and 10
            // panels. Label numbers i * 19 + j run from 0 to 189 without repeats.
            if (j % 2)
                new Label(panel, r, QByteArray("Widget ") + QByteArray::number(i * 19 + j));
            else
                new Panel(panel, r, GColor(0.1f * (j % 10), 0.3f, 0.5f, 0.8f));
        }
    }
    page->show();
    const int widgets = countWidgets(page);

    // Let the window reach its size, then warm up.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < 50; ++i)
        engine.repaint();

    std::vector<double> times;
    times.reserve(size_t(frames));
    QElapsedTimer timer;
    for (int i = 0; i < frames; ++i) {
        timer.start();
        engine.repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    double sum = 0.0;
    for (double t : times)
        sum += t;
    // Sorting comes after summing. With 2000 frames the median reads times[1000], the upper of the
    // two middle values.
    std::sort(times.begin(), times.end());
    std::printf("paint bench: %d widgets, window %dx%d, %d frames\n", widgets,
                engine.glWindow->width(), engine.glWindow->height(), frames);
    std::printf("mean frame %.3f ms, fastest %.3f ms, median %.3f ms, slowest %.3f ms\n",
                sum / frames, times.front(), times[times.size() / 2], times.back());
    delete page;
    return 0;
}
