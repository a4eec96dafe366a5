/*
 * Checks the structure of a compiled Qt message file byte by byte before QTranslator reads it, and
 * loads the file only when every check passes. checkTranslationFile first walks the section
 * headers once, recording where each known section lies and refusing duplicates, unknown tags and
 * dependency sections. It then checks the sizes of the short sections, the context table, and the
 * order of each hash entry together with the message record it points at. All checks share the
 * big-endian readers and refuse, and each length is compared with the bytes remaining before
 * anything is read or skipped.
 */
#include "engine/translationfile.h"

#include <QTranslator>
#include <cstring>

namespace {

// The first 16 bytes of a file must match these exactly.
const unsigned char Magic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                 0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};

enum Tag : unsigned char {
    Contexts = 0x2f,
    Hashes = 0x42,
    Messages = 0x69,
    NumerusRules = 0x88,
    Dependencies = 0x96,
    Language = 0xa7,
};

enum Field : unsigned char {
    End = 1,
    Translation = 3,
    SourceText = 6,
    Context = 7,
    Comment = 8,
};

// This translation length means the field carries no text bytes.
constexpr quint32 NoTranslation = 0xffffffffu;
constexpr qint64 MaxShortSection = 256; // numerus rules, language

// present tells an absent section apart from one of length 0. An absent section keeps size 0, so
// the later checks treat it as empty.
struct Section {
    const unsigned char *data = nullptr;
    qint64 size = 0;
    bool present = false;
};

quint32 u32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 u16(const unsigned char *p)
{
    return quint16((p[0] << 8) | p[1]);
}

bool refuse(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

// The message record starting at offset ends inside the section.
bool messageFits(const Section &messages, qint64 offset)
{
    // Walks the record field by field and compares each length with what is left before skipping
    // it, so at never passes size. An absent messages section has size 0, so any offset into it
    // fails. For example, 06 00000002 'h' 'i' 01 reads field 6 with length 2, skips to byte 7,
    // reads 1 and returns true.
    qint64 at = offset;
    for (;;) {
        if (at >= messages.size)
            return false;
        const unsigned char field = messages.data[at++];
        if (field == End)
            return true;
        if (field != Translation && field != SourceText && field != Context && field != Comment)
            return false;
        if (messages.size - at < 4)
            return false;
        const quint32 length = u32(messages.data + at);
        at += 4;
        if (field == Translation && length == NoTranslation)
            continue;
        // A translation is UTF-16, two bytes per unit, so an odd length cannot be one.
        if (field == Translation && length % 2 != 0)
            return false;
        if (qint64(length) > messages.size - at)
            return false;
        at += qint64(length);
    }
}

bool contextsFit(const Section &contexts)
{
    if (contexts.size < 2)
        return false;
    const qint64 table = u16(contexts.data);
    // For example, T = 2 puts the name pool at byte 6, and a bucket offset of 3 starts its run at
    // 6 + 6 = 12.
    const qint64 pool = 2 + 2 * table;
    if (table == 0 || pool > contexts.size)
        return false;
    for (qint64 bucket = 0; bucket < table; ++bucket) {
        const qint64 offset = u16(contexts.data + 2 + 2 * bucket);
        if (offset == 0)
            continue;
        qint64 at = pool + 2 * offset;
        for (;;) {
            if (at >= contexts.size)
                return false;
            const qint64 length = contexts.data[at++];
            if (length == 0)
                break;
            if (length > contexts.size - at)
                return false;
            at += length;
        }
    }
    return true;
}

} // namespace

bool checkTranslationFile(const QByteArray &bytes, QString *why)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qint64 size = bytes.size();
    if (size > MaxTranslationFileSize)
        return refuse(why, QStringLiteral("too large"));
    if (size < qint64(sizeof Magic) || std::memcmp(data, Magic, sizeof Magic) != 0)
        return refuse(why, QStringLiteral("not a translation file"));

    Section contexts, hashes, messages, rules, language;
    // The loop ends exactly at size. Any trailing bytes too short for a header are refused, not
    // ignored.
    for (qint64 at = sizeof Magic; at < size;) {
        if (size - at < 5)
            return refuse(why, QStringLiteral("cut section header at %1").arg(at));
        const unsigned char tag = data[at];
        const qint64 length = u32(data + at + 1);
        at += 5;
        // The length is at most 0xffffffff held in a qint64, so this comparison cannot overflow.
        if (length > size - at)
            return refuse(why, QStringLiteral("section 0x%1 runs past the end").arg(tag, 2, 16, QLatin1Char('0')));
        Section *section = nullptr;
        switch (tag) {
        case Contexts:
            section = &contexts;
            break;
        case Hashes:
            section = &hashes;
            break;
        case Messages:
            section = &messages;
            break;
        case NumerusRules:
            section = &rules;
            break;
        case Language:
            section = &language;
            break;
        case Dependencies:
            return refuse(why, QStringLiteral("names other translation files"));
        default:
            return refuse(why, QStringLiteral("unknown section 0x%1").arg(tag, 2, 16, QLatin1Char('0')));
        }
        if (section->present)
            return refuse(why, QStringLiteral("section 0x%1 twice").arg(tag, 2, 16, QLatin1Char('0')));
        section->present = true;
        section->data = data + at;
        section->size = length;
        at += length;
    }

    if (rules.size > MaxShortSection || language.size > MaxShortSection)
        return refuse(why, QStringLiteral("numerus rules or language too long"));
    if (contexts.present && !contextsFit(contexts))
        return refuse(why, QStringLiteral("bad context table"));
    if (hashes.size % 8 != 0)
        return refuse(why, QStringLiteral("bad hash table"));
    // previous starts at 0, so the first hash passes with any value and equal neighbouring hashes
    // are accepted.
    quint32 previous = 0;
    for (qint64 i = 0; i < hashes.size; i += 8) {
        const quint32 hash = u32(hashes.data + i);
        if (hash < previous)
            return refuse(why, QStringLiteral("hash table not sorted"));
        previous = hash;
        if (!messageFits(messages, u32(hashes.data + i + 4)))
            return refuse(why, QStringLiteral("bad message at hash entry %1").arg(i / 8));
    }
    return true;
}

bool loadTranslationFile(QTranslator &translator, const QByteArray &data, QString *why)
{
    if (!checkTranslationFile(data, why))
        return false;
    // A file that passes the checks but that QTranslator still refuses is reported with the same
    // text as a bad magic.
    if (!translator.load(reinterpret_cast<const uchar *>(data.constData()), data.size()))
        return refuse(why, QStringLiteral("not a translation file"));
    return true;
}
