#pragma once
// The pictures and small helpers the menu windows share: the three logos
// (loaded once at start-up), the red page background, and the hint line
// that follows the mouse over a window's controls.

#include "engine/color.h"
#include "engine/texture.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class GLabel;
class GWidget;

struct MenuArt {
    GTexture gameLogo;      // "textures/gameLogo.jpg", alpha from intensity x 3
    GTexture publisherLogo; // "textures/peltorin.jpg"
    GTexture developerLogo; // "textures/halvorn.jpg"
};
extern MenuArt g_menuArt;

// Loads the three logos (needs a GL context).
void loadMenuArt();
// Drops them (before the GL context goes).
void releaseMenuArt();

// The game logo's colours on the menu pages.
inline GColor logoColor() { return GColor(1.0f, 0.0f, 0.0f, 1.0f); }
inline GColor dimLogoColor() { return GColor(0.4f, 0.0f, 0.0f, 1.0f); }

// Fills a page with alpha blending and the corner colours top-left,
// bottom-left, bottom-right, top-right.
void paintPageBackground(const GWidget *page, const GColor &topLeft, const GColor &bottomLeft,
                         const GColor &bottomRight, const GColor &topRight);

// Shows a text in a hint line while the mouse is over a watched widget and
// clears it when the mouse leaves.
class HintWatcher : public QObject {
    Q_OBJECT
public:
    explicit HintWatcher(GLabel *line, QObject *parent = nullptr);
    // The text is asked for when the mouse enters, so it can follow state.
    void watch(GWidget *widget, std::function<QString()> text);
    void watch(GWidget *widget, const QString &text);
    void clear();
    // Shows the widget's text again when the mouse is over it: what it says
    // has changed under the mouse.
    void refresh(GWidget *widget);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QPointer<GLabel> line;
    QMap<QObject *, std::function<QString()>> texts;
};

#include "engine/widgets/scrollview.h"

// A scroll view whose contents are widgets: each is a child of the viewport
// kept at its contents position as the view scrolls.
class WidgetScrollView : public GScrollView {
    Q_OBJECT
public:
    explicit WidgetScrollView(GWidget *parent = nullptr, int flags = 0);
    // Reparents nothing: the widget must be made with viewport() as parent.
    void place(GWidget *widget, int x, int y);
    void forgetWidgets();

public slots:
    void reposition();

private:
    struct Placed {
        QPointer<GWidget> widget;
        int x, y;
    };
    QList<Placed> placed;
};
