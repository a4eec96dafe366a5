#include "engine/widgets/widgetstack.h"

GWidgetStack::GWidgetStack(GWidget *parent, int flags) : GWidget(parent, flags) {}

void GWidgetStack::addWidget(GWidget *w, int pageId)
{
    if (!w || w->parentWidget() != this)
        return;
    const QPointer<GWidget> replaced = pages.value(pageId);
    pages.insert(pageId, w);
    // The page that was filed here goes out of sight unless it is still filed
    // under another number; when it was the one shown, the new page takes its
    // place.
    if (replaced && replaced != w && id(replaced) < 0) {
        const bool wasShown = replaced == visible;
        const QPointer<GWidget> page(w);
        replaced->hide(); // its focus-out may run anything
        if (!page)
            return;
        if (wasShown) {
            visible = page;
            page->show();
            return;
        }
    }
    if (w != visible)
        w->hide();
}

void GWidgetStack::removeWidget(GWidget *w)
{
    for (auto it = pages.begin(); it != pages.end();) {
        if (it.value() == w)
            it = pages.erase(it);
        else
            ++it;
    }
    if (visible == w)
        visible = nullptr;
}

GWidget *GWidgetStack::widget(int pageId) const
{
    return pages.value(pageId);
}

int GWidgetStack::id(const GWidget *w) const
{
    for (auto it = pages.constBegin(); it != pages.constEnd(); ++it) {
        if (it.value() == w)
            return it.key();
    }
    return -1;
}

void GWidgetStack::raiseWidget(int pageId)
{
    raiseWidget(widget(pageId));
}

void GWidgetStack::raiseWidget(GWidget *w)
{
    if (!w || id(w) < 0)
        return;
    // Hiding a page sends its focus-out, which may change the stack or delete
    // pages (the chosen one too): walk a copy, and show the chosen page only
    // if it is still there.
    const QPointer<GWidget> chosen(w);
    visible = chosen;
    const QList<QPointer<GWidget>> shown = pages.values();
    for (const QPointer<GWidget> &page : shown) {
        if (page && page != chosen)
            page->hide();
    }
    if (chosen)
        chosen->show();
}
