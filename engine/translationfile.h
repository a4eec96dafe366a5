#pragma once
// Checks a Qt message file ("lang") before QTranslator sees it. QTranslator
// trusts the file's table sizes and offsets: a table size of 0 divides by
// zero and an offset past its section reads outside the file, at load or at
// the first translation. The file is taken only when it has the shape our
// lrelease writes:
//   16 bytes of magic, then sections of one tag byte, a big-endian u32
//   length and that many bytes, each section inside the file, each tag once:
//   0x2f contexts: u16 table size T (not 0), T u16 bucket offsets, then the
//        context names; a bucket offset o (not 0) starts, at 2 + 2T + 2o, a
//        run of names (u8 length and bytes) that ends at a length of 0;
//   0x42 hashes: (u32 hash, u32 offset) pairs sorted by hash, each offset
//        the start of a message inside the messages section;
//   0x69 messages: records of fields, each a tag byte: 1 ends the record,
//        3 translation (u32 length, UTF-16, even; 0xffffffff for none),
//        6 source text, 7 context, 8 comment (u32 length and the bytes);
//   0x88 numerus rules, 0xa7 language: short byte strings.
// Dependencies (0x96, other files QTranslator would load) and other tags are
// refused.

#include <QByteArray>
#include <QString>

class QTranslator;

// Largest translation file the game reads.
constexpr qint64 MaxTranslationFileSize = 16ll * 1024 * 1024;

// True when data is a message file of the shape above; else false and why.
bool checkTranslationFile(const QByteArray &data, QString *why = nullptr);

// Checks data and hands it to the translator, which reads it in place: data
// must outlive the translator's use of it. False, with why, when the check
// or the load fails; the translator is then empty.
bool loadTranslationFile(QTranslator &translator, const QByteArray &data, QString *why = nullptr);
