#pragma once
// The free list of a table of ids: a doubly linked chain through the unused
// ids. A freed id goes to the front, so the last freed id is the next one
// handed out. Id 0 is never in the chain.

#include <cstdint>

template <int32_t Size>
struct IdFreeList {
    int32_t previous[Size];
    int32_t next[Size];
    int32_t first;
    int32_t last;
    int32_t count;

    // The id at the front, taken out of the chain; 0 when none is free.
    int32_t take()
    {
        const int32_t id = first;
        if (id <= 0 || id >= Size)
            return 0;
        first = next[id];
        if (first)
            previous[first] = 0;
        else
            last = 0;
        --count;
        previous[id] = next[id] = 0;
        return id;
    }

    // Puts a freed id at the front of the chain.
    void giveBack(int32_t id)
    {
        previous[id] = 0;
        next[id] = first;
        if (first)
            previous[first] = id;
        else
            last = id;
        first = id;
        ++count;
    }
};
