/*
 * Resolves host names off the main thread, one worker per request, and returns each result through
 * a posted event. NDns::setLabel asks the process-wide manager, created on demand, to start an
 * NDnsThread and keep a record of the pair. Workers take lookupMutex for the whole resolution, so
 * only one getaddrinfo runs at a time, then post an NDnsEvent. On the main thread, the manager's
 * event() joins the worker and removes its record, letting itself go when none remain. It then
 * stores the address in the asking NDns and emits resultsReady.
 */
#include "engine/net/ndns.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

// ---------------------------------------------------------------- NDns

NDns::NDns(QObject *parent) : QObject(parent) {}

NDns::~NDns()
{
    cancel();
}

void NDns::setLabel(const QString &host)
{
    // Cancelled first, so a result of the earlier look-up can never overwrite this one.
    cancel();
    // Until the new result arrives, hasResult() is false.
    m_address = QHostAddress();
    NDnsManager::instance()->start(this, host.toUtf8());
}

void NDns::cancel()
{
    // current(), not instance(): cancelling never creates a manager.
    if (NDnsManager *manager = NDnsManager::current())
        manager->cancel(this);
}

bool NDns::isPending() const
{
    NDnsManager *manager = NDnsManager::current();
    return manager && manager->isPending(this);
}

bool NDns::hasResult() const
{
    bool ok = false;
    const quint32 ip = m_address.toIPv4Address(&ok);
    return ok && ip != 0;
}

QString NDns::address() const
{
    return m_address.toString();
}

// ---------------------------------------------------------------- NDnsThread

NDnsThread::NDnsThread(const QByteArray &host, NDnsManager *manager)
    : m_host(host), m_manager(manager)
{
}

void NDnsThread::setCancelled()
{
    QMutexLocker lock(&NDnsManager::stateMutex());
    m_cancelled = true;
}

void NDnsThread::run()
{
    // Held for the whole resolution, so look-ups run one after another. The cancelled flag is read
    // after the wait, so a look-up cancelled while queued never calls getaddrinfo.
    QMutexLocker lookup(&NDnsManager::lookupMutex());
    bool cancelled;
    {
        QMutexLocker lock(&NDnsManager::stateMutex());
        cancelled = m_cancelled;
    }
    m_found = false;
    if (!cancelled) {
        addrinfo hints;
        std::memset(&hints, 0, sizeof hints);
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *result = nullptr;
        if (getaddrinfo(m_host.constData(), nullptr, &hints, &result) == 0) {
            for (const addrinfo *a = result; a; a = a->ai_next) {
                if (a->ai_family != AF_INET || !a->ai_addr || a->ai_addrlen < sizeof(sockaddr_in))
                    continue;
                const auto *in = reinterpret_cast<const sockaddr_in *>(a->ai_addr);
                // The first IPv4 entry wins. ntohl turns the network-order address into the
                // host-order value QHostAddress takes.
                m_address = QHostAddress(quint32(ntohl(in->sin_addr.s_addr)));
                m_found = true;
                break;
            }
            freeaddrinfo(result);
        }
    }
    // Posted in every case, cancelled or not found too, so the manager can always join the thread
    // and drop its record.
    QCoreApplication::postEvent(m_manager, new NDnsEvent(this));
}

// ---------------------------------------------------------------- NDnsManager

NDnsManager *NDnsManager::s_manager = nullptr;

QMutex &NDnsManager::lookupMutex()
{
    static QMutex mutex;
    return mutex;
}

QMutex &NDnsManager::stateMutex()
{
    static QMutex mutex;
    return mutex;
}

NDnsManager *NDnsManager::instance()
{
    if (!s_manager)
        s_manager = new NDnsManager;
    return s_manager;
}

int NDnsManager::pendingCount()
{
    return s_manager ? s_manager->m_records.size() : 0;
}

NDnsManager::NDnsManager() : QObject(QCoreApplication::instance())
{
    // Connected once per process: the wait is a static function, so it does
    // not depend on which manager exists at quit.
    static bool quitHooked = false;
    if (!quitHooked && QCoreApplication::instance()) {
        quitHooked = true;
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                QCoreApplication::instance(), &NDnsManager::app_aboutToQuit);
    }
}

NDnsManager::~NDnsManager()
{
    // Only reached with records left when the application goes away first:
    // the workers must end before their objects do.
    for (const Record &r : qAsConst(m_records)) {
        // Each worker is flagged, joined and deleted before the manager goes.
        r.thread->setCancelled();
        r.thread->wait();
        delete r.thread;
    }
    m_records.clear();
    if (s_manager == this)
        s_manager = nullptr;
}

void NDnsManager::app_aboutToQuit()
{
    // WaitForMoreEvents blocks until the next event arrives. The loop ends once the last record's
    // event has cleared s_manager, or at once when there is no manager.
    while (s_manager)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void NDnsManager::start(NDns *dns, const QByteArray &host)
{
    auto *thread = new NDnsThread(host, this);
    // Appended before the worker starts, so its result event always finds the record.
    m_records.append(Record{dns, thread});
    thread->start();
}

void NDnsManager::cancel(NDns *dns)
{
    if (!dns)
        return;
    for (Record &r : m_records) {
        // The record and its thread stay until the worker reports, so pendingCount still counts
        // them.
        if (r.dns == dns) {
            r.thread->setCancelled();
            r.dns = nullptr;
        }
    }
}

bool NDnsManager::isPending(const NDns *dns) const
{
    for (const Record &r : m_records)
        if (dns && r.dns == dns)
            return true;
    return false;
}

bool NDnsManager::event(QEvent *e)
{
    if (e->type() != NDnsEvent::EventType)
        return QObject::event(e);
    NDnsThread *thread = static_cast<NDnsEvent *>(e)->thread;
    int index = -1;
    for (int i = 0; i < m_records.size(); ++i) {
        if (m_records[i].thread == thread) {
            index = i;
            break;
        }
    }
    // An event whose thread has no record is consumed without effect.
    if (index < 0)
        return true;

    // The worker posts just before it returns.
    thread->wait();
    // Copy what is needed before the record and its thread go away.
    NDns *const dns = m_records[index].dns;
    // A null address when nothing was found, so hasResult() is false.
    const QHostAddress address = thread->found() ? thread->address() : QHostAddress();
    m_records.removeAt(index);
    delete thread;
    if (m_records.isEmpty()) {
        // Nothing pending: the next look-up starts a new manager. This one is
        // still inside its own event handler, so it goes later.
        s_manager = nullptr;
        deleteLater();
    }

    // A cancelled look-up reports nothing. The signal comes after the bookkeeping, so a
    // resultsReady handler that starts a new look-up gets a fresh manager if this one is going
    // away.
    if (dns) {
        dns->m_address = address;
        emit dns->resultsReady();
    }
    return true;
}
