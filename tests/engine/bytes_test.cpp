/*
 * Checks that ByteWriter output reads back through ByteReader in the same order and in
 * little-endian byte order. A read past the end fails, leaves its output untouched and keeps the
 * reader failed. Fixed-size text fields are read up to their first NUL and written cut to the
 * field after conversion. The last test pins which names isSafeFileName accepts.
 */
#include "engine/bytes.h"
#include "engine/codec.h"

#include <gtest/gtest.h>

TEST(ByteReader, ReadsLittleEndianAndFailsCleanlyOnShortInput)
{
    ByteWriter w;
    w.u32(0x76543210);
    w.i16(-2);
    w.f32(1.5f);
    w.u8(7);
    ByteReader r(w.data());
    uint32_t a = 0;
    int16_t b = 0;
    float c = 0;
    uint8_t d = 0;
    ASSERT_TRUE(r.u32(a) && r.i16(b) && r.f32(c) && r.u8(d));
    EXPECT_EQ(a, 0x76543210u);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 1.5f);
    EXPECT_EQ(d, 7);
    // The low byte of 0x76543210 comes first in the buffer, which shows the writer's little-endian
    // layout.
    EXPECT_EQ(w.data().left(4), QByteArray("\x10\x32\x54\x76", 4));

    // The four writes used 4 + 2 + 4 + 1 = 11 bytes and all were read back, so one more u32 must
    // fail and leave 99 in place.
    uint32_t untouched = 99;
    EXPECT_FALSE(r.u32(untouched));
    EXPECT_EQ(untouched, 99u);
    EXPECT_FALSE(r.ok());
    ByteReader two(QByteArray("\x01\x02", 2));
    EXPECT_FALSE(two.u32(a));
    uint8_t first = 0;
    EXPECT_FALSE(two.u8(first)) << "a failed reader stays failed";
}

TEST(ByteReader, FixedTextFields)
{
    struct Case { QByteArray field; QString text; } cases[] = {
        {QByteArray("abc\0xyz\0", 8), QStringLiteral("abc")},
        {QByteArray("abcdefgh", 8), QStringLiteral("abcdefgh")}, // no NUL: bounded by the field
        {QByteArray("\xcf\xf0\xe8\0\0\0\0\0", 8), QString::fromUtf8("При")},
    };
    for (const Case &c : cases) {
        ByteReader r(c.field);
        QString out;
        ASSERT_TRUE(r.fixedText(out, 8));
        EXPECT_EQ(out, c.text);
        EXPECT_TRUE(r.atEnd());
    }
    // Three bytes are shorter than the eight-byte field, so fixedText fails rather than returning
    // part of a text.
    ByteReader shortField(QByteArray("abc", 3));
    QString out;
    EXPECT_FALSE(shortField.fixedText(out, 8));
}

TEST(ByteWriter, FixedTextIsCutToFitAfterConversion)
{
    ByteWriter w;
    // The text is converted first and only then cut: seven one-byte letters fill the field, and
    // the eighth byte is kept for the terminating NUL.
    w.fixedText(QString::fromUtf8("Привет, мир"), 8);
    ASSERT_EQ(w.size(), 8);
    EXPECT_EQ(w.data().at(7), '\0');
    EXPECT_EQ(fromCp1251Field(w.data().constData(), 8), QString::fromUtf8("Привет,"));
}

TEST(Codec, SafeFileNames)
{
    for (const char *bad : {"", ".", "..", "a/b", "a\\b", "c:x"})
        EXPECT_FALSE(isSafeFileName(QString::fromLatin1(bad))) << bad;
    for (const char *good : {"quest1", "my game", "e1m1", "a.b"})
        EXPECT_TRUE(isSafeFileName(QString::fromLatin1(good))) << good;
}
