#pragma once
// Pages: the full-screen top-level windows of which exactly one is current
// (main menu, loading, game view, lobby, quest selection, statistics,
// credits), and showPage, the one way to change the current page.

#include "engine/widget.h"

enum PageNumber {
    MainPage = 0,
    LoadingPage = 1,
    GamePage = 2,
    MultiPage = 3,
    QuestPage = 4,
    StatsPage = 5,
    CreditsPage = 6,
    PageCount = 7
};

class PageWidget : public GWidget {
    Q_OBJECT
public:
    // A window covering the drawing space, with NoFocus (showing it does not
    // focus it; showPage does). With a number 0..6 it files itself in the
    // page registry under that number.
    explicit PageWidget(int number = -1, int flags = 0);
    // Leaves the registry and stops being the current page.
    ~PageWidget() override;

    // (0, 0) to (3999, 2999).
    void setFullScreenGeometry();

    // After the page became current and visible.
    virtual void pageShown();
    // On the current page, just before another page replaces it.
    virtual void pageHidden();

    // Escape on a page with an escape page (a number 0..6) shows that page;
    // other keys, and Escape on a page without one, go on as usual.
    void keyPressEvent(QKeyEvent *event) override;

protected:
    int escapePage = -1;
};

// The registry: the page filed under a number (null when none or out of range).
PageWidget *page(int number);
// Files a page under a number 0..6 (null empties the slot).
void setPage(int number, PageWidget *page);
// The current page; null until the first showPage.
PageWidget *currentPage();

// Makes the page current: when it already is, only shows (raises) it.
// Otherwise: the old page's pageHidden(), every window closed, the page
// shown, its pageShown(), the mouse grab released, the page focused.
void showPage(PageWidget *page);
// The same for the page filed under number; a console line when there is none.
void showPage(int number);
