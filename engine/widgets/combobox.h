#pragma once
// GComboBox: a framed box showing the current entry; a press opens a pop-up
// list of the entries, and choosing one closes it and reports the choice.

#include "engine/widgets/listbox.h"

#include <QMap>
#include <QPointer>
#include <QList>
#include <QString>
#include <QStringList>

class GComboBox;

// An entry of a combo box: a list item with an index (-1: none).
class GComboBoxItem : public GListBoxItem {
public:
    explicit GComboBoxItem(const QString &text, int index = -1);
    int index() const { return itemIndex; }

private:
    friend class GComboBox;
    int itemIndex;
};

// The pop-up list: closes on a press below the last entry or on its
// border, and tells its combo box when an entry goes away.
class GComboPopup : public GListBox {
    Q_OBJECT
public:
    explicit GComboPopup(GComboBox *combo);
    void contentsMousePressEvent(GMouseEvent *event) override;
    void mousePressEvent(GMouseEvent *event) override;
    // Escape closes it without a choice.
    void keyPressEvent(QKeyEvent *event) override;

protected:
    void itemRemoved(GListBoxItem *item) override;

private:
    GComboBox *combo;
};

class GComboBox : public GFrame {
    Q_OBJECT
public:
    explicit GComboBox(GWidget *parent = nullptr, int flags = 0);
    ~GComboBox() override;

    // Appends an entry with the next free index (one above the highest).
    GComboBoxItem *insertItem(const QString &text);
    // Appends an entry made by the caller, with its own index; the combo box
    // owns it. An index or text already present is taken over by the new
    // entry in the look-ups, until the new entry goes.
    void insertItem(GComboBoxItem *item);
    // Removes the entry of that index from the look-ups and the pop-up, and
    // deletes it.
    void removeItem(int index);
    void clear();
    int count() const;

    GComboBoxItem *item(int index) const { return byIndex.value(index, nullptr); }
    GComboBoxItem *item(const QString &text) const { return byText.value(text, nullptr); }

    // Choose the current entry without any signal.
    void setCurrentItem(int index);
    void setCurrentItem(const QString &text);
    GComboBoxItem *currentItem() const { return current; }
    // -1 without a current entry.
    int currentIndex() const { return current ? current->index() : -1; }
    QString currentText() const;
    // Renames the current entry.
    void setCurrentText(const QString &text);

    GComboPopup *popup() const { return list; }
    bool isPopupOpen() const;
    // aboutToShow(), then the pop-up at the box's width below the box (above
    // it when it would not fit), its current item the box's, set silently.
    void openPopup();
    void closePopup();

    void mousePressEvent(GMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // The most entries the pop-up shows before it scrolls.
    int visibleEntries = 10;

signals:
    void aboutToShow();
    void activated(const QString &text);
    void activated(int index);
    void activated(GComboBoxItem *item);

private slots:
    void popupSelected(GListBoxItem *item);

private:
    friend class GComboPopup;
    // Drops every reference to an entry that leaves the pop-up; an earlier
    // entry whose index or text it had taken over is found by it again.
    void forget(GListBoxItem *item);
    // Files the latest listed entry (but `skip`) of each of these indices and
    // texts under it again: it had been taken over by a newer entry.
    void uncover(const QList<int> &indices, const QStringList &texts, const GListBoxItem *skip);

    QPointer<GComboPopup> list; // a window of its own, deleted with the box
    QMap<int, GComboBoxItem *> byIndex;
    QMap<QString, GComboBoxItem *> byText; // compared with case
    GComboBoxItem *current = nullptr;
};
