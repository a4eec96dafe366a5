#pragma once
// GListBox: a vertical list of items in a scroll view. A press makes the item
// under the mouse current, a release on the same item clicks it, a double
// click selects it; the item under the mouse is highlighted.

#include "engine/widgets/scrollview.h"

#include <QByteArray>
#include <QString>

class GListBox;
class GPainter;

// One entry of a list box. Made with a list box it appends itself to it;
// deleting it takes it out of its list.
class GListBoxItem {
public:
    explicit GListBoxItem(GListBox *box = nullptr, const QString &text = QString());
    virtual ~GListBoxItem();
    GListBoxItem(const GListBoxItem &) = delete;
    GListBoxItem &operator=(const GListBoxItem &) = delete;

    QString text() const { return itemText; }
    void setText(const QString &text);
    virtual int height() const { return itemHeight; }
    void setHeight(int h);

    GListBoxItem *prev() const { return prevItem; }
    GListBoxItem *next() const { return nextItem; }
    GListBox *listBox() const { return box; }

    // Paints the item with the painter's origin at its top-left: the text at
    // x 20, its top at (item height - line height).
    virtual void paint(GPainter &painter, int viewportWidth);

protected:
    QByteArray textBytes() const { return bytes; }

private:
    friend class GListBox;
    GListBoxItem *prevItem = nullptr;
    GListBoxItem *nextItem = nullptr;
    GListBox *box = nullptr;
    QString itemText;
    QByteArray bytes;
    int itemHeight = 80;
};

class GListBox : public GScrollView {
    Q_OBJECT
public:
    explicit GListBox(GWidget *parent = nullptr, int flags = 0);
    ~GListBox() override;

    // Appends an item (taken out of any other list first); the list owns it.
    void insertItem(GListBoxItem *item);
    GListBoxItem *insertItem(const QString &text);
    // Deletes every item.
    void clear();

    GListBoxItem *firstItem() const { return first; }
    GListBoxItem *lastItem() const { return last; }
    int count() const { return itemCount; }
    GListBoxItem *item(int index) const;
    int index(const GListBoxItem *item) const;

    GListBoxItem *currentItem() const { return current; }
    // When different: sets it and emits currentChanged.
    void setCurrentItem(GListBoxItem *item);
    GListBoxItem *mouseItem() const { return hovered; }

    // The item at a contents height; null below the last one.
    GListBoxItem *itemAt(int contentsY) const;
    int itemTop(const GListBoxItem *item) const;
    void ensureItemVisible(const GListBoxItem *item);
    // Sizes the contents to the items again.
    void relayoutItems();

    void contentsMousePressEvent(GMouseEvent *event) override;
    void contentsMouseReleaseEvent(GMouseEvent *event) override;
    void contentsMouseDoubleClickEvent(GMouseEvent *event) override;
    void contentsMouseMoveEvent(GMouseEvent *event) override;
    void contentsLeaveEvent(QEvent *event) override;
    void drawContents() override;

    GColor hoverColor{1.0f, 1.0f, 1.0f, 0.2f};
    GColor currentColor{0.7f, 0.0f, 0.0f, 0.45f};

signals:
    void mouseChanged(GListBoxItem *item);
    void currentChanged(GListBoxItem *item);
    void clicked(GListBoxItem *item);
    void selected(GListBoxItem *item);

protected:
    // Told when an item leaves the list (deleted or moved elsewhere), after
    // the list forgot it.
    virtual void itemRemoved(GListBoxItem *item);
    // The item under a contents position inside the viewport, or null.
    GListBoxItem *itemUnder(const QPoint &contentsPos) const;

private:
    friend class GListBoxItem;
    void takeItem(GListBoxItem *item);

    GListBoxItem *first = nullptr;
    GListBoxItem *last = nullptr;
    int itemCount = 0;
    GListBoxItem *current = nullptr;
    GListBoxItem *hovered = nullptr;
    bool destroying = false;
    bool clearing = false; // clear() relayouts once when done
};
