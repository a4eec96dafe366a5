#pragma once
// Files of the game folder. Whatever the game reads from its folder (loose
// game data, archives, "lang", command files, saves, replays) may be anything
// a player or another program put there: a pipe blocks the game on open, a
// device is read without end. Reads take regular files only (links
// followed), up to a size bound. Saves go to a temporary file that replaces
// the old one only when every byte reached the disk, and only over a regular
// file that may be written, or none.

#include <QByteArray>
#include <QTemporaryFile>
#include <QString>
#include <QStringList>
#include <cstdio>

// The bytes that name path on the disk. Names are written in the system's
// own encoding; a name in the game's code page (written so by the game on a
// system whose encoding is that code page, or brought from one) is found by
// its code page bytes when no entry has the system's form.
QByteArray diskFileName(const QString &path);
// True when something (a file, a folder...) is at path, by diskFileName.
bool pathExists(const QString &path);

enum class FolderEntries { Folders, Files };
// The names of the folders, or of the regular files ending in suffix
// (links followed), in folder: hidden ones too, "." and ".." never. A name
// that is not text in the system's encoding is read in the game's code page,
// so that diskFileName finds it again; none is left out.
QStringList folderEntries(const QString &folder, FolderEntries kind, const QString &suffix = QString());

enum class FileError {
    None,
    Missing,    // no such file, or it cannot be opened
    NotRegular, // a pipe, a device, a folder...
    TooLarge,   // more bytes than the reader takes
    ReadFailed,
};

// Opens path for reading when it is a regular file; -1 otherwise. Never
// blocks on a pipe. The caller owns the descriptor.
int openRegularFile(const QString &path, FileError *error = nullptr);
// The same as a stdio stream (for the stream decoders); null otherwise.
FILE *openRegularStream(const QString &path, FileError *error = nullptr);
// True when path names a regular file (links followed).
bool isRegularFile(const QString &path);
// Reads a whole regular file of at most maxSize bytes. What is read counts,
// not what the file system states: a file may grow while it is read.
bool readRegularFile(const QString &path, qint64 maxSize, QByteArray &out, FileError *error = nullptr);
// "not a regular file", "too large"... for console lines.
QString fileErrorText(FileError error);

// True when a save may replace path: it is missing or a regular file.
bool isReplaceableFile(const QString &path);

// Writes a file through a temporary one ("<path>.~XXXXXX") renamed over
// it at commit. Each write is flushed to the file at once, so every failed
// write shows where it happened; commit syncs the file to the disk and
// renames only when nothing failed. On failure the temporary file is removed and the old file stays as
// it was.
class SaveFile {
public:
    explicit SaveFile(const QString &path);
    ~SaveFile();
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    // False when the target is not a regular file, is read-only, or no
    // temporary file can be made beside it.
    bool open();
    // False from the first write that did not write every byte on.
    bool write(const QByteArray &bytes);
    bool commit();
    // Why open, write or commit failed.
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &why);

    QString m_path;
    QTemporaryFile m_file;
    bool m_failed = false;
    QString m_error;
};

// Writes bytes to path as a SaveFile; false with the reason on failure.
bool saveWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// True when a file can be made in folder, so that saves there can be
// written: a temporary file named as a save of name makes it ("<name>.~XXXXXX",
// which start-up removes should it ever stay) and is removed at once.
bool canMakeFilesIn(const QString &folder, const QString &name);

// Removes the temporary files that interrupted saves left in folder: files
// named "<name>.~XXXXXX" (six letters or digits, as SaveFile makes
// them) whose <name> matches one of the wildcard patterns ("config.cfg",
// "*.zvr"). A player's own copies ("quest.sav.backup") never look like them.
// Returns how many were removed.
int removeStaleSaveFiles(const QString &folder, const QStringList &namePatterns);
