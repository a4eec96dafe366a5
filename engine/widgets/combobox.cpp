/*
 * A combo box whose entries live in a pop-up list box: a separate top-level window with Popup and
 * StayOnTop. Two lookup maps, byIndex and byText, point into that list, with current as the chosen
 * entry. When the pop-up removes an entry it calls itemRemoved, and then forget: this drops the
 * map keys and lets uncover bind them to another entry still listed. openPopup copies the box's
 * look to the pop-up and places it below or above the box. A choice reaches popupSelected, which
 * closes the pop-up, sets current and emits activated in up to three forms.
 */
#include "engine/widgets/combobox.h"

#include "engine/events.h"
#include "engine/painter.h"

#include <QPointer>
#include <QStringList>
#include <algorithm>

namespace {
constexpr int ScreenHeight = 3000;
constexpr int PopupMargin = 40;
} // namespace

// ---- GComboBoxItem ----

GComboBoxItem::GComboBoxItem(const QString &text, int index) : GListBoxItem(nullptr, text), itemIndex(index)
{
}

// ---- GComboPopup ----

GComboPopup::GComboPopup(GComboBox *owner) : GListBox(nullptr, Popup | StayOnTop), combo(owner)
{
    frameOn = true;
    fillColor = GColor(0.0f, 0.0f, 0.0f, 0.95f);
    setMargins(PopupMargin, PopupMargin, PopupMargin, PopupMargin);
}

void GComboPopup::contentsMousePressEvent(GMouseEvent *event)
{
    // Below the last entry: no choice; the pop-up just closes.
    if (!itemUnder(event->pos())) {
        close();
        return;
    }
    GListBox::contentsMousePressEvent(event);
}

void GComboPopup::mousePressEvent(GMouseEvent *)
{
    // A press that reaches the pop-up's own handler instead of its contents closes it without a
    // choice.
    close();
}

void GComboPopup::keyPressEvent(QKeyEvent *event)
{
    // Escape is accepted so it goes no further than the pop-up. Every other key goes to the list
    // box.
    if (storedKeyCode(event->key()) == GKey::Escape) {
        event->accept();
        close();
        return;
    }
    GListBox::keyPressEvent(event);
}

void GComboPopup::itemRemoved(GListBoxItem *item)
{
    if (combo)
        combo->forget(item);
}

// ---- GComboBox ----

GComboBox::GComboBox(GWidget *parent, int flags) : GFrame(parent, flags)
{
    frameOn = true;
    list = new GComboPopup(this);
    connect(list, &GListBox::currentChanged, this, &GComboBox::popupSelected);
}

GComboBox::~GComboBox()
{
    // list and the maps are emptied before the pop-up is deleted. Any itemRemoved calls during its
    // teardown then find nothing to update, and uncover returns at once on a null list.
    GComboPopup *popup = list.data();
    list = nullptr;
    byIndex.clear();
    byText.clear();
    current = nullptr;
    delete popup;
}

GComboBoxItem *GComboBox::insertItem(const QString &text)
{
    // The new index is one past the largest key, never below 0. Examples: keys {0, 1, 5} give 6,
    // {-3} gives 0, and an empty map gives 0.
    const int index = byIndex.isEmpty() ? 0 : std::max(byIndex.lastKey() + 1, 0);
    auto *item = new GComboBoxItem(text, index);
    insertItem(item);
    return item;
}

void GComboBox::insertItem(GComboBoxItem *item)
{
    if (!item || !list)
        return;
    // The height is fixed at insertion; a later change of textHeight does not resize existing
    // entries.
    item->setHeight(textHeight);
    list->insertItem(item);
    // An entry with a negative index can be found only by its text. A repeated index or text
    // rebinds its key to the newer entry.
    if (item->index() >= 0)
        byIndex.insert(item->index(), item);
    byText.insert(item->text(), item);
}

void GComboBox::forget(GListBoxItem *gone)
{
    QList<int> freedIndices;
    QStringList freedTexts;
    // Both maps are scanned in full, so every key that named the entry is collected for uncover.
    for (auto it = byIndex.begin(); it != byIndex.end();) {
        if (it.value() == gone) {
            freedIndices.append(it.key());
            it = byIndex.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = byText.begin(); it != byText.end();) {
        if (it.value() == gone) {
            freedTexts.append(it.key());
            it = byText.erase(it);
        } else {
            ++it;
        }
    }
    if (current == gone)
        current = nullptr;
    uncover(freedIndices, freedTexts, gone);
}

void GComboBox::uncover(const QList<int> &indices, const QStringList &texts, const GListBoxItem *skip)
{
    if (!list || (indices.isEmpty() && texts.isEmpty()))
        return;
    // The latest entry in the list wins, as at insertion.
    for (GListBoxItem *it = list->firstItem(); it; it = it->next()) {
        // skip is left out because the entry being forgotten may still be in the list.
        auto *entry = it == skip ? nullptr : dynamic_cast<GComboBoxItem *>(it);
        if (!entry)
            continue;
        if (indices.contains(entry->index()))
            byIndex.insert(entry->index(), entry);
        if (texts.contains(entry->text()))
            byText.insert(entry->text(), entry);
    }
}

void GComboBox::removeItem(int index)
{
    // An unknown index does nothing.
    GComboBoxItem *item = byIndex.value(index, nullptr);
    if (!item)
        return;
    forget(item);
    delete item; // leaves the pop-up
}

void GComboBox::clear()
{
    // The maps are emptied before the list, so forget calls triggered by the clear find nothing to
    // remove.
    byIndex.clear();
    byText.clear();
    current = nullptr;
    if (list)
        list->clear();
}

int GComboBox::count() const
{
    return list ? list->count() : 0;
}

void GComboBox::setCurrentItem(int index)
{
    // An unknown key leaves current unchanged, and no signal is emitted.
    if (GComboBoxItem *item = byIndex.value(index, nullptr))
        current = item;
}

void GComboBox::setCurrentItem(const QString &text)
{
    if (GComboBoxItem *item = byText.value(text, nullptr))
        current = item;
}

QString GComboBox::currentText() const
{
    return current ? current->text() : QString();
}

void GComboBox::setCurrentText(const QString &text)
{
    if (!current)
        return;
    const QString oldText = current->text();
    auto old = byText.find(oldText);
    // The old text key is dropped only if it named current. Example: A and then B both read "x",
    // so byText["x"] is B. Renaming B to "y" erases "x", uncover binds it back to A, and "y" names
    // B.
    const bool heldText = old != byText.end() && old.value() == current;
    if (heldText)
        byText.erase(old);
    current->setText(text);
    // An earlier entry of the old text is found by it again.
    if (heldText)
        uncover({}, {oldText}, current);
    byText.insert(text, current);
}

bool GComboBox::isPopupOpen() const
{
    return list && list->isVisible();
}

void GComboBox::openPopup()
{
    QPointer<GComboBox> self(this);
    // aboutToShow handlers may refill the list or delete the box, which is why it is checked again
    // afterwards.
    emit aboutToShow();
    if (!self || !list)
        return;

    list->font = font;
    list->textWidth = textWidth;
    list->textHeight = textHeight;
    list->color = color;

    int contents = 0;
    int shown = 0;
    for (GListBoxItem *it = list->firstItem(); it; it = it->next()) {
        // Only the first visibleEntries entries are measured, at least one. Example: five shown
        // entries of 80 give 400, and the margins bring the height to 480.
        if (shown++ < std::max(visibleEntries, 1))
            contents += it->height();
    }
    const int h = std::min(contents + 2 * PopupMargin, ScreenHeight);
    const QPoint at = mapToGlobal();
    // Below the box if it fits, otherwise above; if above would go past the top, it sits against
    // the bottom edge, or at 0 when taller than the screen. Example: box top 2700, height 200, h
    // 480: y = 2900 overflows, so y = 2220.
    int y = at.y() + height();
    if (y + h > ScreenHeight)
        y = at.y() - h;
    if (y < 0)
        y = std::max(0, ScreenHeight - h);
    list->setGeometry(at.x(), y, width(), h);

    // Silently: the pop-up's currentChanged is the choice that closes it.
    const bool blocked = list->blockSignals(true);
    list->setCurrentItem(current);
    list->blockSignals(blocked);
    if (current)
        list->ensureItemVisible(current);
    list->show();
}

void GComboBox::closePopup()
{
    if (isPopupOpen())
        list->close();
}

void GComboBox::popupSelected(GListBoxItem *chosen)
{
    closePopup();
    if (!chosen)
        return;
    auto *item = dynamic_cast<GComboBoxItem *>(chosen);
    if (!item)
        return;
    current = item;
    // Each form of activated may delete the box, so self is checked after each emit. The index
    // form is skipped for a negative index and the text form for empty text. The pointer form is
    // also skipped if a handler changed current.
    QPointer<GComboBox> self(this);
    const int index = item->index();
    const QString text = item->text();
    if (index >= 0)
        emit activated(index);
    if (!self)
        return;
    if (!text.isEmpty())
        emit activated(text);
    if (!self || current != item)
        return;
    emit activated(item);
}

void GComboBox::mousePressEvent(GMouseEvent *)
{
    openPopup();
}

void GComboBox::paintEvent(QPaintEvent *event)
{
    GFrame::paintEvent(event);
    if (!current || !list)
        return;
    // The current entry paints itself, as in the pop-up (an entry may draw
    // more than its text, a colour for instance), centred in the frame and in
    // the box's own look.
    list->color = color;
    list->textHeight = textHeight;
    GPainter p;
    const QPoint saved = p.origin();
    // Half the border is kept clear when framed, and the entry is centred vertically. Example:
    // height 200 and entry 80 give an offset of 60. The origin is restored afterwards.
    const int inset = frameOn ? border / 2 : 0;
    p.setOrigin(saved.x() + inset, saved.y() + (height() - current->height()) / 2);
    current->paint(p, std::max(width() - 2 * inset, 0));
    p.setOrigin(saved.x(), saved.y());
}
