// "lang", the translation file: the bytes go through the game's check and,
// when taken, to QTranslator, which then translates every message the file
// names and the game's own keys, with and without a plural count.
//
// Qt is not instrumented: its reads outside the file show only when they
// leave mapped memory, so the input is placed right before a page that may
// not be read, and blind byte mutation would almost never keep a file whose
// sections still parse. The mutator therefore works on the section
// structure: it parses the file into its tagged sections, changes one (its
// bytes, a table size, a hash entry's offset, a message field's length, a
// context bucket), drops, repeats or adds a section, and writes the
// sections back with their lengths right; now and then it mutates the raw
// bytes instead, to keep the section-level checks under test.

#include "fuzz/fuzz_support.h"

#include "engine/translationfile.h"

#include <QTranslator>
#include <algorithm>
#include <cstring>
#include <random>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

constexpr size_t MagicSize = 16;
constexpr uint8_t Tags[] = {0x2f, 0x42, 0x69, 0x88, 0xa7, 0x96};

struct Section {
    uint8_t tag = 0;
    std::vector<uint8_t> bytes;
};

uint32_t u32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void put32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

bool parse(const uint8_t *data, size_t size, std::vector<uint8_t> &magic, std::vector<Section> &sections)
{
    if (size < MagicSize)
        return false;
    magic.assign(data, data + MagicSize);
    sections.clear();
    for (size_t at = MagicSize; at < size;) {
        if (size - at < 5)
            return false;
        Section s;
        s.tag = data[at];
        const uint32_t length = u32(data + at + 1);
        at += 5;
        if (length > size - at)
            return false;
        s.bytes.assign(data + at, data + at + length);
        at += length;
        sections.push_back(std::move(s));
    }
    return true;
}

size_t write(const std::vector<uint8_t> &magic, const std::vector<Section> &sections, uint8_t *out, size_t maxSize)
{
    size_t at = 0;
    if (magic.size() > maxSize)
        return 0;
    std::memcpy(out, magic.data(), magic.size());
    at += magic.size();
    for (const Section &s : sections) {
        if (maxSize - at < 5 + s.bytes.size())
            break;
        out[at] = s.tag;
        put32(out + at + 1, uint32_t(s.bytes.size()));
        if (!s.bytes.empty())
            std::memcpy(out + at + 5, s.bytes.data(), s.bytes.size());
        at += 5 + s.bytes.size();
    }
    return at;
}

// Starts of the message records: after each end field (1) of a walk that
// reads fields as the messages section holds them.
std::vector<uint32_t> recordStarts(const std::vector<uint8_t> &m)
{
    std::vector<uint32_t> starts{0};
    size_t at = 0;
    while (at < m.size() && starts.size() < 4096) {
        const uint8_t field = m[at++];
        if (field == 1) {
            starts.push_back(uint32_t(at));
            continue;
        }
        if (m.size() - at < 4)
            break;
        const uint32_t length = u32(&m[at]);
        at += 4;
        if (length != 0xffffffffu)
            at += length;
    }
    return starts;
}

Section *find(std::vector<Section> &sections, uint8_t tag)
{
    for (Section &s : sections)
        if (s.tag == tag)
            return &s;
    return nullptr;
}

uint32_t interesting(std::minstd_rand &rng, uint32_t near)
{
    switch (rng() % 6) {
    case 0:
        return 0;
    case 1:
        return 0xffffffffu;
    case 2:
        return near;
    case 3:
        return near + 1;
    case 4:
        return near - 1;
    default:
        return uint32_t(rng());
    }
}

void mutateStructure(std::vector<Section> &sections, std::minstd_rand &rng, size_t maxSize)
{
    Section *hashes = find(sections, 0x42);
    Section *messages = find(sections, 0x69);
    Section *contexts = find(sections, 0x2f);
    switch (rng() % 8) {
    case 0: // a hash entry's offset, often to a record start
        if (hashes && hashes->bytes.size() >= 8 && messages) {
            const size_t entry = (rng() % (hashes->bytes.size() / 8)) * 8;
            const std::vector<uint32_t> starts = recordStarts(messages->bytes);
            const uint32_t size = uint32_t(messages->bytes.size());
            put32(&hashes->bytes[entry + 4], rng() % 2 ? starts[rng() % starts.size()] : interesting(rng, size));
        }
        break;
    case 1: // a field length or tag inside a message record
        if (messages && messages->bytes.size() > 8) {
            const std::vector<uint32_t> starts = recordStarts(messages->bytes);
            size_t at = starts[rng() % starts.size()];
            if (at + 5 <= messages->bytes.size()) {
                if (rng() % 3 == 0)
                    messages->bytes[at] = uint8_t(rng() % 10);
                else
                    put32(&messages->bytes[at + 1], interesting(rng, uint32_t(messages->bytes.size() - at)));
            }
        }
        break;
    case 2: // the context table's size or a bucket
        if (contexts && contexts->bytes.size() >= 2) {
            if (rng() % 2) {
                const uint16_t t = uint16_t(rng() % 4 == 0 ? 0 : rng() % 512);
                contexts->bytes[0] = uint8_t(t >> 8);
                contexts->bytes[1] = uint8_t(t);
            } else if (contexts->bytes.size() >= 4) {
                const size_t bucket = 2 + 2 * (rng() % ((contexts->bytes.size() - 2) / 2));
                const uint16_t o = uint16_t(rng());
                contexts->bytes[bucket] = uint8_t(o >> 8);
                contexts->bytes[bucket + 1] = uint8_t(o);
            }
        }
        break;
    case 3: // drop a section
        if (!sections.empty())
            sections.erase(sections.begin() + long(rng() % sections.size()));
        break;
    case 4: // repeat a section
        if (!sections.empty() && sections.size() < 16)
            sections.push_back(sections[rng() % sections.size()]);
        break;
    case 5: { // a new section of a known tag: a small context table, or bytes
        Section s;
        s.tag = Tags[rng() % sizeof Tags];
        if (s.tag == 0x2f) {
            const uint16_t t = uint16_t(rng() % 8);
            s.bytes = {uint8_t(t >> 8), uint8_t(t)};
            for (uint16_t i = 0; i < t; ++i) {
                s.bytes.push_back(0);
                s.bytes.push_back(uint8_t(rng() % 4));
            }
            s.bytes.insert(s.bytes.end(), {0, 0, 6, 'C', 'l', 'i', 'e', 'n', 't', 0});
        } else {
            s.bytes.resize(rng() % 16);
            for (uint8_t &b : s.bytes)
                b = uint8_t(rng());
        }
        sections.insert(sections.begin() + long(rng() % (sections.size() + 1)), std::move(s));
        break;
    }
    case 6: // swap two sections
        if (sections.size() >= 2)
            std::swap(sections[rng() % sections.size()], sections[rng() % sections.size()]);
        break;
    default: { // the bytes of one section
        if (sections.empty())
            break;
        Section &s = sections[rng() % sections.size()];
        if (s.bytes.empty())
            s.bytes.push_back(0);
        const size_t before = s.bytes.size();
        const size_t room = std::max(before, std::min<size_t>(maxSize, before + 64));
        s.bytes.resize(room);
        const size_t n = LLVMFuzzerMutate(s.bytes.data(), before, room);
        s.bytes.resize(n);
        break;
    }
    }
}

// The input, ending right before a page that may not be read.
class GuardedCopy {
public:
    GuardedCopy()
    {
        m_page = size_t(sysconf(_SC_PAGESIZE));
    }
    const char *place(const uint8_t *data, size_t size)
    {
        release();
        const size_t pages = (size + m_page - 1) / m_page + 1;
        m_length = (pages + 1) * m_page;
        m_base = static_cast<uint8_t *>(mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (m_base == MAP_FAILED)
            std::abort();
        uint8_t *guard = m_base + m_length - m_page;
        mprotect(guard, m_page, PROT_NONE);
        uint8_t *start = guard - size;
        if (size)
            std::memcpy(start, data, size);
        return reinterpret_cast<const char *>(start);
    }
    void release()
    {
        if (m_base && m_base != MAP_FAILED)
            munmap(m_base, m_length);
        m_base = nullptr;
    }
    ~GuardedCopy() { release(); }

private:
    size_t m_page = 4096;
    uint8_t *m_base = nullptr;
    size_t m_length = 0;
};

// Context and source text of every message record the file holds.
std::vector<std::pair<QByteArray, QByteArray>> messageKeys(const std::vector<Section> &sections)
{
    std::vector<std::pair<QByteArray, QByteArray>> keys;
    for (const Section &s : sections) {
        if (s.tag != 0x69)
            continue;
        QByteArray context, source;
        const std::vector<uint8_t> &m = s.bytes;
        size_t at = 0;
        while (at < m.size() && keys.size() < 2048) {
            const uint8_t field = m[at++];
            if (field == 1) {
                keys.emplace_back(context, source);
                continue;
            }
            if (m.size() - at < 4)
                break;
            const uint32_t length = u32(&m[at]);
            at += 4;
            if (length == 0xffffffffu)
                continue;
            if (length > m.size() - at)
                break;
            const QByteArray text(reinterpret_cast<const char *>(&m[at]), int(length));
            if (field == 6)
                source = text;
            else if (field == 7)
                context = text;
            at += length;
        }
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv, fuzz::Archive::None);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    std::minstd_rand rng(seed);
    std::vector<uint8_t> magic;
    std::vector<Section> sections;
    if (rng() % 16 == 0 || !parse(data, size, magic, sections))
        return LLVMFuzzerMutate(data, size, maxSize);
    const int rounds = 1 + int(rng() % 3);
    for (int i = 0; i < rounds; ++i)
        mutateStructure(sections, rng, maxSize);
    const size_t n = write(magic, sections, data, maxSize);
    return n ? n : LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static GuardedCopy copy;
    if (size > size_t(MaxTranslationFileSize))
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(copy.place(data, size), int(size));
    QTranslator translator;
    if (!loadTranslationFile(translator, bytes))
        return 0;

    std::vector<uint8_t> magic;
    std::vector<Section> sections;
    parse(data, size, magic, sections);
    std::vector<std::pair<QByteArray, QByteArray>> keys = messageKeys(sections);
    for (const char *context : {"Client", "Game", "GMessageBox", "MainWindow", "", "x"})
        for (const char *source : {"victory", "defeat", "e1m1name", "yes", "personname1", "", "dif0"})
            keys.emplace_back(QByteArray(context), QByteArray(source));
    for (const auto &key : keys) {
        for (int n : {-1, 0, 1, 2, 5, 11, 21, 101, 1000000}) {
            const QString text = translator.translate(key.first.constData(), key.second.constData(), nullptr, n);
            (void)text;
            (void)translator.translate(key.first.constData(), key.second.constData(), "comment", n);
        }
    }
    (void)translator.language();
    (void)translator.isEmpty();
    return 0;
}
