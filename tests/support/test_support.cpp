/*
 * Helpers the tests share: paths inside the generated run directory, plain file reads and writes,
 * small zip archives built with minizip, and a wait that keeps the Qt event loop running. Each
 * function stands alone, keeps no state, and writes only to paths the caller gives.
 */
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <minizip/zip.h>

namespace testsupport {

QString runDir()
{
    // PELTORIN_RUN_DIR is a path fixed when the tests are compiled, so every test sees the same
    // run directory.
    return QString::fromUtf8(PELTORIN_RUN_DIR);
}

QString runFile(const QString &relative)
{
    return runDir() + QLatin1Char('/') + relative;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    QFile file(path);
    // A failed ASSERT here ends only this helper; the calling test goes on, with the failure
    // recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    zipFile zf = zipOpen(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const auto &entry : entries) {
        zip_fileinfo info{};
        // Entry names pass through toLatin1, so a character outside Latin-1 cannot reach the
        // archive under its own name.
        const QByteArray name = entry.first.toLatin1();
        // Once a step fails, `ok` skips every later zip call, but zipClose below still runs and
        // releases the handle.
        ok = ok && zipOpenNewFileInZip(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf, entry.second.constData(), unsigned(entry.second.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Checked once more after the loop, so the result reflects the final state even when the time
    // ran out.
    return done();
}

} // namespace testsupport
