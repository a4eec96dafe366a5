#pragma once
// Scans and writes of one row of a grid plane, four words at a time. Bodies
// with large footprints test and stamp hundreds of cells per move; the rows
// are contiguous words, so vector compares do the bulk.

#include <cstddef>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gridrow {

typedef int32_t Lanes __attribute__((vector_size(16)));

inline Lanes load(const int32_t *p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline bool anyLane(Lanes mask)
{
#ifdef __SSE2__
    return _mm_movemask_epi8(__m128i(mask)) != 0;
#else
    uint64_t half[2];
    std::memcpy(half, &mask, sizeof half);
    return (half[0] | half[1]) != 0;
#endif
}

} // namespace gridrow

// The first word of the row that holds neither 0 nor `self`, else 0. Rows of
// four words or more are tested in steps of four, the last step overlapping
// the one before.
inline int32_t firstOtherId(const int32_t *row, size_t span, int32_t self)
{
    using namespace gridrow;
    if (span >= 4) {
        bool any = false;
        for (size_t i = 0;; i += 4) {
            const size_t at = i + 4 <= span ? i : span - 4;
            const Lanes v = load(row + at);
            if (anyLane((v != 0) & (v != self))) {
                any = true;
                break;
            }
            if (at + 4 == span)
                break;
        }
        if (!any)
            return 0;
    }
    for (size_t i = 0; i < span; ++i)
        if (row[i] != 0 && row[i] != self)
            return row[i];
    return 0;
}

// Every word of the row equal to `from` becomes `to`. The steps of four
// overlap as above: a word already replaced does not equal `from` again.
inline void replaceInRow(int32_t *row, size_t span, int32_t from, int32_t to)
{
    using namespace gridrow;
    if (span < 4 || from == to) {
        for (size_t i = 0; i < span; ++i)
            if (row[i] == from)
                row[i] = to;
        return;
    }
    for (size_t i = 0;; i += 4) {
        const size_t at = i + 4 <= span ? i : span - 4;
        const Lanes v = load(row + at);
        const Lanes hit = v == from;
        if (anyLane(hit)) {
            const Lanes out = (v & ~hit) | (Lanes{to, to, to, to} & hit);
            std::memcpy(row + at, &out, sizeof out);
        }
        if (at + 4 == span)
            break;
    }
}

// Every word of the row becomes 0. The runs a step clears are short (one
// cell per row after a step sideways): stores in place, the steps of four
// overlapping as above, cost less than a call of memset.
inline void clearRow(int32_t *row, size_t span)
{
    using namespace gridrow;
    if (span < 4) {
        // Spelt out: the compiler makes a loop here a string store.
        if (span > 0)
            row[0] = 0;
        if (span > 1)
            row[1] = 0;
        if (span > 2)
            row[2] = 0;
        return;
    }
    const Lanes zero = {0, 0, 0, 0};
    for (size_t i = 0;; i += 4) {
        const size_t at = i + 4 <= span ? i : span - 4;
        std::memcpy(row + at, &zero, sizeof zero);
        if (at + 4 == span)
            break;
    }
}
