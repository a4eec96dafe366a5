/*
 * Builds a centred dialog with a text label above a row of one to three buttons, sizing the box
 * from the text's width and the button count and wrapping the text when the box would exceed
 * MaxWidth. Each button's click reaches buttonSlot, which answers done() with that button's code.
 * Escape answers escapeCode() instead. showMessageBox creates a box with DeleteOnClose and shows
 * it.
 */
#include "engine/widgets/messagebox.h"

#include "engine/application.h"
#include "engine/events.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/textview.h"
#include "engine/codec.h"

#include <QCoreApplication>
#include <algorithm>

QString GMessageBox::buttonText(int code)
{
    switch (code) {
    case Yes:
        return QCoreApplication::translate("GMessageBox", "yes");
    case No:
        return QCoreApplication::translate("GMessageBox", "no");
    case Ok:
        return QCoreApplication::translate("GMessageBox", "ok");
    case Cancel:
        return QCoreApplication::translate("GMessageBox", "cancel");
    default:
        return QString();
    }
}

GMessageBox::GMessageBox(const QString &text, QObject *receiver, const char *slot, int button1,
                         int button2, int button3, int flags)
    : GDialog(flags | DeleteOnClose, receiver, slot)
{
    // Stops at the first code outside 1..4, so (Yes, NoButton, Ok) makes a single Yes button.
    for (int code : {button1, button2, button3}) {
        if (!isButtonCode(code))
            break;
        codes[count++] = code;
    }

    const int n = count;
    const double textW = double(font.width(text)) * textWidth;
    // Width of the button row plus margins: n buttons of 400, n-1 gaps of 80 and 100 on each side.
    // For two buttons: 80*2 - 80 + 800 + 200 = 1080.
    const double rowW = 80.0 * n - 80 + 400.0 * n + 200;
    // The 200 leaves 100 on each side of the text, matching the label's span from x 100 to w -
    // 100.
    int w = int(std::max(rowW, textW + 200.0));
    // A text too wide for the screen (a long name the player typed) goes on
    // in further lines of a box as wide as the screen allows.
    int extra = 0;
    if (w > MaxWidth) {
        w = MaxWidth;
        const int lines =
            wrapLines(toCp1251(text), font, float(w - 200) / float(std::max(1, textWidth))).size();
        // Each line beyond the first adds textHeight. Three lines add 2 * textHeight, capped at
        // MaxExtraHeight.
        extra = std::min(std::max(lines - 1, 0) * textHeight, MaxExtraHeight);
    }
    setCentredGeometry(w, Height + extra);

    label = new GLabel(text, this);
    label->alignment = Qt::AlignCenter;
    // Word wrap is on only when the width was clamped, because a text that fits stays on one line.
    label->wordWrap = extra > 0;
    label->setGeometry(QRect(QPoint(100, 60), QPoint(w - 100, 219 + extra)));

    // Centres the row, whose width is 480n - 80. With w 1080 and n 2: (1079 - 960 + 81) / 2 = 100.
    const int rowLeft = ((w - 1) - 480 * n + 81) / 2;
    for (int i = 0; i < n; ++i) {
        // Buttons are 400 wide (x to x + 399 inclusive) and 480 apart, leaving 80 between them.
        // They sit below the label and move down by the same extra height.
        const int x = rowLeft + 480 * i;
        buttons[i] = new GButton(buttonText(codes[i]), this);
        buttons[i]->setGeometry(QRect(QPoint(x, 260 + extra), QPoint(x + 399, 459 + extra)));
        connect(buttons[i], &GButton::clicked, this, &GMessageBox::buttonSlot);
    }
}

int GMessageBox::escapeCode() const
{
    // No is searched before Cancel, so a box holding both answers No.
    for (int wanted : {No, Cancel}) {
        for (int i = 0; i < count; ++i) {
            if (codes[i] == wanted)
                return wanted;
        }
    }
    // A lone button, such as just Ok, answers its own code; several buttons with neither No nor
    // Cancel give -1.
    return count == 1 ? codes[0] : -1;
}

void GMessageBox::keyPressEvent(QKeyEvent *event)
{
    if (storedKeyCode(event->key()) == GKey::Escape) {
        // Escape is accepted even when it answers nothing (noEscape set or code -1), so GDialog
        // never sees it.
        event->accept();
        const int code = escapeCode();
        if (!noEscape && code >= 0)
            done(code);
        return;
    }
    GDialog::keyPressEvent(event);
}

void GMessageBox::buttonSlot()
{
    // A sender that is not one of the buttons answers nothing.
    for (int i = 0; i < count; ++i) {
        if (buttons[i] == sender()) {
            done(codes[i]);
            return;
        }
    }
}

GMessageBox *showMessageBox(const QString &text, QObject *receiver, const char *slot, int button1,
                            int button2, int button3)
{
    auto *box = new GMessageBox(text, receiver, slot, button1, button2, button3);
    box->showAndFocus();
    // Without an application nothing shows the box and nobody can answer it:
    // a headless program (a benchmark, a test driver, a fuzz harness) would
    // keep every box it ever raised.
    if (!gApp)
        box->deleteLater();
    return box;
}
