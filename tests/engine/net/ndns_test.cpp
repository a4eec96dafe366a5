// Host-name look-ups on worker threads. Only names that never leave the
// machine are used: localhost, literal addresses, and a name with a label too
// long to be sent as a query.

#include "engine/net/ndns.h"
#include "tests/engine/net/net_test_util.h"

#include <QMutexLocker>
#include <QPointer>

#include <gtest/gtest.h>

using namespace nettest;

namespace {

// DNS labels are at most 63 octets, so this 70-character label can never be sent as a query and
// the look-up fails without leaving the machine.
const QString unknownName = QString(70, QLatin1Char('q')) + QStringLiteral(".invalid");

// Both conditions are needed: no look-up may be pending, and the manager must be gone, which
// happens once every look-up has reported.
bool allReported()
{
    return waitUntil([] { return NDnsManager::pendingCount() == 0 && !NDnsManager::current(); });
}

TEST(NDnsTest, ResolvesThroughTheWorker)
{
    struct Case {
        QString name;
        bool found;
        QString address;
    } cases[] = {
        {QStringLiteral("localhost"), true, QStringLiteral("127.0.0.1")},
        {QStringLiteral("127.0.0.1"), true, QStringLiteral("127.0.0.1")},
        {QStringLiteral("127.0.0.2"), true, QStringLiteral("127.0.0.2")},
        {QStringLiteral("0.0.0.0"), false, QString()}, // resolves, but is no peer
        {unknownName, false, QString()},
        {QString(), false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        NDns dns;
        int reports = 0;
        QObject::connect(&dns, &NDns::resultsReady, [&] { ++reports; });
        dns.setLabel(c.name);
        EXPECT_TRUE(dns.isPending());
        ASSERT_TRUE(waitUntil([&] { return reports > 0; }));
        EXPECT_EQ(dns.hasResult(), c.found);
        if (c.found) {
            EXPECT_EQ(dns.address(), c.address);
        }
        EXPECT_FALSE(dns.isPending());
        ASSERT_TRUE(allReported());
        EXPECT_EQ(reports, 1);
    }
}

TEST(NDnsTest, OnlyTheNewerOfTwoLookUpsReports)
{
    NDns dns;
    QStringList reports;
    QObject::connect(&dns, &NDns::resultsReady, [&] { reports << (dns.hasResult() ? dns.address() : "none"); });
    {
        // While the resolver is held, all three look-ups stay pending. Only the last one may
        // report, and it reports its own address.
        QMutexLocker hold(&NDnsManager::lookupMutex());
        dns.setLabel(QStringLiteral("127.0.0.3"));
        dns.setLabel(unknownName);
        dns.setLabel(QStringLiteral("127.0.0.4"));
        EXPECT_EQ(NDnsManager::pendingCount(), 3);
    }
    ASSERT_TRUE(allReported());
    EXPECT_EQ(reports, QStringList{"127.0.0.4"});
}

TEST(NDnsTest, CancelledOrDeletedLookUpsNeverReport)
{
    int reports = 0;
    NDns kept;
    QObject::connect(&kept, &NDns::resultsReady, [&] { ++reports; });
    {
        // Neither the cancelled look-up nor the deleted one may report, even after the resolver
        // has finished both.
        QMutexLocker hold(&NDnsManager::lookupMutex());
        kept.setLabel(QStringLiteral("localhost"));
        kept.cancel();
        EXPECT_FALSE(kept.isPending());
        auto *gone = new NDns;
        QObject::connect(gone, &NDns::resultsReady, [&] { ++reports; });
        gone->setLabel(QStringLiteral("localhost"));
        delete gone;
    }
    ASSERT_TRUE(allReported());
    settle(20);
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(kept.hasResult());

    // A new look-up starts a new manager.
    kept.setLabel(QStringLiteral("localhost"));
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));
    EXPECT_TRUE(kept.hasResult());
}

TEST(NDnsTest, QuitWaitsUntilEveryLookUpHasReported)
{
    NDns dns;
    bool reported = false;
    QObject::connect(&dns, &NDns::resultsReady, [&] { reported = true; });
    QMutex &resolver = NDnsManager::lookupMutex();
    // The lock is released by a timer on this thread. app_aboutToQuit therefore has to keep
    // handling events while it waits, and it returns only after the look-up has reported and the
    // manager is gone.
    resolver.lock();
    dns.setLabel(QStringLiteral("localhost"));
    // The resolver is busy for a while yet when the program is told to quit.
    QTimer::singleShot(100, [&] { resolver.unlock(); });
    NDnsManager::app_aboutToQuit();
    EXPECT_TRUE(reported);
    EXPECT_EQ(NDnsManager::current(), nullptr);
    EXPECT_TRUE(dns.hasResult());
}

} // namespace
