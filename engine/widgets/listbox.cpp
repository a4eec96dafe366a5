/*
 * Items form a doubly linked list owned by their box: insertItem() appends, an item's destructor
 * unlinks it through takeItem(), and clear() deletes from the front until none is left. Item tops
 * are not stored; itemAt(), itemTop() and drawContents() add up heights from the first item, and
 * relayoutItems() sizes the contents to their sum. The clearing and destroying flags hold back
 * relayouts while many items go at once, and in the destructor they also hold back the
 * itemRemoved() hook.
 */
#include "engine/widgets/listbox.h"

#include "engine/codec.h"
#include "engine/painter.h"
#include "engine/widgets/scrollbar.h"

#include <QPointer>

// ---- GListBoxItem ----

GListBoxItem::GListBoxItem(GListBox *listBox, const QString &text)
{
    setText(text);
    if (listBox) {
        // The height is set before insertItem() so that the relayout counts it.
        itemHeight = listBox->textHeight;
        listBox->insertItem(this);
    }
}

GListBoxItem::~GListBoxItem()
{
    if (box)
        box->takeItem(this);
}

void GListBoxItem::setText(const QString &text)
{
    itemText = text;
    bytes = toCp1251(text);
}

void GListBoxItem::setHeight(int h)
{
    itemHeight = h;
    if (box)
        box->relayoutItems();
}

void GListBoxItem::paint(GPainter &painter, int)
{
    if (bytes.isEmpty())
        return;
    painter.setColor(box ? box->color : GColor(1.0f, 1.0f, 1.0f, 1.0f));
    // The text is drawn 20 in and the box's textHeight above the item's bottom; an item without a
    // box uses 80.
    painter.drawString(20, height() - (box ? box->textHeight : 80), bytes);
}

// ---- GListBox ----

GListBox::GListBox(GWidget *parent, int flags) : GScrollView(parent, flags)
{
    setHScrollBarMode(AlwaysOff);
    wheelMode = WheelVertical;
    setVerticalStep(120);
}

GListBox::~GListBox()
{
    // Set before clear() so that takeItem() neither relayouts nor calls itemRemoved() while the
    // list is being torn down.
    destroying = true;
    clear();
}

void GListBox::insertItem(GListBoxItem *item)
{
    if (!item)
        return;
    // An item already in a box, this one included, is unlinked first, so reinserting an item moves
    // it to the end.
    if (item->box)
        item->box->takeItem(item);
    item->box = this;
    item->prevItem = last;
    item->nextItem = nullptr;
    if (last)
        last->nextItem = item;
    else
        first = item;
    last = item;
    ++itemCount;
    relayoutItems();
}

GListBoxItem *GListBox::insertItem(const QString &text)
{
    return new GListBoxItem(this, text);
}

void GListBox::clear()
{
    // One relayout at the end instead of one per deleted item (each walks
    // the items still left: quadratic in a long list).
    const bool wasClearing = clearing;
    clearing = true;
    // Each delete runs the item's destructor, which unlinks the item and so advances first.
    while (first)
        delete first;
    clearing = wasClearing;
    if (!clearing && !destroying)
        relayoutItems();
}

GListBoxItem *GListBox::item(int index) const
{
    if (index < 0)
        return nullptr;
    GListBoxItem *it = first;
    // The walk starts from the front; an index past the end gives null.
    for (int i = 0; it && i < index; ++i)
        it = it->nextItem;
    return it;
}

int GListBox::index(const GListBoxItem *wanted) const
{
    int i = 0;
    for (GListBoxItem *it = first; it; it = it->nextItem, ++i) {
        if (it == wanted)
            return i;
    }
    return -1;
}

void GListBox::takeItem(GListBoxItem *item)
{
    if (!item || item->box != this)
        return;
    if (item->prevItem)
        item->prevItem->nextItem = item->nextItem;
    else
        first = item->nextItem;
    if (item->nextItem)
        item->nextItem->prevItem = item->prevItem;
    else
        last = item->prevItem;
    item->prevItem = item->nextItem = nullptr;
    item->box = nullptr;
    --itemCount;
    if (current == item)
        current = nullptr;
    if (hovered == item)
        hovered = nullptr;
    if (destroying)
        return;
    if (!clearing)
        relayoutItems();
    // Called after unlinking, so the hook sees the list without the item.
    itemRemoved(item);
}

void GListBox::itemRemoved(GListBoxItem *) {}

void GListBox::setCurrentItem(GListBoxItem *item)
{
    if (item && item->box != this)
        return;
    if (item == current)
        return;
    current = item;
    emit currentChanged(current);
}

GListBoxItem *GListBox::itemAt(int contentsY) const
{
    if (contentsY < 0)
        return nullptr;
    int top = 0;
    for (GListBoxItem *it = first; it; it = it->nextItem) {
        top += it->height();
        // Example with heights 80, 80 and 120: y 100 gives the second item, and y 280 or more
        // gives null.
        if (contentsY < top)
            return it;
    }
    return nullptr;
}

GListBoxItem *GListBox::itemUnder(const QPoint &contentsPos) const
{
    // Points outside the visible part give null even where an item lies there in the contents.
    const QPoint inView = contentsPos - QPoint(contentsX(), contentsY());
    if (!viewport()->rect().contains(inView))
        return nullptr;
    return itemAt(contentsPos.y());
}

int GListBox::itemTop(const GListBoxItem *wanted) const
{
    int top = 0;
    for (GListBoxItem *it = first; it; it = it->nextItem) {
        if (it == wanted)
            return top;
        top += it->height();
    }
    return -1;
}

void GListBox::ensureItemVisible(const GListBoxItem *item)
{
    const int top = itemTop(item);
    if (top < 0)
        return;
    const int bottom = top + item->height();
    // Scrolls the least distance: an item above the view is put at its top, one below at its
    // bottom.
    if (top < contentsY())
        scrollTo(contentsX(), top);
    else if (bottom > contentsY() + visibleHeight())
        scrollTo(contentsX(), bottom - visibleHeight());
}

void GListBox::relayoutItems()
{
    int total = 0;
    for (GListBoxItem *it = first; it; it = it->nextItem)
        total += it->height();
    resizeContents(0, total);
}

void GListBox::contentsMousePressEvent(GMouseEvent *event)
{
    GListBoxItem *item = itemUnder(event->pos());
    // Below the last item: nothing to make current.
    if (!item)
        return;
    hovered = item;
    current = item;
    // Unlike setCurrentItem(), this signals even when the pressed item was already current.
    emit currentChanged(current);
}

void GListBox::contentsMouseReleaseEvent(GMouseEvent *event)
{
    // clicked() needs the release to land over the same item as the press.
    if (current && current == itemUnder(event->pos()))
        emit clicked(current);
}

void GListBox::contentsMouseDoubleClickEvent(GMouseEvent *)
{
    if (current)
        emit selected(current);
}

void GListBox::contentsMouseMoveEvent(GMouseEvent *event)
{
    GListBoxItem *item = itemUnder(event->pos());
    if (item == hovered)
        return;
    hovered = item;
    emit mouseChanged(hovered);
}

void GListBox::contentsLeaveEvent(QEvent *)
{
    if (!hovered)
        return;
    hovered = nullptr;
    emit mouseChanged(nullptr);
}

void GListBox::drawContents()
{
    GPainter p;
    const int viewW = visibleWidth();
    const int from = contentsY();
    const int to = from + visibleHeight();
    int top = 0;
    // Items wholly above the view are skipped and the walk stops at the first item below it; the
    // origin moves to each item's top so paint() draws in item coordinates.
    for (GListBoxItem *it = first; it && top < to; it = it->nextItem) {
        const int h = it->height();
        if (top + h > from) {
            p.setOrigin(0, top);
            if (it == current || it == hovered) {
                p.setBlendMode(2);
                if (it == current) {
                    p.setColor(currentColor);
                    p.fillRect(0, 0, viewW, h);
                }
                // The hover fill goes over the current fill when both apply.
                if (it == hovered) {
                    p.setColor(hoverColor);
                    p.fillRect(0, 0, viewW, h);
                }
            }
            it->paint(p, viewW);
        }
        top += h;
    }
    p.setOrigin(0, 0);
}
