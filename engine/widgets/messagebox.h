#pragma once
// GMessageBox and showMessageBox: a centred question with up to three
// buttons, answering the code of the pressed one.

#include "engine/widgets/dialog.h"

#include <QString>

class GButton;
class GLabel;

class GMessageBox : public GDialog {
    Q_OBJECT
public:
    enum Code { NoButton = 0, Yes = 1, No = 2, Ok = 3, Cancel = 4 };
    static constexpr int Height = 520;
    // The widest box: a longer text wraps in lines, the box growing by at
    // most MaxExtraHeight.
    static constexpr int MaxWidth = 3800;
    static constexpr int MaxExtraHeight = 2400;

    // The codes up to the first one outside 1..4 make the buttons (at most
    // three). ret(int) goes to receiver's slot when both are given.
    GMessageBox(const QString &text, QObject *receiver, const char *slot, int button1,
                int button2 = NoButton, int button3 = NoButton, int flags = 0);

    // The translated text of a code; empty outside 1..4.
    static QString buttonText(int code);
    static bool isButtonCode(int code) { return code >= Yes && code <= Cancel; }

    int buttonCount() const { return count; }
    int buttonCode(int i) const { return i >= 0 && i < count ? codes[i] : NoButton; }
    GButton *button(int i) const { return i >= 0 && i < count ? buttons[i] : nullptr; }
    GLabel *textLabel() const { return label; }
    // What Escape answers: "no" when there is such a button, else "cancel",
    // else the code of the only button; -1 (nothing) when none of these
    // fits, so Escape never picks a positive answer among several.
    int escapeCode() const;

    // Escape answers escapeCode() instead of rejecting; Return still accepts.
    void keyPressEvent(QKeyEvent *event) override;

public slots:
    // The answer of the button that sent the click.
    void buttonSlot();

private:
    int codes[3] = {NoButton, NoButton, NoButton};
    GButton *buttons[3] = {nullptr, nullptr, nullptr};
    int count = 0;
    GLabel *label = nullptr;
};

// Creates a message box, shows and focuses it; it deletes itself once its
// answer was delivered, or, when no application exists to show it, from the
// event loop.
GMessageBox *showMessageBox(const QString &text, QObject *receiver, const char *slot, int button1,
                            int button2 = GMessageBox::NoButton, int button3 = GMessageBox::NoButton);
