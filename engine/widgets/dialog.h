#pragma once
// GDialog: the base of the game's dialog windows. A framed, modal,
// stay-on-top window over a translucent black fill; Return accepts (answer
// 0), Escape rejects (answer 1), and the answer goes out through ret(int).

#include "engine/widgets/frame.h"

class GDialog : public GFrame {
    Q_OBJECT
public:
    static constexpr int DialogFlags = Modal | StayOnTop;
    static constexpr int Accepted = 0;
    static constexpr int Rejected = 1;

    // Always a window. With both receiver and slot (a SLOT() signature),
    // ret(int) is connected to them.
    explicit GDialog(int flags = 0, QObject *receiver = nullptr, const char *slot = nullptr);

    // show() then setFocus().
    void showAndFocus();
    // reject() unless hidden.
    void rejectIfVisible();
    // Puts a dialog of that size at the centre of the drawing space:
    // (2000 - width / 2, 1500 - height / 2).
    void setCentredGeometry(int width, int height);

    // Escape rejects unless noEscape; Return and Enter accept; every key
    // stops here.
    void keyPressEvent(QKeyEvent *event) override;

    // When set, done() keeps the answer in result instead of emitting it.
    bool inLoop = false;
    // Escape does nothing.
    bool noEscape = false;
    int result = 0;

signals:
    void ret(int code);

public slots:
    virtual void accept();
    virtual void reject();
    // Delivers the answer (or stores it), then closes; a DeleteOnClose
    // dialog goes only after its answer was delivered.
    virtual void done(int code);
};
