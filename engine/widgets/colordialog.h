#pragma once
// GColorDialog: picks a colour with three sliders (red, green, blue) over a
// sample of the colour being built; "ok" answers that colour, "cancel" and
// Escape the null colour.

#include "engine/color.h"
#include "engine/widgets/dialog.h"

class GButton;
class GSlider;

class GColorDialog : public GDialog {
    Q_OBJECT
public:
    static constexpr int Width = 1800;
    static constexpr int Height = 1150;

    explicit GColorDialog(const GColor &initial, int flags = 0);

    // A dialog on color whose answer goes to receiver's slot (a SLOT()
    // signature taking const GColor&); shown with the focus. It deletes
    // itself after answering.
    static GColorDialog *getColor(const GColor &color, QObject *receiver, const char *slot);

    GColor color() const { return built; }
    GSlider *slider(int component) const;
    GButton *okButton() const { return okBtn; }
    GButton *cancelButton() const { return cancelBtn; }

    void paintEvent(QPaintEvent *event) override;

    using GDialog::done;

signals:
    void ret(const GColor &color);

public slots:
    void red(int value);
    void green(int value);
    void blue(int value);
    // The built colour.
    void accept() override;
    // The null colour.
    void reject() override;
    // Emits ret(colour) and closes, as done(int) does.
    void done(const GColor &color);

private:
    GSlider *sliders[3] = {nullptr, nullptr, nullptr};
    GButton *okBtn = nullptr;
    GButton *cancelBtn = nullptr;
    GColor built;
    QRect sample;
};
