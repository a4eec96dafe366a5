/*
 * Push buttons and check boxes on top of the frame widget. A press sets pressed, and moves while
 * the button holds the mouse grab keep pressed true only while the pointer is inside. A release
 * inside a button whose ancestors are all visible flips isOn for a toggle button, then calls
 * click, which plays the sound and emits clicked. paintEvent chooses frameColor from isOn and
 * pressed before the frame paints. GToggleButton follows the same path and emits toggled after
 * clicked.
 */
#include "engine/widgets/button.h"

#include "engine/codec.h"
#include "engine/painter.h"
#include "engine/widgets/resources.h"

#include <QPointer>

GButton::GButton(const QString &text, GWidget *parent, int flags) : GButton(parent, flags)
{
    setText(text);
}

GButton::GButton(const GTexture &picture, GWidget *parent, int flags) : GButton(parent, flags)
{
    backgroundTexture = picture;
}

// The text and picture constructors both delegate here, so every GButton starts with frameOn set.
GButton::GButton(GWidget *parent, int flags) : GFrame(parent, flags | 1)
{
    frameOn = true;
}

void GButton::setText(const QString &text)
{
    buttonText = text;
    // The encoded bytes are what paintEvent draws, so the conversion happens once per text change
    // rather than on every frame.
    bytes = toCp1251(text);
}

void GButton::setInsets(int left, int top, int right, int bottom)
{
    insetLeft = left;
    insetTop = top;
    insetRight = right;
    insetBottom = bottom;
}

void GButton::setToggleButton(bool on)
{
    isToggle = on;
}

void GButton::click(bool withSound)
{
    if (withSound)
        playWidgetSound(buttonClickSound(), effectsVolume() * 0.5f);
    emit clicked();
}

void GButton::setEnabled(bool on)
{
    GFrame::setEnabled(on);
    // Clearing pressed here means a button disabled while held is not drawn as pressed and does
    // not click on the later release.
    if (!on)
        pressed = false;
}

void GButton::paintEvent(QPaintEvent *event)
{
    GPainter p;
    if (!backgroundTexture.isNull()) {
        // The face is drawn at full brightness only while the pointer is over the button or one of
        // its children; otherwise it is dimmed to 0.8.
        const float shade = underMouse() ? 1.0f : 0.8f;
        p.setColor(shade, shade, shade, 1.0f);
        p.drawTexture(insetLeft, insetTop, width() - insetLeft - insetRight,
                      height() - insetTop - insetBottom, backgroundTexture);
    }
    // frameColor must be set before GFrame::paintEvent, which draws the frame. With NoMouse set, a
    // press does not turn the frame green; isOn still does.
    if (isOn || (pressed && !testFlag(NoMouse)))
        frameColor = GColor(0.2f, 1.0f, 0.2f, 1.0f);
    else
        frameColor = GColor();
    GFrame::paintEvent(event);
    if (!bytes.isEmpty()) {
        p.setColor(currentFrameColor());
        p.drawText(rect(), bytes, Qt::AlignCenter);
    }
}

void GButton::resizeEvent(QResizeEvent *)
{
    // Example: height 220 gives 220 x 0.45454545 = 99.9999, which int() truncates to a border of
    // 99.
    if (autoBorder)
        border = int(height() * 0.45454545);
}

void GButton::mousePressEvent(GMouseEvent *)
{
    pressed = true;
}

void GButton::mouseMoveEvent(GMouseEvent *event)
{
    // Only while the grab is held, so a move after a release elsewhere cannot set pressed again.
    if (isMouseGrabber())
        pressed = rect().contains(event->pos());
}

void GButton::mouseReleaseEvent(GMouseEvent *event)
{
    // A release outside the button does nothing (the grab brought it here).
    const bool wasPressed = pressed && rect().contains(event->pos());
    pressed = false;
    if (!wasPressed)
        return;
    // Nor does one after the button went out of sight while held (its dialog
    // closed by a key, say): the dialog has given its answer already.
    for (const GWidget *w = this; w; w = w->parentWidget()) {
        if (w->isHidden())
            return;
    }
    // isOn flips before click, so clicked and toggled handlers already see the new state.
    if (isToggle)
        isOn = !isOn;
    click();
}

void GButton::enterEvent(QEvent *)
{
    if (!testFlag(NoMouse))
        playWidgetSound(buttonEnterSound(), effectsVolume());
}

GToggleButton::GToggleButton(const QString &text, GWidget *parent, int flags)
    : GToggleButton(parent, flags)
{
    setText(text);
}

GToggleButton::GToggleButton(GWidget *parent, int flags) : GButton(parent, flags)
{
    frameOn = false;
    isToggle = true;
}

void GToggleButton::click(bool withSound)
{
    // A clicked handler may delete the button, so toggled is emitted only if the button still
    // exists.
    QPointer<GToggleButton> self(this);
    GButton::click(withSound);
    if (self)
        emit toggled(isOn);
}

void GToggleButton::paintEvent(QPaintEvent *)
{
    GPainter p;
    const GColor c = currentFrameColor();
    p.setColor(c);
    const QByteArray text = textBytes();
    if (!text.isEmpty())
        p.drawText(rect(), text, Qt::AlignLeft | Qt::AlignVCenter);
    // The 119-wide box starts 60 left of centre. Example: width 1000 gives x = 440, so the box
    // spans 440 to 558 around the middle.
    const int x = width() / 2 - 60;
    const int y = height() / 2 - 60;
    p.setColor(c);
    drawFrame(x, y, BoxSize, BoxSize, BoxBorder);
    if (isOn)
        p.drawTexture(x + BoxBorder / 2, y + BoxBorder / 2, BoxSize - BoxBorder,
                      BoxSize - BoxBorder, tickTexture());
}
