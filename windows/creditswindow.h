#pragma once
// The credits page (page 6): who made the game, the two logos with their web
// buttons. A press anywhere else or Escape returns to the main menu.

#include "engine/widgets/page.h"

#include <QDate>
#include <QString>

class GButton;
class GLabel;

class CreditsWindow : public PageWidget {
    Q_OBJECT
public:
    static const char *const PublisherUrl;
    static const char *const DeveloperUrl;

    CreditsWindow();

    // The text of the programmer's role label on a date: after 1 July 2005
    // it names the author, in Russian unless the credits title is English.
    static QString programmerRole(const QDate &today, const QString &creditsTitle, const QString &translatedRole);

    void mousePressEvent(GMouseEvent *event) override;

    GLabel *programmerLabel = nullptr;
    GButton *publisherButton = nullptr;
    GButton *developerButton = nullptr;

public slots:
    void peltorinurl();
    void halvornurl();

private:
    GLabel *addLabel(const QString &text, int x, int y, int w, int h, const GFont &font);
    void openAddress(const QString &url);
};
