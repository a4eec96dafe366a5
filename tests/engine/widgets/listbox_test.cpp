// List box: press, release and double click on items, the hovered item,
// presses below the last item, and deleting items that are in use.

#include "engine/widgets/listbox.h"
#include "engine/widgets/scrollbar.h"
#include "tests/engine/widgets/widget_fixture.h"

#include <QStringList>

using widgettest::WidgetTest;

namespace {

// The mouse operations that run() replays; only Move reads its y, so the tables pass 0 as y for
// the others.
enum Action { Move, Press, Release, Double };
struct Step {
    Action action;
    int y; // for Move: height in the contents
};

class ListBoxTest : public WidgetTest {
protected:
    // Five items of 80 at (1000, 500), 1000 x 800: item n spans y 80n..80n+79.
    void SetUp() override
    {
        WidgetTest::SetUp();
        list = new GListBox(screen);
        list->setGeometry(1000, 500, 1000, 800);
        for (int i = 0; i < 5; ++i)
            items[i] = list->insertItem(QStringLiteral("item %1").arg(i));
        // Turns an item pointer back into its index in items so the log reads like "clicked 2"; a
        // pointer not in the array gives "?" and a null one gives "null".
        const auto name = [this](GListBoxItem *item) {
            for (int i = 0; i < 5; ++i) {
                // Deleted items are nulled in the array, and without the non-null check a null
                // item would match that slot and be logged as its index instead of "null".
                if (items[i] && items[i] == item)
                    return QString::number(i);
            }
            return item ? QStringLiteral("?") : QStringLiteral("null");
        };
        // Each signal appends one line to log, so a case can compare both which signals came and
        // in what order.
        QObject::connect(list, &GListBox::currentChanged, [this, name](GListBoxItem *i) { log << "current " + name(i); });
        QObject::connect(list, &GListBox::clicked, [this, name](GListBoxItem *i) { log << "clicked " + name(i); });
        QObject::connect(list, &GListBox::selected, [this, name](GListBoxItem *i) { log << "selected " + name(i); });
        QObject::connect(list, &GListBox::mouseChanged, [this, name](GListBoxItem *i) { log << "mouse " + name(i); });
    }

    // Move goes to x 1500, inside the list's 1000..1999, and adds the list top 500 to y; with no
    // scrolling y is then a height in the contents, so Move 170 lands at y 670 in row 170 / 80 =
    // 2.
    void run(const std::vector<Step> &steps)
    {
        for (const Step &s : steps) {
            switch (s.action) {
            case Move:
                moveTo(1500, 500 + s.y);
                break;
            case Press:
                press();
                break;
            case Release:
                release();
                break;
            case Double:
                doubleClick();
                break;
            }
        }
    }

    GListBox *list = nullptr;
    GListBoxItem *items[5] = {};
    QStringList log;
};

TEST_F(ListBoxTest, MouseTable)
{
    struct Case {
        const char *what;
        std::vector<Step> steps;
        QStringList log;
        int current; // index of the current item afterwards, -1 none
    } const cases[] = {
        {"press and release on one item", {{Move, 100}, {Press, 0}, {Release, 0}},
         {"mouse 1", "current 1", "clicked 1"}, 1},
        {"release on another item: no click", {{Move, 100}, {Press, 0}, {Move, 260}, {Release, 0}},
         {"mouse 1", "current 1", "mouse 3"}, 1},
        {"back on the pressed item before the release clicks", {{Move, 100}, {Press, 0}, {Move, 260}, {Move, 90}, {Release, 0}},
         {"mouse 1", "current 1", "mouse 3", "mouse 1", "clicked 1"}, 1},
        {"pressing the current item again reports it again", {{Move, 10}, {Press, 0}, {Release, 0}, {Press, 0}, {Release, 0}},
         {"mouse 0", "current 0", "clicked 0", "current 0", "clicked 0"}, 0},
        {"double click selects", {{Move, 170}, {Double, 0}, {Release, 0}},
         {"mouse 2", "current 2", "selected 2", "clicked 2"}, 2},
        {"press below the last item is ignored", {{Move, 600}, {Press, 0}, {Release, 0}}, {}, -1},
        {"a press below keeps the current item", {{Move, 10}, {Press, 0}, {Release, 0}, {Move, 700}, {Press, 0}, {Release, 0}},
         {"mouse 0", "current 0", "clicked 0", "mouse null"}, 0},
        {"double click below the items selects nothing new", {{Move, 650}, {Double, 0}, {Release, 0}}, {}, -1},
        {"dragging off the list and releasing: no click", {{Move, 100}, {Press, 0}, {Move, 900}, {Release, 0}},
         {"mouse 1", "current 1", "mouse null"}, 1},
    };
    // Each case starts with no current item and the mouse off the list, so its first Move onto an
    // item emits "mouse n" again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The reset runs with signals blocked, and the log is emptied after it, so only the case's
        // own steps are compared.
        list->blockSignals(true);
        list->setCurrentItem(nullptr);
        moveTo(100, 100); // off the list
        list->blockSignals(false);
        log.clear();
        run(c.steps);
        EXPECT_EQ(log, c.log);
        // A current index of -1 means the list must have no current item.
        EXPECT_EQ(list->currentItem(), c.current < 0 ? nullptr : items[c.current]);
    }
}

TEST_F(ListBoxTest, DeletingTheCurrentAndHoveredItemClearsThem)
{
    // y 170 is row 2, so item 2 becomes both current and hovered.
    run({{Move, 170}, {Press, 0}, {Release, 0}});
    ASSERT_EQ(list->currentItem(), items[2]);
    ASSERT_EQ(list->mouseItem(), items[2]);
    log.clear();
    // The item is deleted directly, not through the list, and the list must still drop it from its
    // chain, its count, its height, the current item and the hovered item.
    delete items[2];
    // Nulled so that name() and later lookups never compare against the freed pointer.
    items[2] = nullptr;
    EXPECT_EQ(list->currentItem(), nullptr);
    EXPECT_EQ(list->mouseItem(), nullptr);
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->contentsHeight(), 4 * 80);
    EXPECT_EQ(items[1]->next(), items[3]);
    EXPECT_EQ(items[3]->prev(), items[1]);
    // The list goes on working: item 3 moved up into the freed row.
    run({{Move, 170}, {Press, 0}, {Release, 0}});
    // The deletion cleared the hovered item, so moving to y 170 again, now row 2 of four, reports
    // item 3 as newly hovered.
    EXPECT_EQ(log, (QStringList{"mouse 3", "current 3", "clicked 3"}));
}

TEST_F(ListBoxTest, DeletingAnotherItemKeepsTheCurrentOne)
{
    list->setCurrentItem(items[4]);
    delete items[0];
    items[0] = nullptr;
    // Removing item 0 leaves the neighbours of item 4 unchanged, so prev() is still item 3.
    delete items[4]->prev(); // item 3
    items[3] = nullptr;
    EXPECT_EQ(list->currentItem(), items[4]);
    EXPECT_EQ(list->firstItem(), items[1]);
    EXPECT_EQ(list->lastItem(), items[4]);
    // The items left are 1, 2 and 4, so item 4 is now at index 2.
    EXPECT_EQ(list->index(items[4]), 2);
    // itemAt takes a height in the contents: 165 falls in row 2, and 240 is row 3, past the three
    // items left.
    EXPECT_EQ(list->itemAt(2 * 80 + 5), items[4]);
    EXPECT_EQ(list->itemAt(3 * 80), nullptr);
}

TEST_F(ListBoxTest, ScrolledContentsAreHitAtTheirScrolledPlace)
{
    for (int i = 5; i < 20; ++i)
        list->insertItem(QStringLiteral("more %1").arg(i)); // 1600 high, 800 shown
    // The contents start 400 down, so Move 10 hits contents y 410, row 410 / 80 = 5, the first of
    // the added items.
    list->scrollTo(0, 400);
    ASSERT_EQ(list->contentsY(), 400);
    run({{Move, 10}, {Press, 0}, {Release, 0}});
    EXPECT_EQ(list->currentItem(), list->item(5));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("more 5"));
}

} // namespace

TEST_F(ListBoxTest, ClearingALongListMeasuresEachItemOnlyAFewTimes)
{
    // A chat list fed by peers grows without bound; clearing it must not
    // measure the whole remaining list again for every item it deletes (a
    // hundred thousand lines would freeze the game for many seconds).
    struct Counted : GListBoxItem {
        // Shares one counter with every other Counted item, so the test sees the total number of
        // height() calls across the list.
        Counted(GListBox *box, long &calls) : GListBoxItem(box, QStringLiteral("line")), calls(calls) {}
        int height() const override
        {
            ++calls;
            return GListBoxItem::height();
        }
        long &calls;
    };
    const int n = 3000;
    long calls = 0;
    auto *chat = new GListBox(screen);
    chat->setGeometry(0, 0, 1000, 800);
    for (int i = 0; i < n; ++i)
        new Counted(chat, calls);
    ASSERT_EQ(chat->contentsHeight(), n * 80);
    // The list is scrolled as far down as the bar allows, so clear() must also bring the scroll
    // position back to 0.
    chat->verticalScrollBar()->setValue(n * 80);
    // The count is reset so that only the measuring done inside clear() is counted.
    calls = 0;
    chat->clear();
    // For 3000 items the bound is 12000 calls, while measuring the remaining list again for every
    // deletion would take about 3000 × 3000 / 2 = 4.5 million.
    EXPECT_LE(calls, 4L * n);
    EXPECT_EQ(chat->count(), 0);
    EXPECT_EQ(chat->contentsHeight(), 0);
    EXPECT_EQ(chat->contentsY(), 0);
    // With no contents left, the bar has nothing to scroll and is hidden.
    EXPECT_TRUE(chat->verticalScrollBar()->isHidden());
}
