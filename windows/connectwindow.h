#pragma once
// The dialog that joins a game on another machine: the player's name, the
// host, and a status line that follows the attempt (and shows hints while
// the mouse is over a control). Once the server accepts, the dialog closes
// and the lobby appears. Cancelling, by the button or Escape, ends the
// attempt.

#include "engine/widgets/dialog.h"

#include <QString>

class GButton;
class GLabel;
class GLineEdit;

// The host last connected to (the console command "host" reads and sets it,
// and "config.cfg" keeps it).
extern QString g_lastHost;

class ConnectWindow : public GDialog {
    Q_OBJECT
public:
    ConnectWindow();

    GLineEdit *nameEdit() const { return m_name; }
    GLineEdit *hostEdit() const { return m_host; }
    GButton *connectButton() const { return m_connect; }
    GButton *cancelButton() const { return m_cancel; }
    QString statusText() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void open();
    void connectSlot();
    void cancelSlot();
    // Escape: the attempt ends as with "cancel".
    void reject() override;
    void hostFoundSlot();
    void hostNotFoundSlot();
    void connectionRefusedSlot();
    void initializeSlot();
    void lostConnectionSlot();

private:
    void setStatus(const QString &text);

    GLineEdit *m_name;
    GLineEdit *m_host;
    GLabel *m_status;
    GButton *m_connect;
    GButton *m_cancel;
    QString m_kept;
};
