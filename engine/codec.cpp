/*
 * Converts between QString and CP1251 bytes, falling back to Latin-1 when Qt has no CP1251 codec.
 * Also packs and unpacks NUL-padded fixed-size fields and screens names used in paths.
 */
#include "engine/codec.h"

#include <QTextCodec>
#include <cstring>

static QTextCodec *cp1251()
{
    // Looked up once; a null result stays null for the process.
    static QTextCodec *codec = QTextCodec::codecForName("CP1251");
    return codec;
}

QByteArray toCp1251(const QString &text)
{
    QTextCodec *codec = cp1251();
    return codec ? codec->fromUnicode(text) : text.toLatin1();
}

QString fromCp1251(const QByteArray &bytes)
{
    QTextCodec *codec = cp1251();
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}

QString fromCp1251Field(const char *field, size_t fieldSize)
{
    if (!field || fieldSize == 0)
        return QString();
    const void *nul = std::memchr(field, 0, fieldSize);
    const size_t len = nul ? size_t(static_cast<const char *>(nul) - field) : fieldSize;
    return fromCp1251(QByteArray(field, int(len)));
}

QByteArray toCp1251Field(const QString &text, size_t fieldSize)
{
    QByteArray bytes = toCp1251(text);
    if (fieldSize == 0)
        return QByteArray();
    if (size_t(bytes.size()) > fieldSize - 1)
        bytes.truncate(int(fieldSize - 1));
    // Example: fieldSize 4 turns "hello" into "hel\0" and "hi" into "hi\0\0".
    bytes.append(int(fieldSize) - bytes.size(), '\0');
    return bytes;
}

bool isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        // Control characters below 32 are refused as well as separators and colons.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    }
    return true;
}
