/*
 * Loads the three menu logos as textures with alpha from brightness, paints the gradient page
 * background, shows hover hints, and keeps widgets at fixed contents positions in a scroll view.
 * The hint watcher calls a widget's text function on each mouse enter and blanks the line on
 * leave. The scroll view moves every surviving placed widget whenever a scroll bar changes.
 */
#include "windows/menuart.h"

#include "engine/image.h"
#include "engine/painter.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scrollbar.h"

#include <QEvent>

MenuArt g_menuArt;

namespace {

GTexture logoTexture(const QString &file, float factor)
{
    GImage image(file, true);
    // A missing or unreadable file gives a default texture instead of failing.
    if (image.isNull())
        return GTexture();
    image.setAlphaFromIntensity(factor);
    return GTexture(image, 2);
}

} // namespace

void loadMenuArt()
{
    g_menuArt.publisherLogo = logoTexture(QStringLiteral("textures/peltorin.jpg"), 1.0f);
    g_menuArt.developerLogo = logoTexture(QStringLiteral("textures/halvorn.jpg"), 1.0f);
    g_menuArt.gameLogo = logoTexture(QStringLiteral("textures/gameLogo.jpg"), 3.0f);
}

void releaseMenuArt()
{
    g_menuArt = MenuArt();
}

void paintPageBackground(const GWidget *page, const GColor &topLeft, const GColor &bottomLeft,
                         const GColor &bottomRight, const GColor &topRight)
{
    GPainter p;
    p.setBlendMode(2);
    p.setCornerColors(topLeft, bottomLeft, bottomRight, topRight);
    p.fillRect(page->rect());
    p.setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

HintWatcher::HintWatcher(GLabel *line, QObject *parent) : QObject(parent), line(line) {}

void HintWatcher::watch(GWidget *widget, std::function<QString()> text)
{
    texts.insert(widget, std::move(text));
    widget->installEventFilter(this);
    // Removes the entry when the widget goes, so the map keeps no stale pointer as a key.
    connect(widget, &QObject::destroyed, this, [this](QObject *o) { texts.remove(o); });
}

void HintWatcher::watch(GWidget *widget, const QString &text)
{
    watch(widget, [text] { return text; });
}

void HintWatcher::clear()
{
    if (line)
        line->setText(QString());
}

void HintWatcher::refresh(GWidget *widget)
{
    const auto it = texts.constFind(widget);
    // Only under the mouse, since otherwise the line may be showing another widget's hint and is
    // left alone.
    if (line && it != texts.constEnd() && widget->underMouse())
        line->setText(it.value()());
}

bool HintWatcher::eventFilter(QObject *object, QEvent *event)
{
    if (line && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        const auto it = texts.constFind(object);
        if (it != texts.constEnd())
            line->setText(event->type() == QEvent::Enter ? it.value()() : QString());
    }
    // Returning false lets the widget still receive its enter and leave events.
    return false;
}

WidgetScrollView::WidgetScrollView(GWidget *parent, int flags) : GScrollView(parent, flags)
{
    connect(verticalScrollBar(), SIGNAL(valueChanged(int)), this, SLOT(reposition()));
    connect(horizontalScrollBar(), SIGNAL(valueChanged(int)), this, SLOT(reposition()));
    wheelMode = WheelVertical;
}

void WidgetScrollView::place(GWidget *widget, int x, int y)
{
    placed.append({widget, x, y});
    // The viewport position is the contents position minus the scroll offset: at x 500 with
    // contentsX 200, the widget sits at 300.
    widget->move(x - contentsX(), y - contentsY());
}

void WidgetScrollView::forgetWidgets()
{
    placed.clear();
}

void WidgetScrollView::reposition()
{
    for (const Placed &p : qAsConst(placed))
        if (p.widget)
            p.widget->move(p.x - contentsX(), p.y - contentsY());
}
