#pragma once
// The one place where 8-bit text is converted: every text that goes to a file,
// the wire or a glyph table uses the CP1251 code page.

#include <QByteArray>
#include <QString>
#include <cstddef>

QByteArray toCp1251(const QString &text);
QString fromCp1251(const QByteArray &bytes);
// Text of a fixed field: stops at the first NUL inside the field, never reads
// past fieldSize bytes.
QString fromCp1251Field(const char *field, size_t fieldSize);
// Exactly fieldSize bytes: the CP1251 text cut to fieldSize - 1 bytes, a NUL,
// then zeros.
QByteArray toCp1251Field(const QString &text, size_t fieldSize);
// A name that becomes part of a path: not empty, no separators, not "." or "..".
bool isSafeFileName(const QString &name);
