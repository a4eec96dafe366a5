#include "engine/files.h"

#include "engine/codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void setError(FileError *error, FileError value)
{
    if (error)
        *error = value;
}

bool existsOnDisk(const QByteArray &name)
{
    struct stat st;
    return ::lstat(name.constData(), &st) == 0;
}

// The text of a name read from the disk: the system's encoding when the
// bytes are text in it, the game's code page otherwise.
QString nameFromDisk(const QByteArray &bytes)
{
    const QString text = QFile::decodeName(bytes);
    return QFile::encodeName(text) == bytes ? text : fromCp1251(bytes);
}

} // namespace

QByteArray diskFileName(const QString &path)
{
    const QByteArray own = QFile::encodeName(path);
    if (existsOnDisk(own))
        return own;
    const QByteArray codePage = toCp1251(path);
    // Only a name the code page holds whole: its '?' for another character
    // would find a different file.
    if (codePage != own && fromCp1251(codePage) == path && existsOnDisk(codePage))
        return codePage;
    return own;
}

bool pathExists(const QString &path)
{
    return existsOnDisk(diskFileName(path));
}

QStringList folderEntries(const QString &folder, FolderEntries kind, const QString &suffix)
{
    QStringList names;
    const QByteArray folderName = diskFileName(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR *dir = ::opendir(folderName.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray bytes(entry->d_name);
        if (bytes == "." || bytes == "..")
            continue;
        struct stat st;
        if (::stat((folderName + '/' + bytes).constData(), &st) != 0)
            continue;
        const QString name = nameFromDisk(bytes);
        if (kind == FolderEntries::Folders ? S_ISDIR(st.st_mode)
                                           : S_ISREG(st.st_mode) && name.endsWith(suffix, Qt::CaseInsensitive))
            names << name;
    }
    ::closedir(dir);
    return names;
}

int openRegularFile(const QString &path, FileError *error)
{
    setError(error, FileError::None);
    // Non-blocking, so that opening a pipe returns at once; a regular file
    // reads the same either way, and the flag is cleared below all the same.
    int fd;
    do
        fd = ::open(diskFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setError(error, FileError::Missing);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, FileError::NotRegular);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE *openRegularStream(const QString &path, FileError *error)
{
    const int fd = openRegularFile(path, error);
    if (fd < 0)
        return nullptr;
    FILE *file = fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        setError(error, FileError::ReadFailed);
    }
    return file;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::stat(diskFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool readRegularFile(const QString &path, qint64 maxSize, QByteArray &out, FileError *error)
{
    out.clear();
    const int fd = openRegularFile(path, error);
    if (fd < 0)
        return false;
    struct stat st;
    const qint64 stated = fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    QByteArray data;
    data.reserve(int(std::clamp<qint64>(stated, 0, std::min<qint64>(maxSize, 1 << 30))));
    char block[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            setError(error, FileError::ReadFailed);
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (qint64(data.size()) + got > maxSize) {
            setError(error, FileError::TooLarge);
            ok = false;
            break;
        }
        data.append(block, int(got));
    }
    ::close(fd);
    if (ok)
        out = std::move(data);
    return ok;
}

QString fileErrorText(FileError error)
{
    switch (error) {
    case FileError::None:
        return QStringLiteral("no error");
    case FileError::Missing:
        return QStringLiteral("cannot open");
    case FileError::NotRegular:
        return QStringLiteral("not a regular file");
    case FileError::TooLarge:
        return QStringLiteral("too large");
    case FileError::ReadFailed:
        break;
    }
    return QStringLiteral("read error");
}

bool isReplaceableFile(const QString &path)
{
    struct stat st;
    if (::stat(diskFileName(path).constData(), &st) == 0)
        return S_ISREG(st.st_mode);
    // Missing (or a link to nothing, which the save replaces by a file).
    return errno == ENOENT;
}

// ---------------------------------------------------------------------------
// SaveFile

namespace {

// A link to a regular file is saved through: the file it names is replaced
// beside itself, and the link stays.
QString saveTarget(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        return info.canonicalFilePath();
    return path;
}

} // namespace

SaveFile::SaveFile(const QString &path)
    : m_path(saveTarget(path)), m_file(m_path + QStringLiteral(".~XXXXXX"))
{
}

// Never committed: the temporary file goes with m_file (auto-removed), the
// old file stays.
SaveFile::~SaveFile() = default;

bool SaveFile::fail(const QString &why)
{
    if (!m_failed) {
        m_failed = true;
        m_error = why;
    }
    if (!m_file.fileName().isEmpty() && m_file.autoRemove())
        m_file.remove(); // the temporary file only, touches nothing else
    return false;
}

bool SaveFile::open()
{
    m_failed = false;
    m_error.clear();
    // A save renames its file over the target: never over a device or a
    // pipe that a link in the folder names.
    if (!isReplaceableFile(m_path))
        return fail(QStringLiteral("%1 is not a regular file").arg(m_path));
    // Nor over a file that could not be written in place: one made read-only
    // (no write permission for anyone, which even root leaves alone) or one
    // this user may not write.
    const QByteArray target = diskFileName(m_path);
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && ((old.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0))
        return fail(QStringLiteral("%1 is read-only").arg(m_path));
    if (!m_file.open())
        return fail(QStringLiteral("cannot write %1").arg(m_path));
    // The saved file keeps the old one's permissions; a new one is readable
    // by all, as a file written in place would be.
    const mode_t mode = exists ? (old.st_mode & 07777) : mode_t(0644);
    if (::fchmod(m_file.handle(), mode) != 0)
        return fail(QStringLiteral("cannot write %1").arg(m_path));
    return true;
}

bool SaveFile::write(const QByteArray &bytes)
{
    if (m_failed || !m_file.isOpen())
        return false;
    // Flushed at once, so that a full disk shows at the write that met it.
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        return fail(QStringLiteral("cannot write %1").arg(m_path));
    return true;
}

bool SaveFile::commit()
{
    if (m_failed || !m_file.isOpen())
        return false;
    // On the disk before the rename: a crash right after it must not leave
    // an empty or partial file under the old name.
    if (!m_file.flush() || ::fsync(m_file.handle()) != 0)
        return fail(QStringLiteral("cannot write %1").arg(m_path));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot write %1").arg(m_path));
    if (std::rename(QFile::encodeName(m_file.fileName()).constData(), diskFileName(m_path).constData()) != 0)
        return fail(QStringLiteral("cannot write %1").arg(m_path));
    m_file.setAutoRemove(false);
    return true;
}

bool saveWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    SaveFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool canMakeFilesIn(const QString &folder, const QString &name)
{
    QTemporaryFile probe(folder + QLatin1Char('/') + name + QStringLiteral(".~XXXXXX"));
    return probe.open();
}

int removeStaleSaveFiles(const QString &folder, const QStringList &namePatterns)
{
    static const QRegularExpression suffix(QStringLiteral("\\.~[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    int removed = 0;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        if (!suffix.match(entry).hasMatch())
            continue;
        const QString name = entry.left(entry.size() - 8);
        const bool ours = std::any_of(namePatterns.begin(), namePatterns.end(), [&name](const QString &pattern) {
            return QRegExp(pattern, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(name);
        });
        if (ours && QFile::remove(dir.filePath(entry)))
            ++removed;
    }
    return removed;
}
