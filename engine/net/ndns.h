#pragma once
// Asynchronous host-name look-up. Resolving a name blocks, so every look-up
// runs on a worker thread of its own; the result comes back to the main
// thread as an event, and the asking NDns emits resultsReady(). These workers
// are the program's only threads besides the main thread.

#include <QByteArray>
#include <QEvent>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

class NDnsManager;

// One look-up, owned by the socket that asks for it.
class NDns : public QObject {
    Q_OBJECT
public:
    explicit NDns(QObject *parent = nullptr);
    ~NDns() override;

    // Starts a look-up of host; a look-up still pending for this NDns is
    // cancelled first and never reports.
    void setLabel(const QString &host);
    // Drops the pending look-up, if any: it will not report.
    void cancel();
    bool isPending() const;

    // The result is a non-zero IPv4 address.
    bool hasResult() const;
    QString address() const;
    QHostAddress hostAddress() const { return m_address; }

signals:
    void resultsReady();

private:
    friend class NDnsManager;
    QHostAddress m_address;
};

// One worker: resolves one name, then posts the result to its manager.
class NDnsThread : public QThread {
    Q_OBJECT
public:
    NDnsThread(const QByteArray &host, NDnsManager *manager);

    // Set from the main thread under the state mutex; read by the worker.
    void setCancelled();

    // Valid once the worker has finished.
    bool found() const { return m_found; }
    QHostAddress address() const { return m_address; }

protected:
    void run() override;

private:
    bool m_found = false;
    bool m_cancelled = false;
    QHostAddress m_address;
    const QByteArray m_host;
    NDnsManager *const m_manager;
};

// The event that brings a finished look-up back to the main thread.
class NDnsEvent : public QEvent {
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1100);
    explicit NDnsEvent(NDnsThread *thread) : QEvent(EventType), thread(thread) {}
    NDnsThread *const thread;
};

// The pending look-ups. At most one manager exists: it is created by the
// first look-up and goes away when the last pending look-up has reported.
class NDnsManager : public QObject {
    Q_OBJECT
public:
    // The current manager, created when there is none.
    static NDnsManager *instance();
    // The current manager or null.
    static NDnsManager *current() { return s_manager; }
    // Number of look-ups still running (cancelled ones included).
    static int pendingCount();

    // Only one resolver call runs at a time in the whole process.
    static QMutex &lookupMutex();
    // Guards every worker's cancelled flag.
    static QMutex &stateMutex();

    // Connected to the application's aboutToQuit(): keeps the event loop
    // running until every pending look-up has reported, so no worker is
    // left running when the program ends.
    static void app_aboutToQuit();

    void start(NDns *dns, const QByteArray &host);
    void cancel(NDns *dns);
    bool isPending(const NDns *dns) const;

    bool event(QEvent *e) override;

private:
    NDnsManager();
    ~NDnsManager() override;

    struct Record {
        NDns *dns;            // null once that NDns asked again, cancelled or went away
        NDnsThread *thread;
    };
    QList<Record> m_records;

    static NDnsManager *s_manager;
};
