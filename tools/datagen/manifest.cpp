/*
 * Keeps the registry of asset families, turns manifest files into key=value lines with typed
 * readers, and encodes pictures as JPEG. readManifest strips comments and splits each remaining
 * line into a path and unique keys. A family reads values through text, number, colour and size,
 * each of which marks its key as used, and then calls finish, which reports every key nothing
 * read. Every error throws Error prefixed with the line's "name:line" origin.
 */
#include "tools/datagen/asset.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

namespace datagen {

namespace {
// A function-local static, so registrars running during static initialisation in other files find
// the map built, whatever order those files are initialised in.
QMap<QString, FamilyFunction> &registry()
{
    static QMap<QString, FamilyFunction> map;
    return map;
}
} // namespace

FamilyRegistrar::FamilyRegistrar(const char *name, FamilyFunction function)
{
    // A second registrar with the same name replaces the first function.
    registry().insert(QString::fromLatin1(name), function);
}

const QMap<QString, FamilyFunction> &families()
{
    return registry();
}

void ManifestLine::fail(const QString &message) const
{
    throw Error(origin + QStringLiteral(": ") + message);
}

QString ManifestLine::text(const QString &key, const QString &fallback)
{
    // Marking a key that is absent is harmless, because finish only walks the keys that are
    // present.
    used << key;
    return values.value(key, fallback);
}

double ManifestLine::number(const QString &key, double fallback)
{
    used << key;
    if (!values.contains(key))
        return fallback;
    bool ok = false;
    const double value = values.value(key).toDouble(&ok);
    if (!ok)
        fail(QStringLiteral("%1 is not a number: %2").arg(key, values.value(key)));
    return value;
}

// The required form: it throws on a missing key and then delegates, so the 0.0 fallback is never
// returned.
double ManifestLine::number(const QString &key)
{
    if (!values.contains(key))
        fail(QStringLiteral("missing %1=").arg(key));
    return number(key, 0.0);
}

QColor ManifestLine::colour(const QString &key, const QColor &fallback)
{
    used << key;
    if (!values.contains(key))
        return fallback;
    const QColor colour(values.value(key));
    if (!colour.isValid())
        fail(QStringLiteral("%1 is not a colour (#rrggbb): %2").arg(key, values.value(key)));
    return colour;
}

QSize ManifestLine::size(const QString &key)
{
    used << key;
    // Each side is one to five digits, so "640x480" gives QSize(640, 480). A missing key reads as
    // an empty string and fails the pattern.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const auto match = pattern.match(values.value(key));
    if (!match.hasMatch())
        fail(QStringLiteral("%1 must be WIDTHxHEIGHT").arg(key));
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    if (size.width() < 1 || size.height() < 1 || size.width() > 8192 || size.height() > 8192)
        fail(QStringLiteral("%1 out of range").arg(key));
    return size;
}

// Call this only after every accessor has run, or keys read later are wrongly reported as unknown.
void ManifestLine::finish()
{
    QStringList unknown;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (!used.contains(it.key()))
            unknown << it.key();
    if (!unknown.isEmpty())
        fail(QStringLiteral("unknown key(s): ") + unknown.join(QStringLiteral(", ")));
}

QList<ManifestLine> readManifest(const QString &dataDir, const QString &name)
{
    QList<ManifestLine> lines;
    QFile file(dataDir + QLatin1Char('/') + name);
    // A missing manifest is not an error: it simply contributes no lines.
    if (!file.exists())
        return lines;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read ") + file.fileName());
    // Counts every physical line, blank and comment lines included, so origins match the line
    // numbers in the file.
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        QString text = QString::fromUtf8(file.readLine());
        // A '#' that starts a word starts a comment ("colour=#ff0000" is a value).
        static const QRegularExpression comment(QStringLiteral("(^|\\s)#.*$"));
        text.remove(comment);
        const QStringList tokens = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (tokens.isEmpty())
            continue;
        ManifestLine line;
        line.origin = QStringLiteral("%1:%2").arg(name).arg(number);
        line.path = tokens.first();
        for (int i = 1; i < tokens.size(); ++i) {
            const int eq = tokens[i].indexOf(QLatin1Char('='));
            // Rejects both a token with no '=' (-1) and one with an empty key (0). An empty value,
            // as in "k=", is accepted.
            if (eq <= 0)
                line.fail(QStringLiteral("expected key=value, got ") + tokens[i]);
            const QString key = tokens[i].left(eq);
            if (line.values.contains(key))
                line.fail(QStringLiteral("key given twice: ") + key);
            line.values.insert(key, tokens[i].mid(eq + 1));
        }
        lines << line;
    }
    return lines;
}

QByteArray encodeJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Converting to RGB32 drops any alpha channel before saving.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", quality))
        throw Error(QStringLiteral("JPEG encoding failed"));
    return bytes;
}

} // namespace datagen
