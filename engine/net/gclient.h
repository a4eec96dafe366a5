#pragma once
// The connecting side: one GSocket (slot number 0) to a server.

#include "engine/net/gsocket.h"

#include <QObject>
#include <QString>

class GClient : public QObject {
    Q_OBJECT
public:
    explicit GClient(QObject *parent = nullptr);
    ~GClient() override;

    // Closes any connection, then looks up host and connects.
    void connectToHost(const QString &host, quint16 port = DefaultGamePort);
    // Closes at once; lostConnection() does not follow.
    void close();
    bool send(int id, const char *data, int length);

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    int state() const { return m_socket->state(); }
    QString peerAddress() const { return m_socket->peerAddress(); }
    GSocket *socket() const { return m_socket; }

signals:
    void connected();
    void hostFound();
    void lostConnection();
    void error(int code);
    void read(int id, char *data, int length);

private:
    GSocket *m_socket;
    QString m_host;
    quint16 m_port = DefaultGamePort;
};

// The client of this process, set by its constructor.
extern GClient *g_netClient;
