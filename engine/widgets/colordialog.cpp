/*
 * A colour picker built from three 0 to 255 sliders, each connected to a slot that writes one
 * channel of built. Ok and Cancel lead through accept and reject to done(GColor), which emits ret
 * and then closes the dialog. paintEvent fills the sample rectangle with built at full alpha and
 * frames it. getColor makes a self-deleting dialog and connects ret to the caller's slot.
 */
#include "engine/widgets/colordialog.h"

#include "engine/painter.h"
#include "engine/widgets/button.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/slider.h"

#include <QPointer>
#include <cmath>

namespace {
int toLevel(float component)
{
    // The component is clamped to 0 to 1, then rounded to a level. Example: 0.5 gives 127.5, which
    // rounds to 128; 1.2 gives 255 and -0.1 gives 0.
    const float c = component < 0.0f ? 0.0f : (component > 1.0f ? 1.0f : component);
    return int(std::lround(c * 255.0f));
}
} // namespace

GColorDialog::GColorDialog(const GColor &initial, int flags) : GDialog(flags)
{
    setCentredGeometry(Width, Height);
    // The alpha is kept from initial; no slider changes it.
    built = GColor(initial.r, initial.g, initial.b, initial.a);
    sample = QRect(1400, 100, 300, 550);

    const float levels[3] = {initial.r, initial.g, initial.b};
    void (GColorDialog::*const setters[3])(int) = {&GColorDialog::red, &GColorDialog::green,
                                                   &GColorDialog::blue};
    for (int i = 0; i < 3; ++i) {
        sliders[i] = new GSlider(this);
        sliders[i]->setGeometry(200, 100 + 200 * i, 1100, 150);
        sliders[i]->setRange(0, 255);
        sliders[i]->setValue(toLevel(levels[i]));
        connect(sliders[i], &GSlider::valueChanged, this, setters[i]);
    }
    // Two buttons 400 wide, 480 apart, centred as in a message box.
    const int rowLeft = ((Width - 1) - 480 * 2 + 81) / 2;
    okBtn = new GButton(GMessageBox::buttonText(GMessageBox::Ok), this);
    okBtn->setGeometry(rowLeft, 800, 400, 200);
    cancelBtn = new GButton(GMessageBox::buttonText(GMessageBox::Cancel), this);
    cancelBtn->setGeometry(rowLeft + 480, 800, 400, 200);
    connect(okBtn, &GButton::clicked, this, &GColorDialog::accept);
    connect(cancelBtn, &GButton::clicked, this, &GColorDialog::reject);
}

GColorDialog *GColorDialog::getColor(const GColor &color, QObject *receiver, const char *slot)
{
    auto *dialog = new GColorDialog(color, DeleteOnClose);
    if (receiver && slot)
        connect(dialog, SIGNAL(ret(GColor)), receiver, slot);
    dialog->showAndFocus();
    return dialog;
}

GSlider *GColorDialog::slider(int component) const
{
    return component >= 0 && component < 3 ? sliders[component] : nullptr;
}

void GColorDialog::red(int value)
{
    // Example: level 128 stores 128 / 255, about 0.502.
    built.r = float(value) / 255.0f;
}

void GColorDialog::green(int value)
{
    built.g = float(value) / 255.0f;
}

void GColorDialog::blue(int value)
{
    built.b = float(value) / 255.0f;
}

void GColorDialog::accept()
{
    done(built);
}

void GColorDialog::reject()
{
    done(GColor());
}

void GColorDialog::done(const GColor &answer)
{
    QPointer<GColorDialog> self(this);
    const bool deleteOnClose = testFlag(DeleteOnClose);
    // DeleteOnClose is off while ret is emitted, so a receiver that closes the dialog only hides
    // it. The flag is restored before done's own close(). The QPointer covers a receiver that
    // deletes the dialog outright.
    setFlag(DeleteOnClose, false);
    emit ret(answer);
    if (!self)
        return;
    setFlag(DeleteOnClose, deleteOnClose);
    close();
}

void GColorDialog::paintEvent(QPaintEvent *event)
{
    GDialog::paintEvent(event);
    GPainter p;
    // The sample ignores built's alpha and always fills opaquely.
    p.setBlendMode(0);
    p.setColor(built.r, built.g, built.b, 1.0f);
    p.fillRect(sample);
    p.setColor(currentFrameColor());
    // The frame sits 40 outside the sample on every side, with an 80-wide border.
    drawFrame(sample.x() - 40, sample.y() - 40, sample.width() + 80, sample.height() + 80, 80);
}
