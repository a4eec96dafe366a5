// Combo box: the pop-up opens silently on the current entry, a choice
// closes it and reports index, text and entry in that order, and removed
// entries vanish from every look-up.

#include "engine/painter.h"
#include "engine/widgets/combobox.h"
#include "tests/engine/widgets/widget_fixture.h"

#include <QStringList>

using widgettest::SignalLog;
using widgettest::WidgetTest;

namespace {

class ComboBoxTest : public WidgetTest {
protected:
    // At (1000, 1000), 800 x 150; the pop-up opens below it: (1000, 1150),
    // entries of 80 from y 1190 (after its 40 margin).
    void SetUp() override
    {
        WidgetTest::SetUp();
        combo = new GComboBox(screen);
        combo->setGeometry(1000, 1000, 800, 150);
        for (const char *text : {"alpha", "beta", "gamma"})
            combo->insertItem(QString::fromLatin1(text));
        combo->setCurrentItem(1);
        QObject::connect(combo, qOverload<int>(&GComboBox::activated), [this](int i) { log << QString::number(i); });
        QObject::connect(combo, qOverload<const QString &>(&GComboBox::activated), [this](const QString &t) { log << t; });
        QObject::connect(combo, qOverload<GComboBoxItem *>(&GComboBox::activated),
                         [this](GComboBoxItem *item) { log << (item ? "item " + item->text() : QStringLiteral("item null")); });
        QObject::connect(combo, &GComboBox::aboutToShow, [this] { log << QStringLiteral("aboutToShow"); });
    }

    void open() { click(combo->globalRect().center()); }
    QPoint entry(int n) const { return QPoint(1400, 1190 + 80 * n + 40); }

    GComboBox *combo = nullptr;
    QStringList log;
};

TEST_F(ComboBoxTest, OpeningEmitsNothingButAboutToShow)
{
    open();
    EXPECT_EQ(log, QStringList{"aboutToShow"});
    GComboPopup *popup = combo->popup();
    ASSERT_TRUE(combo->isPopupOpen());
    EXPECT_EQ(popup->currentItem(), combo->currentItem());
    EXPECT_EQ(popup->geometry(), QRect(1000, 1150, 800, 3 * 80 + 80));
    EXPECT_EQ(app->windows.last(), popup); // on top of everything
    EXPECT_EQ(combo->currentText(), QStringLiteral("beta"));
}

TEST_F(ComboBoxTest, ChoosingClosesAndEmitsIndexTextItem)
{
    struct Case {
        const char *what;
        int entry;
        QStringList log;
    } const cases[] = {
        {"another entry", 2, {"2", "gamma", "item gamma"}},
        {"the current entry again", 1, {"1", "beta", "item beta"}},
        {"the first entry", 0, {"0", "alpha", "item alpha"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        combo->setCurrentItem(1);
        open();
        log.clear();
        click(entry(c.entry));
        EXPECT_EQ(log, c.log);
        EXPECT_FALSE(combo->isPopupOpen());
        EXPECT_EQ(combo->currentIndex(), c.entry);
    }
}

TEST_F(ComboBoxTest, AnEntryWithoutIndexOrTextSkipsThoseSignals)
{
    combo->insertItem(new GComboBoxItem(QString(), -1));
    open();
    log.clear();
    click(entry(3));
    EXPECT_EQ(log, QStringList{"item "});
}

TEST_F(ComboBoxTest, PressBelowTheEntriesOnlyCloses)
{
    open();
    combo->removeItem(2); // the pop-up keeps its size: room below the entries
    log.clear();
    click(entry(2));
    EXPECT_EQ(log, QStringList{});
    EXPECT_FALSE(combo->isPopupOpen());
    EXPECT_EQ(combo->currentIndex(), 1);

    open(); // two entries now: the pop-up spans y 1150..1389
    log.clear();
    click(QPoint(1400, 1150 + 40 + 2 * 80 + 20)); // its bottom border
    EXPECT_EQ(log, QStringList{});
    EXPECT_FALSE(combo->isPopupOpen());
}

TEST_F(ComboBoxTest, RemovingAnEntryRemovesItEverywhere)
{
    GComboBoxItem *beta = combo->item(1);
    ASSERT_NE(beta, nullptr);
    combo->removeItem(1);
    EXPECT_EQ(combo->item(1), nullptr);
    EXPECT_EQ(combo->item(QStringLiteral("beta")), nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->popup()->count(), 2);
    EXPECT_EQ(combo->currentItem(), nullptr);
    EXPECT_EQ(combo->currentText(), QString());
    combo->setCurrentItem(QStringLiteral("beta"));
    EXPECT_EQ(combo->currentItem(), nullptr);
    combo->removeItem(1); // gone already: nothing happens
    EXPECT_EQ(combo->count(), 2);

    // An entry deleted directly leaves the look-ups too.
    combo->setCurrentItem(0);
    delete combo->item(0);
    EXPECT_EQ(combo->item(QStringLiteral("alpha")), nullptr);
    EXPECT_EQ(combo->currentItem(), nullptr);
    EXPECT_EQ(combo->count(), 1);

    // New entries continue after the highest index.
    EXPECT_EQ(combo->insertItem(QStringLiteral("delta"))->index(), 3);
}

TEST_F(ComboBoxTest, RemovingAnEntryThatTookOverATextOrIndexUncoversTheEarlierOne)
{
    // Entries: alpha 0, beta 1, gamma 2; a second "beta", and one reusing index 0.
    GComboBoxItem *beta = combo->item(1);
    GComboBoxItem *alpha = combo->item(0);
    GComboBoxItem *beta2 = combo->insertItem(QStringLiteral("beta"));
    auto *zero = new GComboBoxItem(QStringLiteral("zero"), 0);
    combo->insertItem(zero);
    ASSERT_EQ(combo->item(QStringLiteral("beta")), beta2);
    ASSERT_EQ(combo->item(0), zero);

    combo->removeItem(beta2->index());
    EXPECT_EQ(combo->item(QStringLiteral("beta")), beta) << "still listed, so still found";
    combo->setCurrentItem(0);
    combo->setCurrentItem(QStringLiteral("beta"));
    EXPECT_EQ(combo->currentItem(), beta);

    delete zero;
    EXPECT_EQ(combo->item(0), alpha);
    EXPECT_EQ(combo->item(QStringLiteral("zero")), nullptr);
    combo->setCurrentItem(0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("alpha"));
    EXPECT_EQ(combo->count(), 3);
}

TEST_F(ComboBoxTest, RenamingAnEntryThatTookOverATextUncoversTheEarlierOne)
{
    GComboBoxItem *beta = combo->item(1);
    GComboBoxItem *beta2 = combo->insertItem(QStringLiteral("beta"));
    combo->setCurrentItem(beta2->index());
    combo->setCurrentText(QStringLiteral("delta"));
    EXPECT_EQ(combo->item(QStringLiteral("beta")), beta);
    EXPECT_EQ(combo->item(QStringLiteral("delta")), beta2);
    combo->setCurrentItem(QStringLiteral("beta"));
    EXPECT_EQ(combo->currentItem(), beta);
}

TEST_F(ComboBoxTest, PopUpOpensAboveWhenItWouldNotFitBelow)
{
    combo->move(1000, 2800);
    open();
    EXPECT_EQ(combo->popup()->geometry(), QRect(1000, 2800 - 320, 800, 320));
}

// An entry that draws more than its text (a colour swatch, say) and notes
// where the painter's origin stood each time it painted.
class SwatchItem : public GComboBoxItem {
public:
    using GComboBoxItem::GComboBoxItem;
    void paint(GPainter &painter, int viewportWidth) override
    {
        painted.append(QRect(painter.origin(), QSize(viewportWidth, height())));
        GComboBoxItem::paint(painter, viewportWidth);
    }
    QVector<QRect> painted;
};

TEST_F(ComboBoxTest, TheBoxShowsTheCurrentEntryAsItPaintsItself)
{
    auto *plain = new SwatchItem(QStringLiteral("plain"), 7);
    auto *swatch = new SwatchItem(QString(), 8); // nothing to show but itself
    combo->insertItem(plain);
    combo->insertItem(swatch);
    const int inset = combo->border / 2;
    const QRect face(inset, (150 - 80) / 2, 800 - 2 * inset, 80);
    for (SwatchItem *item : {plain, swatch}) {
        SCOPED_TRACE(item == plain ? "an entry with text" : "an entry without text");
        combo->setCurrentItem(item->index());
        GPainter().setOrigin(0, 0);
        QPaintEvent event(combo->rect());
        combo->paintEvent(&event);
        EXPECT_EQ(item->painted, QVector<QRect>{face});
        EXPECT_EQ(GPainter().origin(), QPoint(0, 0)); // left as it was found
    }
    EXPECT_EQ(plain->painted.size(), 1); // only the current entry paints
}

} // namespace
