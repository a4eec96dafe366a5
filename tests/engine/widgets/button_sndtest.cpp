// Buttons: clicks only for a press and release inside, toggles, and the
// hover and click sounds played through the sound system.

#include "engine/pak.h"
#include "engine/sound.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/resources.h"
#include "tests/engine/widgets/widget_fixture.h"

#include <QStringList>

using widgettest::SignalLog;
using widgettest::WidgetTest;

namespace {

// Every test starts with the pak open, a sound device present, the button sounds loaded and the
// effects volume at 0.8, so sound counts and volumes can be checked against fixed numbers.
class ButtonTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The ASSERTs stop SetUp at the first failure, so no test runs without the pak or a
        // device, and the button sounds are loaded only once both exist.
        ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
        sound = std::make_unique<SoundSystem>();
        ASSERT_TRUE(sound->hasDevice());
        ASSERT_TRUE(loadButtonSounds());
        setEffectsVolume(0.8f);
        // At (1000, 1000), 800 x 220 on the screen.
        button = new GButton(QStringLiteral("go"), screen);
        button->setGeometry(1000, 1000, 800, 220);
        // The pointer starts at (100, 100), far from the button's 1000..1800 by 1000..1220, so no
        // hover sound plays before a test begins.
        moveTo(100, 100);
    }

    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the widgets go first, then their resources,
        // the sound system and the paks.
        WidgetTest::TearDown();
        releaseWidgetResources();
        sound.reset();
        closeAllPaks();
    }

    // Both counts add up over a whole test, so the table test compares differences rather than
    // totals.
    int clickSounds() const { return sound->countUsing(buttonClickSound()); }
    int hoverSounds() const { return sound->countUsing(buttonEnterSound()); }

    std::unique_ptr<SoundSystem> sound;
    GButton *button = nullptr;
};

enum Action { Move, Press, Release };
struct Step {
    Action action;
    // Only Move uses this point; Press and Release act wherever the pointer already is.
    QPoint at;
};

// Inside and OtherInside (near the bottom-left corner) both fall within 1000..1800 by 1000..1220;
// Outside lies past the right edge at x 1800.
const QPoint Inside(1400, 1100);
const QPoint OtherInside(1010, 1210);
const QPoint Outside(2500, 1100);

TEST_F(ButtonTest, ClickTable)
{
    struct Case {
        const char *what;
        bool enabled;
        std::vector<Step> steps;
        int clicks;
    } const cases[] = {
        {"press and release inside", true, {{Move, Inside}, {Press, {}}, {Release, {}}}, 1},
        {"released at another point inside", true, {{Move, Inside}, {Press, {}}, {Move, OtherInside}, {Release, {}}}, 1},
        {"released outside", true, {{Move, Inside}, {Press, {}}, {Move, Outside}, {Release, {}}}, 0},
        {"out and back in before the release", true,
         {{Move, Inside}, {Press, {}}, {Move, Outside}, {Move, Inside}, {Release, {}}}, 1},
        {"pressed outside, released inside", true, {{Move, Outside}, {Press, {}}, {Move, Inside}, {Release, {}}}, 0},
        {"disabled", false, {{Move, Inside}, {Press, {}}, {Release, {}}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        button->setEnabled(c.enabled);
        // Moving away before each case makes every case start with the pointer off the button,
        // whatever the previous case left behind.
        moveTo(100, 100);
        // Sounds build up from one case to the next, so each case counts only the sounds it adds.
        const int soundsBefore = clickSounds();
        SignalLog clicked(button, &GButton::clicked);
        for (const Step &s : c.steps) {
            if (s.action == Move)
                moveTo(s.at);
            else if (s.action == Press)
                press();
            else
                release();
        }
        EXPECT_EQ(clicked.count(), c.clicks);
        EXPECT_EQ(clickSounds() - soundsBefore, c.clicks);
        // The button must not stay pressed after any case, not even one released outside or with
        // the button disabled.
        EXPECT_FALSE(button->pressed);
    }
}

TEST_F(ButtonTest, ClickSoundAtHalfTheEffectsVolume)
{
    click(Inside);
    ASSERT_EQ(clickSounds(), 1);
    // 0.4 is half the 0.8 set in SetUp; hover sounds, by contrast, play at the full 0.8.
    EXPECT_FLOAT_EQ(sound->findUsing(buttonClickSound()).volume(), 0.4f);
}

TEST_F(ButtonTest, ToggleEmitsClickedThenToggled)
{
    auto *toggle = new GToggleButton(QStringLiteral("sound"), screen);
    // The toggle spans y 2000..2200, below the button's 1000..1220, so clicks at (1400, 2100)
    // reach only the toggle.
    toggle->setGeometry(1000, 2000, 800, 200);
    QStringList log;
    QObject::connect(toggle, &GButton::clicked, [&log] { log << QStringLiteral("clicked"); });
    QObject::connect(toggle, &GButton::toggled, [&log](bool on) { log << QStringLiteral("toggled %1").arg(on); });
    click(QPoint(1400, 2100));
    EXPECT_EQ(log, (QStringList{"clicked", "toggled 1"}));
    EXPECT_TRUE(toggle->isOn);
    click(QPoint(1400, 2100));
    EXPECT_EQ(log, (QStringList{"clicked", "toggled 1", "clicked", "toggled 0"}));
    EXPECT_FALSE(toggle->isOn);
    // Each of the two toggle clicks also plays the click sound.
    EXPECT_EQ(clickSounds(), 2);
}

TEST_F(ButtonTest, EachEntryPlaysTheHoverSoundAtTheEffectsVolume)
{
    // A label on the button leaves the hover on it: no second sound.
    auto *label = new GLabel(QStringLiteral("caption"), button);
    // Relative to the button, so on screen it covers 1100..1700 by 1050..1150, and (1150, 1100)
    // lands on it.
    label->setGeometry(100, 50, 600, 100);
    moveTo(Inside);
    moveTo(1150, 1100); // over the label
    EXPECT_EQ(hoverSounds(), 1);
    EXPECT_FLOAT_EQ(sound->findUsing(buttonEnterSound()).volume(), 0.8f);
    // Leaving and then coming back counts as a new entry and plays the hover sound again.
    moveTo(Outside);
    moveTo(Inside);
    EXPECT_EQ(hoverSounds(), 2);
    EXPECT_EQ(clickSounds(), 0);
}

} // namespace
