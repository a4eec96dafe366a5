/*
 * Wraps one GSocket opened as slot 0, re-emits its signals as the client's own, and publishes the
 * newest client in g_netClient.
 */
#include "engine/net/gclient.h"

GClient *g_netClient = nullptr;

GClient::GClient(QObject *parent) : QObject(parent), m_socket(new GSocket(0, this))
{
    connect(m_socket, &GSocket::connected, this, &GClient::connected);
    connect(m_socket, &GSocket::hostFound, this, &GClient::hostFound);
    connect(m_socket, &GSocket::connectionClosed, this, &GClient::lostConnection);
    connect(m_socket, &GSocket::error, this, &GClient::error);
    connect(m_socket, &GSocket::read, this, &GClient::read);
    g_netClient = this;
}

GClient::~GClient()
{
    // A later client overwrites the global, so only the one still registered clears it.
    if (g_netClient == this)
        g_netClient = nullptr;
}

void GClient::connectToHost(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
    // Any old connection is reset before the new lookup starts.
    close();
    m_socket->connectToHost(host, port);
}

void GClient::close()
{
    m_socket->reset();
}

bool GClient::send(int id, const char *data, int length)
{
    return m_socket->send(id, data, length);
}
