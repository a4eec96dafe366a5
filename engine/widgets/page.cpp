/*
 * Keeps a process-wide registry of pages by number plus the current page, and switches pages
 * through showPage. A page files itself under its number when constructed and removes every
 * reference to itself when destroyed. showPage runs the old page's pageHidden, closes all windows,
 * shows the target, calls pageShown, drops the mouse grab and focuses the target. It checks a
 * guarded pointer after each step that may run outside code, because that code may delete the
 * target.
 */
#include "engine/widgets/page.h"

#include "engine/application.h"
#include "engine/console.h"
#include "engine/events.h"

#include <QPointer>

namespace {
struct Registry {
    PageWidget *pages[PageCount] = {};
    PageWidget *current = nullptr;
};

Registry &registry()
{
    // A function-local static exists before the first page is constructed, whatever the order of
    // static initialisation.
    static Registry r;
    return r;
}
} // namespace

PageWidget::PageWidget(int number, int flags) : GWidget(nullptr, flags | NoFocus)
{
    setFullScreenGeometry();
    // The default number -1, and any other out-of-range number, leaves the page unfiled.
    if (number >= 0 && number < PageCount)
        registry().pages[number] = this;
}

PageWidget::~PageWidget()
{
    Registry &r = registry();
    // Clears every slot holding this page, including slots filled through setPage under other
    // numbers, so page() never returns a destroyed page.
    for (PageWidget *&slot : r.pages) {
        if (slot == this)
            slot = nullptr;
    }
    if (r.current == this)
        r.current = nullptr;
}

void PageWidget::setFullScreenGeometry()
{
    // Corners are inclusive, giving a 4000 by 3000 area.
    setGeometry(QRect(QPoint(0, 0), QPoint(3999, 2999)));
}

void PageWidget::pageShown() {}
void PageWidget::pageHidden() {}

void PageWidget::keyPressEvent(QKeyEvent *event)
{
    if (escapePage >= 0 && storedKeyCode(event->key()) == GKey::Escape) {
        event->accept();
        showPage(escapePage);
        return;
    }
    GWidget::keyPressEvent(event);
}

PageWidget *page(int number)
{
    if (number < 0 || number >= PageCount)
        return nullptr;
    return registry().pages[number];
}

void setPage(int number, PageWidget *p)
{
    if (number >= 0 && number < PageCount)
        registry().pages[number] = p;
}

PageWidget *currentPage()
{
    return registry().current;
}

void showPage(PageWidget *target)
{
    if (!target)
        return;
    Registry &r = registry();
    // The guard turns null if pageHidden, closeAll, show or pageShown deletes the target.
    QPointer<PageWidget> guard(target);
    // Showing the current page again calls no hooks, closes nothing and leaves focus where it is.
    if (target == r.current) {
        target->show();
        return;
    }
    if (PageWidget *old = r.current)
        old->pageHidden();
    if (!guard)
        return;
    // Everything on screen goes: the old page, dialogs, in-game windows. The
    // walk is over guarded pointers, so windows deleting themselves (or each
    // other) on close are fine.
    if (gApp)
        gApp->closeAll();
    if (!guard)
        return;
    // Current is set before show and pageShown, so code they run sees the target from
    // currentPage().
    r.current = target;
    target->show();
    if (guard)
        target->pageShown();
    if (gApp)
        gApp->mouseGrabber = nullptr;
    if (guard)
        target->setFocus();
}

void showPage(int number)
{
    PageWidget *p = page(number);
    if (!p) {
        // For example, a number of 9 prints "no page 9"; an empty slot prints the same.
        consolePrint(QStringLiteral("   no page %1").arg(number));
        return;
    }
    showPage(p);
}
