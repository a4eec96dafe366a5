/*
 * Reads and writes little-endian integers, floats, raw bytes and fixed CP1251 text fields. Every
 * bounded reader method makes the same test: a request longer than what remains clears m_ok. Once
 * m_ok is false every later read fails too, so a parser can chain reads and test ok() once at the
 * end. Wider values are built from narrower ones, so byte order is decided only in u16, u32 and
 * their writer twins.
 */
#include "engine/bytes.h"

#include "engine/codec.h"

#include <cstring>

bool ByteReader::take(void *out, size_t n)
{
    // Written as n > m_size - m_pos so that no sum can overflow; m_pos never passes m_size, so the
    // subtraction cannot wrap.
    if (!m_ok || n > m_size - m_pos) {
        m_ok = false;
        return false;
    }
    if (n)
        std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return true;
}

bool ByteReader::u8(uint8_t &v) { return take(&v, 1); }
bool ByteReader::i8(int8_t &v) { return take(&v, 1); }

bool ByteReader::u16(uint16_t &v)
{
    unsigned char b[2];
    if (!take(b, 2))
        return false;
    // The first byte is least significant: bytes 0x34 0x12 give 0x1234.
    v = uint16_t(b[0] | (b[1] << 8));
    return true;
}

bool ByteReader::i16(int16_t &v)
{
    uint16_t u;
    if (!u16(u))
        return false;
    // The same bits reinterpreted: 0xFFFF becomes -1.
    v = int16_t(u);
    return true;
}

bool ByteReader::u32(uint32_t &v)
{
    unsigned char b[4];
    if (!take(b, 4))
        return false;
    v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

bool ByteReader::i32(int32_t &v)
{
    uint32_t u;
    if (!u32(u))
        return false;
    v = int32_t(u);
    return true;
}

bool ByteReader::u64(uint64_t &v)
{
    uint32_t lo, hi;
    if (!u32(lo) || !u32(hi))
        return false;
    // The low 32 bits come first in the input.
    v = uint64_t(lo) | (uint64_t(hi) << 32);
    return true;
}

bool ByteReader::f32(float &v)
{
    uint32_t u;
    if (!u32(u))
        return false;
    std::memcpy(&v, &u, 4);
    return true;
}

bool ByteReader::f64(double &v)
{
    uint64_t u;
    if (!u64(u))
        return false;
    std::memcpy(&v, &u, 8);
    return true;
}

bool ByteReader::bytes(void *out, size_t n) { return take(out, n); }

bool ByteReader::bytes(QByteArray &out, size_t n)
{
    if (!m_ok || n > m_size - m_pos) {
        m_ok = false;
        return false;
    }
    out = QByteArray(m_data + m_pos, int(n));
    m_pos += n;
    return true;
}

bool ByteReader::fixedText(QString &out, size_t fieldSize)
{
    if (!m_ok || fieldSize > m_size - m_pos) {
        m_ok = false;
        return false;
    }
    // The whole field is consumed even when a NUL ends the text early.
    out = fromCp1251Field(m_data + m_pos, fieldSize);
    m_pos += fieldSize;
    return true;
}

bool ByteReader::skip(size_t n)
{
    if (!m_ok || n > m_size - m_pos) {
        m_ok = false;
        return false;
    }
    m_pos += n;
    return true;
}

void ByteWriter::u16(uint16_t v)
{
    const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    put(b, 2);
}

void ByteWriter::u32(uint32_t v)
{
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    put(b, 4);
}

void ByteWriter::u64(uint64_t v)
{
    u32(uint32_t(v));
    u32(uint32_t(v >> 32));
}

void ByteWriter::f32(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
}

void ByteWriter::f64(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    u64(u);
}

void ByteWriter::fixedText(const QString &text, size_t fieldSize)
{
    if (fieldSize == 0)
        return;
    const QByteArray field = toCp1251Field(text, fieldSize);
    bytes(field);
}
