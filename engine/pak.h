#pragma once
// Read-only access to the ".pak" archives (zip files) and the one loader every
// file reader uses: the loose file under the working folder first, then the
// entry of the same path in the archive opened last that holds it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include <minizip/unzip.h>

class PakArchive {
public:
    explicit PakArchive(const QString &fileName);
    ~PakArchive();
    PakArchive(const PakArchive &) = delete;
    PakArchive &operator=(const PakArchive &) = delete;

    // Opens the archive and lists its entries; false (and closed) on failure.
    bool open();
    bool openFile(const QString &name);
    unz_file_info fileInfo();
    int read(void *buffer, unsigned length);
    // Closes the open entry; false when its CRC does not match.
    bool closeFile();
    void close();

    // Reads one whole entry, checking its size against the cap, the bytes
    // read against the size and the CRC at the end.
    bool readEntry(const QString &name, QByteArray &out);

    QString fileName;
    unzFile handle = nullptr;
    QStringList entries;
};

// Largest entry a loader will take into memory.
constexpr qint64 MaxPakEntrySize = 256ll * 1024 * 1024;

// Opens and registers an archive; entries of archives opened later replace
// those of earlier ones. False, with nothing registered, on failure.
bool openPak(const QString &path);
// The archive that supplies name (looked up with case), or null.
PakArchive *findPakEntry(const QString &name);
// Whether the game can load path: a loose file of that name, or an entry.
bool gameFileExists(const QString &path);
// Closes and forgets every archive.
void closeAllPaks();

// Reads the entry name from whichever archive supplies it.
bool readPakFile(const QString &name, QByteArray &out);

// The shared loader: decode() is first given the loose file's bytes; when the
// file is missing or decode() refuses it, the archive entry's bytes are tried.
bool loadGameFile(const QString &path, const std::function<bool(const QByteArray &)> &decode);
// The same with a decoder of its own for archive data.
bool loadGameFile(const QString &path, const std::function<bool(const QByteArray &)> &decodeLoose,
                  const std::function<bool(const QByteArray &)> &decodeArchive);

// One request of a loader: the path asked for, whether a loose file or an
// archive entry of exactly that name exists, and whether the loader took it.
struct GameFileRequest {
    QString path;
    bool found = false;
    bool decoded = false;
};
// Watches every request of the loaders (the data checks record with it); the
// loaders report through noteGameFileRequest. Empty by default.
extern std::function<void(const GameFileRequest &)> g_gameFileWatcher;
void noteGameFileRequest(const QString &path, bool decoded);
// The bytes of path, loose file first, else the archive entry.
bool readGameFile(const QString &path, QByteArray &out);
