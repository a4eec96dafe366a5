#pragma once
// The data generator's asset registry. Each family (fonts, textures, sounds,
// files) reads its manifest in the data folder and adds one Asset per line;
// the generator then makes every asset and packs the files into archives.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace datagen {

constexpr double Pi = 3.14159265358979323846;

// Any failure: a bad manifest line, a missing source, an encoder error.
struct Error : std::runtime_error {
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// One file that goes into an archive.
struct OutputFile {
    QString path;              // entry name, e.g. "fonts/VQ.xml"
    QByteArray bytes;
    QStringList needs;         // entry names this file refers to; they must be generated too
};

struct Asset {
    QString archive = QStringLiteral("pak0");   // packed into "<archive>.pak"
    QString origin;                             // manifest line, for error messages
    bool mainThread = false;                    // needs the GUI thread (text rendering)
    std::function<QList<OutputFile>()> make;
};

using AssetList = QList<Asset>;

// A family adds the assets of its manifest; dataDir is the data folder.
using FamilyFunction = void (*)(const QString &dataDir, AssetList &out);

// Families register themselves from their source file:
//   static const FamilyRegistrar registrar("textures", addTextureAssets);
struct FamilyRegistrar {
    FamilyRegistrar(const char *name, FamilyFunction function);
};
// Registered families, ordered by name.
const QMap<QString, FamilyFunction> &families();

// One manifest line: "<path> key=value key=value ...". Values hold no blanks.
// A word that begins with '#' starts a comment.
class ManifestLine {
public:
    QString origin;   // "file:line"
    QString path;

    QString text(const QString &key, const QString &fallback = QString());
    double number(const QString &key, double fallback);
    double number(const QString &key);                    // required
    QColor colour(const QString &key, const QColor &fallback);
    QSize size(const QString &key);                       // "WxH", required
    // Fails naming every key that no accessor asked for (catches typos).
    void finish();

    QMap<QString, QString> values;
    QStringList used;
    [[noreturn]] void fail(const QString &message) const;
};

// The lines of dataDir/name; a missing manifest has no lines.
QList<ManifestLine> readManifest(const QString &dataDir, const QString &name);

// Helpers shared by the families.
QByteArray encodeJpeg(const QImage &image, int quality);
// Checks a map file against the rules the map loader relies on (throws);
// returns the entries it names (ground, hidden-area and ceiling pictures).
QStringList checkMapXml(const QString &origin, const QByteArray &bytes);

} // namespace datagen
