// Dialogs and message boxes: the layout formula, the answers to keys and
// buttons, and the life of a box that deletes itself after answering.

#include "engine/widgets/button.h"
#include "engine/widgets/colordialog.h"
#include "engine/widgets/label.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/slider.h"
#include "tests/engine/widgets/widget_fixture.h"

#include <QObject>
#include <QPointer>
#include <vector>

using widgettest::WidgetTest;
using widgettest::eventLoopTurn;

namespace {

// Receives answers the way the game's windows do: by slot signature.
class Receiver : public QObject {
    Q_OBJECT
public:
    // Answer codes in the order they arrived.
    std::vector<int> answers;
    std::vector<GColor> colours;
    // QPointer becomes null once the dialog is destroyed, so the slots can tell whether the box
    // still exists when they run.
    QPointer<GDialog> watched;
    // One entry per delivered answer: true when the watched box still existed with a positive
    // width inside the slot.
    std::vector<bool> aliveInSlot;

public slots:
    // Connected by the SLOT() string, which needs Q_OBJECT and the moc include further down.
    void answer(int code)
    {
        answers.push_back(code);
        // The box must still be whole here: touch it.
        aliveInSlot.push_back(!watched.isNull() && watched->width() > 0);
    }
    void colour(const GColor &c)
    {
        colours.push_back(c);
        aliveInSlot.push_back(!watched.isNull() && watched->width() > 0);
    }
};

// The receiver is a fixture member, so it outlives every box that a test opens.
class MessageBoxTest : public WidgetTest {
protected:
    Receiver receiver;
};

// Builds a rectangle from two inclusive corners: rectOf(100, 260, 499, 459) is 400 wide and 200
// high.
QRect rectOf(int x0, int y0, int x1, int y1)
{
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// From the table, the width is the wider of the text (50 per character) and the button row (400
// per button, 80 between buttons), plus 200 for the margins: two buttons give 880 + 200 = 1080,
// and 40 characters give 2000 + 200 = 2200.
TEST_F(MessageBoxTest, LayoutTable)
{
    // The test font draws every character 50 units wide.
    struct Case {
        const char *what;
        int text; // characters
        // Button codes: 1 yes, 2 no, 3 ok, 4 cancel, going by the labels; a code outside 1..4 ends
        // the list, so 2, 0, 3 gives only "no".
        int b1, b2, b3;
        int width;
        std::vector<int> buttonLefts;
        std::vector<const char *> labels;
    } const cases[] = {
        {"one button, short text", 4, 3, 0, 0, 600, {100}, {"ok"}},
        {"two buttons", 4, 1, 2, 0, 1080, {100, 580}, {"yes", "no"}},
        {"three buttons", 4, 1, 2, 4, 1560, {100, 580, 1060}, {"yes", "no", "cancel"}},
        {"a long text widens the box", 40, 3, 0, 0, 2200, {900}, {"ok"}},
        {"odd width: the row still centred", 25, 1, 2, 0, 1450, {285, 765}, {"yes", "no"}},
        {"a zero code ends the buttons", 4, 2, 0, 3, 600, {100}, {"no"}},
        {"a code above 4 ends the buttons", 4, 3, 9, 2, 600, {100}, {"ok"}},
        {"a negative code ends the buttons", 4, -1, 1, 2, 400, {}, {}},
        {"no buttons at all", 4, 0, 0, 0, 400, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString text(c.text, QLatin1Char('a'));
        GMessageBox *box = showMessageBox(text, &receiver, SLOT(answer(int)), c.b1, c.b2, c.b3);
        // The box is centred on (2000, 1500) with a fixed height of 520, so a width of 1450 gives
        // a left edge of 1275.
        EXPECT_EQ(box->geometry(), QRect(2000 - c.width / 2, 1500 - 520 / 2, c.width, 520));
        // The label spans x 100 to the width less 100, and y 60..219; the buttons sit below it at
        // y 260..459.
        EXPECT_EQ(box->textLabel()->geometry(), rectOf(100, 60, c.width - 100, 219));
        EXPECT_EQ(box->textLabel()->text(), text);
        EXPECT_EQ(box->textLabel()->alignment, Qt::AlignCenter);
        ASSERT_EQ(box->buttonCount(), int(c.buttonLefts.size()));
        for (int i = 0; i < box->buttonCount(); ++i) {
            const int x = c.buttonLefts[size_t(i)];
            EXPECT_EQ(box->button(i)->geometry(), rectOf(x, 260, x + 399, 459)) << i;
            EXPECT_EQ(box->button(i)->text(), QString::fromLatin1(c.labels[size_t(i)])) << i;
        }
        EXPECT_TRUE(box->testFlag(GWidget::Modal));
        EXPECT_TRUE(box->testFlag(GWidget::StayOnTop));
        EXPECT_TRUE(box->hasFocus());
        // This box was never answered, so the test deletes it itself.
        delete box;
    }
}

TEST_F(MessageBoxTest, ButtonTextsOutsideTheTableAreEmpty)
{
    // Only codes 1..4 have a label; 0, 5, -1 and a very large code all give an empty string.
    EXPECT_EQ(GMessageBox::buttonText(0), QString());
    EXPECT_EQ(GMessageBox::buttonText(5), QString());
    EXPECT_EQ(GMessageBox::buttonText(-1), QString());
    EXPECT_EQ(GMessageBox::buttonText(1 << 30), QString());
    EXPECT_EQ(GMessageBox::buttonText(4), QStringLiteral("cancel"));
}

// From the table, Escape in a message box answers no if there is one, else cancel, else the only
// button when there is just one; with no such answer it does nothing, and Return always answers 0.
TEST_F(MessageBoxTest, AnswersToKeys)
{
    struct Case {
        const char *what;
        bool plainDialog;
        bool noEscape;
        int b1, b2, b3;
        int keyCode;
        std::vector<int> answers; // empty: no answer, still open
    } const cases[] = {
        {"plain dialog: Return accepts", true, false, 0, 0, 0, GKey::Return, {0}},
        {"plain dialog: Enter accepts", true, false, 0, 0, 0, GKey::Enter, {0}},
        {"plain dialog: Escape rejects", true, false, 0, 0, 0, GKey::Escape, {1}},
        {"plain dialog with noEscape ignores Escape", true, true, 0, 0, 0, GKey::Escape, {}},
        {"yes/no box: Escape answers no", false, false, 1, 2, 0, GKey::Escape, {2}},
        {"yes/no box: Return answers 0", false, false, 1, 2, 0, GKey::Return, {0}},
        {"ok box: Escape answers ok", false, false, 3, 0, 0, GKey::Escape, {3}},
        {"ok box: Return answers 0", false, false, 3, 0, 0, GKey::Return, {0}},
        {"yes/cancel box: Escape answers cancel", false, false, 1, 4, 0, GKey::Escape, {4}},
        {"yes/no/cancel box: Escape answers no", false, false, 1, 2, 4, GKey::Escape, {2}},
        {"cancel before no: still no", false, false, 4, 2, 0, GKey::Escape, {2}},
        {"a lone yes button: Escape answers yes", false, false, 1, 0, 0, GKey::Escape, {1}},
        {"yes/ok: no safe answer, Escape does nothing", false, false, 1, 3, 0, GKey::Escape, {}},
        {"message box with noEscape", false, true, 1, 2, 0, GKey::Escape, {}},
        {"other keys answer nothing", false, false, 1, 2, 0, 0x41, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        receiver.answers.clear();
        GDialog *dialog;
        if (c.plainDialog) {
            // A plain dialog with no buttons, which answers by key alone.
            dialog = new GDialog(0, &receiver, SLOT(answer(int)));
            dialog->setCentredGeometry(1000, 500);
            dialog->showAndFocus();
        } else {
            dialog = showMessageBox(QStringLiteral("sure?"), &receiver, SLOT(answer(int)), c.b1, c.b2, c.b3);
        }
        // noEscape is set after the dialog is shown, and Escape still checks it at that point.
        dialog->noEscape = c.noEscape;
        QPointer<GDialog> guard(dialog);
        // Every key is taken while the modal box is up, even an unrelated 0x41 with the text "a",
        // whether or not it answers.
        EXPECT_TRUE(key(c.keyCode, c.keyCode == 0x41 ? QStringLiteral("a") : QString())); // modal: taken
        EXPECT_EQ(receiver.answers, c.answers);
        // A dialog hides exactly when it has answered.
        EXPECT_EQ(dialog->isHidden(), !c.answers.empty());
        // The turn runs the deferred deletion of answered message boxes.
        eventLoopTurn();
        // Message boxes delete themselves once answered; plain dialogs stay.
        EXPECT_EQ(guard.isNull(), !c.plainDialog && !c.answers.empty());
        // Deleting a null pointer does nothing, so this covers both the self-deleted box and the
        // one still open.
        delete guard.data();
    }
}

TEST_F(MessageBoxTest, ButtonsAnswerTheirCodeAndTheBoxLivesUntilTheLoopTurns)
{
    // The expected answers of buttons 0, 1 and 2, matching the codes passed to showMessageBox.
    const int codes[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        receiver.answers.clear();
        receiver.aliveInSlot.clear();
        GMessageBox *box = showMessageBox(QStringLiteral("save?"), &receiver, SLOT(answer(int)), 1, 2, 4);
        receiver.watched = box;
        click(box->button(i)->globalRect().center());
        EXPECT_EQ(receiver.answers, std::vector<int>{codes[i]});
        // The answer is delivered while the box is still whole.
        EXPECT_EQ(receiver.aliveInSlot, std::vector<bool>{true});
        // The deletion is deferred to the event loop, so right after the click the box is hidden
        // but not yet destroyed.
        EXPECT_FALSE(receiver.watched.isNull()); // not yet
        EXPECT_TRUE(box->isHidden());
        eventLoopTurn();
        EXPECT_TRUE(receiver.watched.isNull());
        // After it is destroyed, the box is also gone from the application's window list.
        EXPECT_FALSE(app->windows.contains(box));
    }
}

TEST_F(MessageBoxTest, TheHoverFollowsTheMouseInsideTheBox)
{
    GMessageBox *box = showMessageBox(QStringLiteral("save?"), nullptr, nullptr, 1, 2, 4);
    // The second pass moves back over buttons the mouse has already left, so the hover must follow
    // in both directions.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 3; ++i) {
            moveTo(box->button(i)->globalRect().center());
            EXPECT_EQ(app->hoverWidget, box->button(i)) << "pass " << pass << " button " << i;
        }
    }
    // Over the text label, the hovered widget is the box itself and not the label.
    moveTo(box->textLabel()->globalRect().center());
    EXPECT_EQ(app->hoverWidget, box);
}

TEST_F(MessageBoxTest, AReceiverThatDeletesTheBoxInItsSlotIsSafe)
{
    // With a yes/no box, Escape answers 2 (no).
    GMessageBox *box = showMessageBox(QStringLiteral("quit?"), nullptr, nullptr, 1, 2);
    QPointer<GMessageBox> guard(box);
    int answered = -1;
    QObject::connect(box, &GDialog::ret, [&](int code) {
        answered = code;
        // The box is deleted inside its own ret signal, and the code that emitted it must not
        // touch the box afterwards.
        delete box;
    });
    EXPECT_TRUE(key(GKey::Escape));
    EXPECT_EQ(answered, 2);
    EXPECT_TRUE(guard.isNull());
    // The event loop turn after the box is gone must run without touching it again.
    eventLoopTurn();
}

TEST_F(MessageBoxTest, AButtonHeldWhileItsDialogClosesGivesNoSecondAnswer)
{
    // Escape closes the dialog while the mouse holds one of its buttons down.
    // The button keeps the grab, so the release comes to it, hidden as it is:
    // it must not click and answer a second time.
    struct Case {
        const char *what;
        bool messageBox;
        std::vector<int> answers;
    } const cases[] = {
        {"a plain dialog kept for reuse", false, {GDialog::Rejected}},
        {"a message box not yet deleted", true, {GMessageBox::No}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        receiver.answers.clear();
        GDialog *dialog;
        GButton *button;
        if (c.messageBox) {
            GMessageBox *box = showMessageBox(QStringLiteral("sure?"), &receiver, SLOT(answer(int)),
                                              GMessageBox::Yes, GMessageBox::No);
            dialog = box;
            button = box->button(0);
        } else {
            dialog = new GDialog(0, &receiver, SLOT(answer(int)));
            dialog->setCentredGeometry(1000, 600);
            button = new GButton(QStringLiteral("ok"), dialog);
            button->setGeometry(100, 100, 400, 200);
            // The button answers by accepting the dialog, like a button of a message box.
            QObject::connect(button, &GButton::clicked, dialog, &GDialog::accept);
            dialog->showAndFocus();
        }
        QPointer<GDialog> guard(dialog);
        moveTo(button->globalRect().center());
        press();
        // The press on the button makes it the mouse grabber, so the release goes to it even after
        // the dialog hides.
        ASSERT_TRUE(button->isMouseGrabber());
        EXPECT_TRUE(key(GKey::Escape));
        release();
        // Only the answer given by Escape is delivered; the release on the hidden button adds
        // none.
        EXPECT_EQ(receiver.answers, c.answers);
        // The button must not stay pressed after the release.
        EXPECT_FALSE(button->pressed);
        eventLoopTurn();
        delete guard.data();
    }
}

// Reuses the receiver of the message box fixture, through its colour slot.
class ColorDialogTest : public MessageBoxTest {};

TEST_F(ColorDialogTest, AnswersTheBuiltColourOrTheNullColour)
{
    struct Case {
        const char *what;
        int keyCode;   // 0: use a button instead
        bool okButton; // with keyCode 0
        bool nullAnswer;
    } const cases[] = {
        {"Return delivers the colour", GKey::Return, false, false},
        {"the ok button delivers the colour", 0, true, false},
        {"Escape delivers the null colour", GKey::Escape, false, true},
        {"the cancel button delivers the null colour", 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        receiver.colours.clear();
        receiver.aliveInSlot.clear();
        const int windowsBefore = app->windows.size();
        GColorDialog *dialog =
            GColorDialog::getColor(GColor(1.0f, 0.0f, 0.0f, 1.0f), &receiver, SLOT(colour(GColor)));
        receiver.watched = dialog;
        EXPECT_TRUE(dialog->hasFocus());
        // Slider 0 holds red, which starts at 255 for 1.0, so a slider value v stands for v / 255.
        EXPECT_EQ(dialog->slider(0)->value(), 255);
        // 51 / 255 = 0.2 for green and 102 / 255 = 0.4 for red; blue stays at 0.
        dialog->slider(1)->setValue(51);  // green 0.2
        dialog->slider(0)->setValue(102); // red 0.4
        if (c.keyCode)
            key(c.keyCode);
        else
            click((c.okButton ? dialog->okButton() : dialog->cancelButton())->globalRect().center());
        // Each way of closing delivers exactly one answer.
        ASSERT_EQ(receiver.colours.size(), 1u);
        const GColor got = receiver.colours[0];
        EXPECT_EQ(got.isNull, c.nullAnswer);
        if (!c.nullAnswer) {
            EXPECT_FLOAT_EQ(got.r, 0.4f);
            EXPECT_FLOAT_EQ(got.g, 0.2f);
            EXPECT_FLOAT_EQ(got.b, 0.0f);
        }
        EXPECT_EQ(receiver.aliveInSlot, std::vector<bool>{true});
        // The dialog goes after answering: asking again and again leaks nothing.
        eventLoopTurn();
        EXPECT_TRUE(receiver.watched.isNull());
        // The window count is back to what it was before getColor, so every dialog opened in the
        // loop has been removed.
        EXPECT_EQ(app->windows.size(), windowsBefore);
    }
}

} // namespace

#include "messagebox_test.moc"

// A program without an application (a benchmark, a test driver, a fuzz
// harness) has no screen for a box and nobody to answer it: the box goes
// from the event loop instead of staying for the rest of the run.
TEST(HeadlessMessageBox, IsDeletedFromTheEventLoop)
{
    // This test has no fixture, so it installs the test font itself and clears the font cache at
    // the end.
    widgettest::installTestFont();
    // The check requires that no application exists during this test.
    ASSERT_EQ(gApp, nullptr);
    QPointer<GMessageBox> box = showMessageBox(QStringLiteral("lost player"), nullptr, nullptr, GMessageBox::Ok);
    ASSERT_FALSE(box.isNull());
    // With no application, the box is deleted on the event loop turn rather than being kept.
    eventLoopTurn();
    EXPECT_TRUE(box.isNull());
    GFont::clearCache();
}
