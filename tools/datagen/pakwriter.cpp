/*
 * Writes zip-format .pak archives whose bytes depend only on the entries. The std::map hands
 * writePak its entries in name order, every entry gets the same time stamp and no comment, and
 * isEntryName checks that each name can be stored in the CP1251 code page. writePak builds the
 * archive in a .tmp file beside the target, and renames it into place only when every minizip call
 * has succeeded. On any failure it removes the temp file and throws Error.
 */
#include "tools/datagen/pakwriter.h"
#include "tools/datagen/asset.h"

#include <QFile>
#include <QTextCodec>
#include <cstdio>
#include <minizip/zip.h>

namespace datagen {

namespace {

// The codec is looked up once. It is null when Qt has no CP1251 codec, and then isEntryName
// returns false for every name.
QTextCodec *entryCodec()
{
    static QTextCodec *codec = QTextCodec::codecForName("CP1251");
    return codec;
}

} // namespace

bool isEntryName(const QString &name)
{
    return entryCodec() && entryCodec()->canEncode(name);
}

void writePak(const QString &path, const std::map<QString, QByteArray> &entries)
{
    const QString temp = path + QStringLiteral(".tmp");
    const QByteArray tempName = QFile::encodeName(temp);
    zipFile zip = zipOpen(tempName.constData(), APPEND_STATUS_CREATE);
    if (!zip)
        throw Error(QStringLiteral("cannot create ") + temp);
    // ok collects the result of every minizip step. Each `ok &&` skips the remaining calls once
    // one step has failed.
    bool ok = true;
    for (const auto &entry : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = 1980;   // fixed stamp: 1980-01-01 00:00
        info.tmz_date.tm_mday = 1;
        // A name that CP1251 cannot encode stops the loop with ok false, so the archive is still
        // closed below and then discarded.
        if (!isEntryName(entry.first)) {
            ok = false;
            break;
        }
        const QByteArray name = entryCodec()->fromUnicode(entry.first);
        // JPEG and Ogg data do not shrink: store them; deflate the rest.
        const bool packed = entry.first.endsWith(QLatin1String(".jpg")) || entry.first.endsWith(QLatin1String(".ogg"));
        ok = ok && zipOpenNewFileInZip(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       packed ? 0 : Z_DEFLATED, packed ? 0 : Z_BEST_COMPRESSION) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.second.constData(), unsigned(entry.second.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose runs even after a failure, so the file is closed before the temp file is removed.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok || std::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        throw Error(QStringLiteral("cannot write ") + path);
    }
}

} // namespace datagen
