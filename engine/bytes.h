#pragma once
// Bounded little-endian reading and writing of binary data (files and network
// messages). Every read is checked against the end of the input: a short read
// fails, leaves the output untouched and makes the reader fail from then on.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

class ByteReader {
public:
    ByteReader(const char *data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    explicit ByteReader(const QByteArray &bytes) : ByteReader(bytes.constData(), size_t(bytes.size())) {}

    bool u8(uint8_t &v);
    bool i8(int8_t &v);
    bool u16(uint16_t &v);
    bool i16(int16_t &v);
    bool u32(uint32_t &v);
    bool i32(int32_t &v);
    bool u64(uint64_t &v);
    bool f32(float &v);
    bool f64(double &v);
    // Copies n raw bytes.
    bool bytes(void *out, size_t n);
    bool bytes(QByteArray &out, size_t n);
    // A fixed text field of fieldSize bytes holding NUL-terminated CP1251 text:
    // only the text up to the first NUL inside the field is used.
    bool fixedText(QString &out, size_t fieldSize);
    bool skip(size_t n);

    bool ok() const { return m_ok; }
    size_t position() const { return m_pos; }
    size_t remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos == m_size; }

private:
    bool take(void *out, size_t n);

    const char *m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

class ByteWriter {
public:
    ByteWriter() = default;

    void u8(uint8_t v) { put(&v, 1); }
    void i8(int8_t v) { put(&v, 1); }
    void u16(uint16_t v);
    void i16(int16_t v) { u16(uint16_t(v)); }
    void u32(uint32_t v);
    void i32(int32_t v) { u32(uint32_t(v)); }
    void u64(uint64_t v);
    void f32(float v);
    void f64(double v);
    void bytes(const void *data, size_t n) { put(data, n); }
    void bytes(const QByteArray &data) { put(data.constData(), size_t(data.size())); }
    void zeros(size_t n) { m_buf.append(int(n), '\0'); }
    // Writes text converted to CP1251 into a field of fieldSize bytes: cut to
    // fieldSize - 1 bytes, NUL-terminated, the rest of the field zero.
    void fixedText(const QString &text, size_t fieldSize);

    const QByteArray &data() const { return m_buf; }
    QByteArray &data() { return m_buf; }
    int size() const { return m_buf.size(); }

private:
    void put(const void *data, size_t n) { m_buf.append(static_cast<const char *>(data), int(n)); }

    QByteArray m_buf;
};
