/*
 * Dialog behaviour on top of GFrame: the constructor turns the frame on, sets the fill and wires
 * ret(int) to the caller's slot, and Return and Escape lead through accept() or reject() to
 * done(), which hands the answer out and then closes the window.
 */
#include "engine/widgets/dialog.h"

#include "engine/events.h"

#include <QPointer>

GDialog::GDialog(int flags, QObject *receiver, const char *slot) : GFrame(nullptr, flags | DialogFlags)
{
    frameOn = true;
    // Nearly opaque: a dialog lies over menus, lists and the game, whose
    // text would otherwise show through and mix with its own.
    fillColor = GColor(0.0f, 0.0f, 0.0f, 0.9f);
    if (receiver && slot)
        connect(this, SIGNAL(ret(int)), receiver, slot);
}

void GDialog::showAndFocus()
{
    show();
    setFocus();
}

void GDialog::rejectIfVisible()
{
    if (!isHidden())
        reject();
}

void GDialog::setCentredGeometry(int w, int h)
{
    setGeometry(2000 - w / 2, 1500 - h / 2, w, h);
}

void GDialog::accept()
{
    done(Accepted);
}

void GDialog::reject()
{
    done(Rejected);
}

void GDialog::done(int code)
{
    // A slot on ret() may delete the dialog; the guard then turns null, and done() stops without
    // touching any member.
    QPointer<GDialog> self(this);
    const bool deleteOnClose = testFlag(DeleteOnClose);
    // The flag is held off while the answer goes out and is restored just before close(), so
    // close() is where it takes effect.
    setFlag(DeleteOnClose, false);
    result = code;
    if (!inLoop)
        emit ret(code);
    if (!self)
        return;
    setFlag(DeleteOnClose, deleteOnClose);
    close();
}

void GDialog::keyPressEvent(QKeyEvent *event)
{
    const int key = storedKeyCode(event->key());
    if (key == GKey::Escape) {
        event->accept();
        if (!noEscape)
            reject();
        return;
    }
    if (key == GKey::Return || key == GKey::Enter) {
        event->accept();
        accept();
        return;
    }
    GFrame::keyPressEvent(event);
}
