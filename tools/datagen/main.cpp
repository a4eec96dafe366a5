// peltorin-datagen <data-dir> <run-dir>: makes every asset listed in the data
// folder's manifests and packs them into "<run-dir>/<archive>.pak". The output
// is the same byte for byte on every run.
#include "tools/datagen/asset.h"
#include "tools/datagen/pakwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace datagen;

namespace {

// The outcome of one asset: its files, or an error message when make() threw.
struct Result {
    QList<OutputFile> files;
    QString error;
};

// Catches any std::exception, so one failing asset leaves its files empty and never stops the
// others.
void makeOne(const Asset &asset, Result &result)
{
    try {
        result.files = asset.make();
    } catch (const std::exception &e) {
        result.error = asset.origin + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
}

// Workers take the thread-safe assets while the GUI thread makes the rest.
std::vector<Result> makeAll(const AssetList &assets)
{
    // One preallocated slot per asset. Each index is written by exactly one thread, so the vector
    // needs no lock.
    std::vector<Result> results(size_t(assets.size()));
    // A shared cursor. The post-increment hands every index to exactly one worker; workers skip
    // mainThread assets, which the GUI thread makes.
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int i = next++; i < assets.size(); i = next++)
            if (!assets[i].mainThread)
                makeOne(assets[i], results[size_t(i)]);
    };
    // hardware_concurrency may return 0, so the count is clamped to between 1 and 8.
    const unsigned count = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < count; ++t)
        threads.emplace_back(worker);
    // Runs while the workers are busy. Results must not be read until every thread has joined
    // below.
    for (int i = 0; i < assets.size(); ++i)
        if (assets[i].mainThread)
            makeOne(assets[i], results[size_t(i)]);
    for (auto &t : threads)
        t.join();
    return results;
}

int run(const QString &dataDir, const QString &runDir)
{
    QElapsedTimer timer;
    timer.start();
    if (!QDir(dataDir).exists())
        throw Error(QStringLiteral("no data folder ") + dataDir);
    if (!QDir().mkpath(runDir))
        throw Error(QStringLiteral("cannot create ") + runDir);

    AssetList assets;
    // QMap iterates in key order, so assets, and with them any error lists, come in the same order
    // on each run.
    for (auto it = families().constBegin(); it != families().constEnd(); ++it)
        it.value()(dataDir, assets);
    const std::vector<Result> results = makeAll(assets);

    // Archive name -> entry name -> bytes (ordered, so the archives are stable).
    std::map<QString, std::map<QString, QByteArray>> archives;
    QStringList errors;
    QList<QPair<QString, QString>> needs;   // (asking entry, needed entry)
    for (int i = 0; i < assets.size(); ++i) {
        const Result &result = results[size_t(i)];
        if (!result.error.isEmpty()) {
            errors << result.error;
            continue;
        }
        auto &entries = archives[assets[i].archive];
        for (const OutputFile &file : result.files) {
            // Absolute, "..", invalid and repeated entry names are recorded as errors. The entry
            // is still stored, but run then throws before anything is written.
            if (entries.count(file.path) || file.path.startsWith(QLatin1Char('/')) || file.path.contains(QLatin1String(".."))
                || !isEntryName(file.path))
                errors << assets[i].origin + QStringLiteral(": bad or repeated entry ") + file.path;
            entries[file.path] = file.bytes;
            for (const QString &need : file.needs)
                needs << qMakePair(file.path, need);
        }
    }
    // Checked only after every asset is collected, so a need may refer to an entry made later or
    // placed in any archive.
    for (const auto &need : needs) {
        bool found = false;
        for (const auto &archive : archives)
            found = found || archive.second.count(need.second);
        if (!found)
            errors << need.first + QStringLiteral(" refers to ") + need.second + QStringLiteral(", which nothing makes");
    }
    // All errors are reported together, and no archive is written if there is even one.
    if (!errors.isEmpty())
        throw Error(errors.join(QLatin1Char('\n')));

    for (const auto &archive : archives) {
        const QString path = runDir + QLatin1Char('/') + archive.first + QStringLiteral(".pak");
        writePak(path, archive.second);
        qint64 bytes = 0;
        for (const auto &entry : archive.second)
            bytes += entry.second.size();
        // The size is the sum of the raw entry bytes, divided down to whole KiB, not the size of
        // the .pak file.
        std::printf("peltorin-datagen: %s: %d files, %lld KiB\n", qPrintable(path), int(archive.second.size()),
                    bytes / 1024);
    }
    std::printf("peltorin-datagen: %d assets in %lld ms\n", int(assets.size()), timer.elapsed());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults to offscreen so that QGuiApplication can start without a display. This must happen
    // before the application is constructed, and a platform that is already set is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Returns 2 for a usage error and 1 for a failed run.
    if (argc != 3) {
        std::fprintf(stderr, "usage: peltorin-datagen <data-dir> <run-dir>\n");
        return 2;
    }
    try {
        return run(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "peltorin-datagen: %s\n", e.what());
        return 1;
    }
}
