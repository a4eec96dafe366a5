#include "engine/pak.h"

#include "engine/codec.h"
#include "engine/console.h"
#include "engine/files.h"

#include <QFile>
#include <QMap>
#include <memory>
#include <vector>

namespace {

// Owned archives in opening order, and the name registries (owned keys).
std::vector<std::unique_ptr<PakArchive>> g_paks;
QMap<QString, PakArchive *> g_pakByPath;
QMap<QString, PakArchive *> g_pakEntries;

constexpr unsigned NameBufferSize = 256;

} // namespace

PakArchive::PakArchive(const QString &name) : fileName(name) {}

PakArchive::~PakArchive()
{
    close();
}

// minizip cannot find the directory of a zip that holds nothing but its
// end record (it never looks at offset 0), so that case is recognised here.
static bool isEmptyZip(const QString &path)
{
    QByteArray data;
    if (!readRegularFile(path, 22 + 65535, data) || data.size() < 22)
        return false;
    const auto u16 = [&data](int at) { return int(uchar(data[at])) | (int(uchar(data[at + 1])) << 8); };
    return data.startsWith(QByteArray("PK\x05\x06", 4)) && u16(8) == 0 && u16(10) == 0
        && data.size() == 22 + u16(20);
}

bool PakArchive::open()
{
    close();
    // A pipe in its place would block the open, a device read without end.
    if (!isRegularFile(fileName))
        return false;
    handle = unzOpen(QFile::encodeName(fileName).constData());
    if (!handle)
        return isEmptyZip(fileName);

    unz_global_info info;
    if (unzGetGlobalInfo(handle, &info) != UNZ_OK) {
        close();
        return false;
    }
    if (info.number_entry == 0)
        return true;

    int rc = unzGoToFirstFile(handle);
    while (rc == UNZ_OK) {
        char name[NameBufferSize];
        unz_file_info fi;
        if (unzGetCurrentFileInfo(handle, &fi, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK
            || fi.size_filename >= NameBufferSize) {
            // A name that does not fit is a failed name read.
            close();
            return false;
        }
        entries.append(fromCp1251(QByteArray(name, int(fi.size_filename))));
        rc = unzGoToNextFile(handle);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        close();
        return false;
    }
    return true;
}

bool PakArchive::openFile(const QString &name)
{
    if (!handle)
        return false;
    const QByteArray raw = toCp1251(name);
    if (unzLocateFile(handle, raw.constData(), 1) != UNZ_OK)
        return false;
    return unzOpenCurrentFile(handle) == UNZ_OK;
}

unz_file_info PakArchive::fileInfo()
{
    unz_file_info info{};
    if (handle)
        unzGetCurrentFileInfo(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    return info;
}

int PakArchive::read(void *buffer, unsigned length)
{
    if (!handle)
        return -1;
    return unzReadCurrentFile(handle, buffer, length);
}

bool PakArchive::closeFile()
{
    if (!handle)
        return false;
    return unzCloseCurrentFile(handle) == UNZ_OK;
}

void PakArchive::close()
{
    if (handle) {
        unzCloseCurrentFile(handle);
        unzClose(handle);
        handle = nullptr;
    }
    entries.clear();
}

bool PakArchive::readEntry(const QString &name, QByteArray &out)
{
    if (!openFile(name))
        return false;
    const unz_file_info info = fileInfo();
    if (qint64(info.uncompressed_size) > MaxPakEntrySize) {
        closeFile();
        return false;
    }
    QByteArray data(int(info.uncompressed_size), Qt::Uninitialized);
    const int got = info.uncompressed_size ? read(data.data(), unsigned(data.size())) : 0;
    // Read one byte more to make sure the entry really ends at its stated size.
    char extra;
    const int more = read(&extra, 1);
    const bool crcOk = closeFile();
    if (got != data.size() || more != 0 || !crcOk)
        return false;
    out = data;
    return true;
}

bool openPak(const QString &path)
{
    auto pak = std::make_unique<PakArchive>(path);
    if (!pak->open())
        return false;
    PakArchive *raw = pak.get();
    // Reopening a path replaces the earlier archive of that path.
    if (PakArchive *old = g_pakByPath.value(path)) {
        for (auto it = g_pakEntries.begin(); it != g_pakEntries.end();) {
            if (it.value() == old)
                it = g_pakEntries.erase(it);
            else
                ++it;
        }
        for (auto it = g_paks.begin(); it != g_paks.end(); ++it) {
            if (it->get() == old) {
                g_paks.erase(it);
                break;
            }
        }
    }
    g_paks.push_back(std::move(pak));
    g_pakByPath.insert(path, raw);
    for (const QString &entry : raw->entries)
        g_pakEntries.insert(entry, raw);
    return true;
}

PakArchive *findPakEntry(const QString &name)
{
    return g_pakEntries.value(name, nullptr);
}

bool gameFileExists(const QString &path)
{
    return QFile::exists(path) || findPakEntry(path);
}

void closeAllPaks()
{
    g_pakEntries.clear();
    g_pakByPath.clear();
    g_paks.clear();
}

bool readPakFile(const QString &name, QByteArray &out)
{
    PakArchive *pak = findPakEntry(name);
    return pak && pak->readEntry(name, out);
}

// A loose file that is there but cannot be taken (a pipe, a device, too
// large) is said once per load; the archive entry of the name is tried next.
static bool readLooseFile(const QString &path, QByteArray &out)
{
    FileError error = FileError::None;
    if (readRegularFile(path, MaxPakEntrySize, out, &error))
        return true;
    if (error != FileError::Missing)
        consolePrint(QStringLiteral("   %1: %2").arg(path, fileErrorText(error)));
    return false;
}

std::function<void(const GameFileRequest &)> g_gameFileWatcher;

void noteGameFileRequest(const QString &path, bool decoded)
{
    if (!g_gameFileWatcher)
        return;
    GameFileRequest request;
    request.path = path;
    request.found = gameFileExists(path);
    request.decoded = decoded;
    g_gameFileWatcher(request);
}

bool loadGameFile(const QString &path, const std::function<bool(const QByteArray &)> &decodeLoose,
                  const std::function<bool(const QByteArray &)> &decodeArchive)
{
    QByteArray data;
    bool ok = readLooseFile(path, data) && decodeLoose(data);
    if (!ok)
        ok = readPakFile(path, data) && decodeArchive(data);
    noteGameFileRequest(path, ok);
    return ok;
}

bool loadGameFile(const QString &path, const std::function<bool(const QByteArray &)> &decode)
{
    return loadGameFile(path, decode, decode);
}

bool readGameFile(const QString &path, QByteArray &out)
{
    return loadGameFile(path, [&out](const QByteArray &data) {
        out = data;
        return true;
    });
}
