#pragma once
// GWidgetStack: several pages in one place, one shown at a time. The pages
// are children of the stack (made with it as their parent).

#include "engine/widget.h"

#include <QMap>
#include <QPointer>

class GWidgetStack : public GWidget {
    Q_OBJECT
public:
    explicit GWidgetStack(GWidget *parent = nullptr, int flags = 0);

    // Files a child of the stack under id (replacing what was there); it is
    // hidden unless it is the visible page, or takes the place of the visible
    // page it replaced. A replaced page no longer filed is hidden.
    void addWidget(GWidget *widget, int id);
    void removeWidget(GWidget *widget);
    GWidget *widget(int id) const;
    // -1 when the widget is not filed.
    int id(const GWidget *widget) const;

    // Shows the chosen page and hides the others.
    void raiseWidget(int id);
    void raiseWidget(GWidget *widget);
    GWidget *visibleWidget() const { return visible; }

private:
    QMap<int, QPointer<GWidget>> pages;
    QPointer<GWidget> visible;
};
