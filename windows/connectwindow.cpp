/*
 * Runs the join dialog. Both edits and the connect button lead to connectSlot, which checks the
 * fields, stores the name in g_clientNet and starts the connection. The Client's signals then
 * replace the status step by step, until "connected" accepts the dialog. The status line has two
 * layers: setStatus writes the lasting text into m_kept and the label, while the event filter lays
 * a hint over it when the mouse enters a watched control and puts m_kept back when it leaves.
 * Cancel and Escape both go through cancelSlot, which stops the network before the dialog is
 * rejected.
 */
#include "windows/connectwindow.h"

#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/messagebox.h"
#include "game/client.h"
#include "game/clientnet.h"

#include <QEvent>

QString g_lastHost;

ConnectWindow::ConnectWindow()
{
    setGeometry(1250, 990, 1500, 1020);

    auto *title = new GLabel(tr("connect to game"), this);
    title->setGeometry(0, 70, width(), 150);
    title->alignment = Qt::AlignCenter;

    auto *nameCaption = new GLabel(tr("enter as"), this);
    nameCaption->setGeometry(100, 220, 400, 160);
    m_name = new GLineEdit(this);
    m_name->setGeometry(500, 220, 900, 160);
    m_name->frameOn = true;
    m_name->border = 60;
    m_name->setMaxLength(ClientNet::MaxNameLength);
    m_name->fillColor = GColor(0.0f, 0.0f, 0.0f, 0.8f); // what lies behind must not show through
    connect(m_name, &GLineEdit::returnPressed, this, &ConnectWindow::connectSlot);

    auto *hostCaption = new GLabel(tr("host"), this);
    hostCaption->setGeometry(100, 400, 400, 160);
    m_host = new GLineEdit(this);
    m_host->setGeometry(500, 400, 900, 160);
    m_host->frameOn = true;
    m_host->border = 60;
    m_host->fillColor = m_name->fillColor;
    connect(m_host, &GLineEdit::returnPressed, this, &ConnectWindow::connectSlot);

    m_status = new GLabel(QString(), this);
    m_status->setGeometry(0, 580, width(), 160);
    m_status->alignment = Qt::AlignCenter;

    m_connect = new GButton(tr("connect"), this);
    m_connect->setGeometry(100, 760, 750, 160);
    connect(m_connect, &GButton::clicked, this, &ConnectWindow::connectSlot);
    m_cancel = new GButton(tr("cancel"), this);
    m_cancel->setGeometry(900, 760, 500, 160);
    connect(m_cancel, &GButton::clicked, this, &ConnectWindow::cancelSlot);

    // Only connect, host and cancel get hover hints; the name edit has none.
    for (GWidget *w : {static_cast<GWidget *>(m_connect), static_cast<GWidget *>(m_host),
                       static_cast<GWidget *>(m_cancel)})
        w->installEventFilter(this);

    // Without a client no progress signal reaches the dialog, so it neither reports progress nor
    // closes itself on success.
    if (g_client) {
        connect(g_client, &Client::hostFound, this, &ConnectWindow::hostFoundSlot);
        connect(g_client, &Client::hostNotFound, this, &ConnectWindow::hostNotFoundSlot);
        connect(g_client, &Client::connectionRefused, this, &ConnectWindow::connectionRefusedSlot);
        connect(g_client, &Client::initialize, this, &ConnectWindow::initializeSlot);
        connect(g_client, &Client::connected, this, &ConnectWindow::accept);
        connect(g_client, &Client::lostConnection, this, &ConnectWindow::lostConnectionSlot);
    }
}

QString ConnectWindow::statusText() const
{
    return m_status->text();
}

void ConnectWindow::setStatus(const QString &text)
{
    // m_kept is what a Leave event restores. Writing only the label would let the next hover erase
    // the status.
    m_kept = text;
    m_status->setText(text);
}

bool ConnectWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        if (watched == m_connect)
            m_status->setText(tr("connect to game"));
        else if (watched == m_host)
            m_status->setText(tr("host address"));
        else if (watched == m_cancel)
            m_status->setText(tr("cancel connecting"));
    } else if (event->type() == QEvent::Leave) {
        // Leaving a control brings back the last text given to setStatus, not the hint and not an
        // empty line.
        m_status->setText(m_kept);
    }
    // The base filter's answer is returned, so the hints never swallow the enter and leave events.
    return GDialog::eventFilter(watched, event);
}

void ConnectWindow::open()
{
    // Clears any status left over from an earlier attempt before the dialog shows.
    setStatus(QString());
    showAndFocus();
    // The fields are filled after the dialog is shown. The name comes from g_clientNet, or is
    // empty without it, and the focus goes to the host.
    m_name->setText(g_clientNet ? g_clientNet->playerName : QString());
    m_host->setText(g_lastHost);
    m_host->setFocus();
}

void ConnectWindow::connectSlot()
{
    const QString host = m_host->text().trimmed();
    const QString name = m_name->text().trimmed();
    // g_lastHost is stored before the checks, so a host typed alongside an empty name is still
    // offered the next time the dialog opens.
    g_lastHost = host;
    if (name.isEmpty()) {
        showMessageBox(tr("enter your name"), nullptr, nullptr, GMessageBox::Ok);
        return;
    }
    if (host.isEmpty()) {
        showMessageBox(tr("enter host name"), nullptr, nullptr, GMessageBox::Ok);
        return;
    }
    // Without a network object both fields are still checked, but no attempt starts and the status
    // stays as it was.
    if (!g_clientNet)
        return;
    g_clientNet->playerName = name;
    // The status is written before connectToHost, so a client signal raised during or after the
    // call overwrites it rather than being overwritten.
    setStatus(tr("connecting to ") + host + QStringLiteral("..."));
    g_clientNet->connectToHost(host);
}

void ConnectWindow::cancelSlot()
{
    setStatus(QString());
    if (g_client)
        g_client->stopNetwork();
    // The base GDialog::reject is named here because ConnectWindow::reject calls cancelSlot, and
    // calling it from here would loop.
    GDialog::reject();
}

void ConnectWindow::reject()
{
    // Escape thus also stops the network instead of only hiding the dialog.
    cancelSlot();
}

void ConnectWindow::hostFoundSlot()
{
    setStatus(tr("host found"));
}

void ConnectWindow::hostNotFoundSlot()
{
    setStatus(tr("host not found"));
}

void ConnectWindow::connectionRefusedSlot()
{
    setStatus(tr("game not found"));
}

void ConnectWindow::initializeSlot()
{
    setStatus(tr("initializing"));
}

void ConnectWindow::lostConnectionSlot()
{
    setStatus(tr("lost connection"));
}
