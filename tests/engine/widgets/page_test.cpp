// Page switching: the order of the hooks and the closing of windows, the
// current page shown again, and what holds the mouse and the keyboard after.

#include "engine/widgets/combobox.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/page.h"
#include "engine/widgets/widgetstack.h"
#include "tests/engine/widgets/widget_fixture.h"

#include <QPointer>
#include <QStringList>
#include <functional>

using widgettest::WidgetTest;
using widgettest::eventLoopTurn;

namespace {

// A page that logs its shown and hidden hooks into the test's log.
class TestPage : public PageWidget {
public:
    // The number is the page's slot in the page registry; -1 is the default.
    TestPage(QStringList &log, const QString &name, int number = -1)
        : PageWidget(number), log(log), name(name)
    {
    }
    void pageShown() override
    {
        log << name + ":shown";
        if (onShown)
            onShown();
    }
    void pageHidden() override
    {
        // The log line notes whether the page was still visible when its hidden hook ran.
        log << name + QStringLiteral(":hidden") + (isVisible() ? "" : " (already hidden)");
    }

    QStringList &log;
    QString name;
    // An optional action run inside the shown hook, after the log line.
    std::function<void()> onShown;
};

class LoggedDialog : public GDialog {
public:
    LoggedDialog(QStringList &log, const QString &name, int flags = 0) : GDialog(flags), log(log), name(name)
    {
        setCentredGeometry(1000, 600);
    }
    // The close is logged before the base handling runs, and onClose runs after it, so it can act
    // on other windows while this one closes.
    void closeEvent(QCloseEvent *e) override
    {
        log << name + ":close";
        GDialog::closeEvent(e);
        if (onClose)
            onClose();
    }
    QStringList &log;
    QString name;
    std::function<void()> onClose;
};

class PageTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The pages take the place of the screen here, each filling the whole 4000 × 3000 area.
        delete screen; // pages are the screens here
        screen = nullptr;
        a = new TestPage(log, QStringLiteral("A"), MainPage);
        b = new TestPage(log, QStringLiteral("B"), StatsPage);
    }

    // A settled switch leaves the target as the current page, visible and focused, with no mouse
    // grab and the other page hidden.
    void expectSettledOn(PageWidget *target)
    {
        EXPECT_EQ(currentPage(), target);
        EXPECT_TRUE(target->isVisible());
        EXPECT_EQ(app->mouseGrabber, nullptr);
        EXPECT_EQ(app->focusWidget, target);
        // The casts give both pointers one type, so they can form a braced list.
        for (PageWidget *p : {static_cast<PageWidget *>(a), static_cast<PageWidget *>(b)}) {
            if (p != target) {
                EXPECT_TRUE(p->isHidden());
            }
        }
    }

    QStringList log;
    TestPage *a = nullptr;
    TestPage *b = nullptr;
};

TEST_F(PageTest, HookOrderTable)
{
    struct Case {
        const char *what;
        std::vector<int> targets; // page numbers shown one after the other
        bool dialog;              // a dialog is open before the last switch
        QStringList log;          // of the last switch
    } const cases[] = {
        {"the first page: only its shown hook", {MainPage}, false, {"A:shown"}},
        {"a switch: old hidden, windows closed, new shown", {MainPage, StatsPage}, true,
         {"A:hidden", "dlg:close", "B:shown"}},
        {"and back", {MainPage, StatsPage, MainPage}, false, {"B:hidden", "A:shown"}},
        {"the current page again: no hook, nothing closed", {MainPage, MainPage}, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All targets except the last are shown first; only the last switch is checked.
        for (size_t i = 0; i + 1 < c.targets.size(); ++i)
            showPage(c.targets[i]);
        // The pointer stays null when the case opens no dialog, so the check below is skipped.
        QPointer<LoggedDialog> dialog;
        if (c.dialog) {
            dialog = new LoggedDialog(log, QStringLiteral("dlg"));
            dialog->showAndFocus();
        }
        // The log is cleared so that it holds only the last switch.
        log.clear();
        showPage(c.targets.back());
        EXPECT_EQ(log, c.log);
        // True when the last target repeats the one before it, which makes the switch a re-show of
        // the current page.
        const bool sameAgain = c.targets.size() > 1 && c.targets.back() == c.targets[c.targets.size() - 2];
        if (dialog) {
            // Only a re-show leaves the dialog open; a real switch closes it.
            EXPECT_EQ(dialog->isVisible(), sameAgain);
            delete dialog.data();
        }
        // The settling checks are applied only after a real switch.
        if (!sameAgain)
            expectSettledOn(page(c.targets.back()));
    }
}

TEST_F(PageTest, ShowingTheCurrentPageOnlyRaisesIt)
{
    showPage(a);
    auto *window = new GWidget(nullptr);
    window->setGeometry(100, 100, 500, 500);
    window->show();
    auto *box = showMessageBox(QStringLiteral("still here"), nullptr, nullptr, GMessageBox::Ok);
    // The precondition puts the page below the plain window in the stacking order.
    ASSERT_LT(app->windows.indexOf(a), app->windows.indexOf(window));
    log.clear();
    showPage(a);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(box->isVisible());
    // Raised over the other window, still under the stay-on-top box.
    EXPECT_GT(app->windows.indexOf(a), app->windows.indexOf(window));
    // The stay-on-top box is still the last window, above the raised page.
    EXPECT_EQ(app->windows.last(), box);
}

TEST_F(PageTest, ADialogOpenedInTheNewPagesHookSurvives)
{
    showPage(a);
    QPointer<GMessageBox> box;
    // The box is opened inside B's shown hook, after the switch has closed the old windows, so it
    // must not be closed with them.
    b->onShown = [&box] { box = showMessageBox(QStringLiteral("welcome"), nullptr, nullptr, GMessageBox::Ok); };
    showPage(b);
    // The box must also survive the event loop turn that follows.
    eventLoopTurn();
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->isVisible());
    expectSettledOn(b);
}

TEST_F(PageTest, TheSwitchReleasesTheMouseGrabAndFocusesThePageDespiteNoFocus)
{
    auto *button = new GWidget(a);
    button->setGeometry(100, 100, 400, 200);
    showPage(a);
    // NoFocus is set on the page, yet the switch still gives it the focus.
    EXPECT_TRUE(a->testFlag(GWidget::NoFocus));
    moveTo(200, 200);
    press(); // held down while the page changes
    // The child covers 100..499 × 100..299, so the press at (200, 200) makes it grab the mouse.
    ASSERT_EQ(app->mouseGrabber, button);
    showPage(b);
    expectSettledOn(b);
    // The grab was dropped by the switch, and the release does not bring it back.
    release();
    EXPECT_EQ(app->mouseGrabber, nullptr);
}

TEST_F(PageTest, WindowsThatDeleteThemselvesOrOthersOnCloseAreFine)
{
    showPage(a);
    // Boxes that delete themselves once closed, a combo pop-up, and a dialog
    // that deletes another window (later in the list) while it closes.
    QPointer<GMessageBox> box1 = showMessageBox(QStringLiteral("one"), nullptr, nullptr, 1, 2);
    QPointer<GMessageBox> box2 = showMessageBox(QStringLiteral("two"), nullptr, nullptr, 3);
    auto *combo = new GComboBox(a);
    combo->setGeometry(1000, 1000, 800, 150);
    combo->insertItem(QStringLiteral("x"));
    combo->openPopup();
    // The victim deletes itself on close, and the killer deletes the victim while the killer
    // closes.
    QPointer<LoggedDialog> victim = new LoggedDialog(log, QStringLiteral("victim"), GWidget::DeleteOnClose);
    QPointer<LoggedDialog> killer = new LoggedDialog(log, QStringLiteral("killer"));
    killer->onClose = [&victim] { delete victim.data(); };
    killer->showAndFocus();
    // Shown after the killer, the victim is later in the window list, so the killer's close
    // deletes it before the switch reaches it.
    victim->showAndFocus();
    ASSERT_TRUE(combo->isPopupOpen());

    log.clear();
    showPage(b);
    // No victim line appears: the victim is deleted before its close runs, and the message boxes
    // and the pop-up log nothing.
    EXPECT_EQ(log, (QStringList{"A:hidden", "killer:close", "B:shown"}));
    EXPECT_TRUE(victim.isNull());
    EXPECT_FALSE(combo->isPopupOpen());
    EXPECT_TRUE(killer->isHidden());
    expectSettledOn(b);
    eventLoopTurn();
    // Both message boxes closed with the switch and deleted themselves on the loop turn.
    EXPECT_TRUE(box1.isNull());
    EXPECT_TRUE(box2.isNull());
    EXPECT_EQ(currentPage(), b);
}

TEST_F(PageTest, RegistryAndNumbers)
{
    EXPECT_EQ(page(MainPage), a);
    EXPECT_EQ(page(StatsPage), b);
    // GamePage has no page filed, and -1 and PageCount lie outside the registry.
    EXPECT_EQ(page(GamePage), nullptr);
    EXPECT_EQ(page(-1), nullptr);
    EXPECT_EQ(page(PageCount), nullptr);
    // A page covers the whole 4000 × 3000 area.
    EXPECT_EQ(a->geometry(), QRect(QPoint(0, 0), QPoint(3999, 2999)));

    showPage(GamePage); // nothing filed there: nothing happens
    showPage(99);
    // Both unfiled numbers left the current page unset, and no hook ran.
    EXPECT_EQ(currentPage(), nullptr);
    EXPECT_TRUE(log.isEmpty());

    showPage(StatsPage);
    delete b; // leaves the registry and the current pointer
    b = nullptr;
    EXPECT_EQ(page(StatsPage), nullptr);
    EXPECT_EQ(currentPage(), nullptr);
}

TEST_F(PageTest, AWidgetStackShowsOnePageWhenAPageIsReplaced)
{
    auto *stack = new GWidgetStack(a);
    stack->setGeometry(0, 0, 2000, 2000);
    GWidget *first = new GWidget(stack);
    GWidget *second = new GWidget(stack);
    GWidget *other = new GWidget(stack);
    // first is filed under 1 and other under 2; second is a child of the stack but not yet one of
    // its pages.
    stack->addWidget(first, 1);
    stack->addWidget(other, 2);
    stack->raiseWidget(1);
    ASSERT_TRUE(first->isVisible());

    stack->addWidget(second, 1); // the shown page is replaced under its number
    EXPECT_EQ(stack->widget(1), second);
    EXPECT_TRUE(first->isHidden()) << "no longer a page of the stack";
    EXPECT_TRUE(second->isVisible()) << "takes the place of the page it replaced";
    EXPECT_EQ(stack->visibleWidget(), second);

    stack->raiseWidget(2);
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(second->isHidden());
    EXPECT_TRUE(other->isVisible());

    // A page filed under a second number stays a page when one of them is reused.
    stack->addWidget(other, 3);
    stack->addWidget(second, 2);
    // other is filed under both 2 and 3, so giving 2 to second leaves other as page 3 and still
    // shown, while second stays hidden.
    EXPECT_EQ(stack->widget(3), other);
    EXPECT_TRUE(other->isVisible());
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(stack->visibleWidget(), other);
}

} // namespace

namespace {
// Runs an action when the watched widget loses the focus.
class OnFocusOut : public QObject {
public:
    // Runs the action when a focus-out reaches the watched widget.
    explicit OnFocusOut(std::function<void()> action) : action(std::move(action)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusOut && action)
            action();
        // Returning false lets the event go on to the widget.
        return false;
    }
    std::function<void()> action;
};
} // namespace

TEST_F(PageTest, AWidgetStackSurvivesPagesChangedByTheFocusLeavingTheShownOne)
{
    // Raising a page hides the shown one, whose focus-out may run anything:
    // take a page out of the stack, or delete the page being raised.
    struct Case {
        const char *what;
        bool targetSurvives;
        std::function<void(GWidgetStack *, GWidget *, GWidget *)> onFocusOut; // stack, middle, target
    } const cases[] = {
        {"another page leaves the stack", true,
         [](GWidgetStack *stack, GWidget *middle, GWidget *) { stack->removeWidget(middle); }},
        {"another page is deleted", true, [](GWidgetStack *, GWidget *middle, GWidget *) { delete middle; }},
        {"the raised page is deleted", false, [](GWidgetStack *, GWidget *, GWidget *target) { delete target; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *stack = new GWidgetStack(a);
        stack->setGeometry(0, 0, 2000, 2000);
        GWidget *shown = new GWidget(stack);
        // The edit inside the shown page holds the focus, so hiding that page sends the edit a
        // focus-out.
        GWidget *edit = new GWidget(shown);
        GWidget *middle = new GWidget(stack);
        // A QPointer shows whether the page being raised was deleted during the raise.
        QPointer<GWidget> target = new GWidget(stack);
        stack->addWidget(shown, 1);
        stack->addWidget(middle, 2);
        stack->addWidget(target, 3);
        stack->raiseWidget(1);
        edit->setFocus();
        // The filter runs the case's action in the middle of raiseWidget(3), while the old page is
        // being hidden.
        OnFocusOut filter([&] { c.onFocusOut(stack, middle, target); });
        edit->installEventFilter(&filter);

        stack->raiseWidget(3);
        EXPECT_TRUE(shown->isHidden());
        EXPECT_EQ(!target.isNull(), c.targetSurvives);
        if (target) {
            EXPECT_TRUE(target->isVisible());
            EXPECT_EQ(stack->visibleWidget(), target);
        } else {
            // When the raised page has been deleted, the stack shows no page.
            EXPECT_EQ(stack->visibleWidget(), nullptr);
        }
        // The filter is detached before the stack and its pages are deleted.
        edit->removeEventFilter(&filter);
        delete stack;
    }
}
