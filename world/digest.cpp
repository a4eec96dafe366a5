/*
 * Hashes the world state so that two runs of the same game can be compared, and prints the same
 * values as readable text. Hasher folds each value into a 64-bit FNV-1a hash four bytes at a time.
 * worldDigest feeds it the random state, the clocks and the object count, then every object in the
 * order of the all-objects list, adding the Body fields for objects flagged ObjBody. The order of
 * the add calls is part of the result, so reordering them or adding a field changes every digest.
 */
#include "world/digest.h"

#include "world/body.h"
#include "world/clocks.h"
#include "world/random.h"
#include "world/worldobject.h"

#include <QStringList>
#include <cstring>

namespace {

// FNV-1a over little-endian words; floats by their bit patterns.
class Hasher {
public:
    // Feeds the low byte first, so the hash does not depend on the machine's byte order; each byte
    // is XORed in, then multiplied by the FNV 64-bit prime.
    void add(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            m_hash ^= (v >> (8 * i)) & 0xffu;
            m_hash *= 0x100000001b3ull;
        }
    }
    void add(int32_t v) { add(uint32_t(v)); }
    void add(bool v) { add(uint32_t(v ? 1 : 0)); }
    // Goes by the bit pattern, so 0.0 and -0.0 hash differently and a NaN hashes by its exact
    // bits; memcpy reads the bits without breaking aliasing rules.
    void add(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        add(bits);
    }
    uint64_t value() const { return m_hash; }

private:
    uint64_t m_hash = 0xcbf29ce484222325ull;
};

// Reads the next id before calling f, and an id with no object ends the walk early.
template <class F>
void forEachObject(F f)
{
    for (int32_t i = g_allObjects.head; i;) {
        WorldObject *o = objectById(i);
        if (!o)
            break;
        i = o->allNext;
        f(o);
    }
}

} // namespace

uint64_t worldDigest()
{
    Hasher h;
    h.add(g_randomState);
    h.add(g_frameTime);
    h.add(g_fullTime);
    h.add(g_gameTime);
    h.add(g_objectCount);
    forEachObject([&h](WorldObject *o) {
        h.add(o->id);
        h.add(o->kind);
        h.add(o->flags);
        h.add(o->placed);
        h.add(o->x);
        h.add(o->y);
        h.add(o->heading);
        h.add(o->health);
        h.add(o->fire);
        h.add(o->poison);
        h.add(o->freeze);
        h.add(o->statusSource);
        h.add(o->removeRequested);
        h.add(o->layer);
        h.add(o->side);
        h.add(o->carriedGroup);
        if (o->flags & ObjBody) {
            const Body *b = static_cast<const Body *>(o);
            h.add(b->velocityX);
            h.add(b->velocityY);
            h.add(b->collisionCount);
            h.add(b->lastBlocker);
            h.add(b->target);
            h.add(b->timer);
        }
    });
    return h.value();
}

QString worldDigestText()
{
    QStringList lines;
    // The random state is printed as 8 hex digits and the digest as 16, zero-padded; the floats
    // below use 9 significant digits, which is enough to tell any two different floats apart.
    lines << QStringLiteral("random %1 frame %2 full %3 game %4 objects %5 digest %6")
                 .arg(g_randomState, 8, 16, QLatin1Char('0'))
                 .arg(g_frameTime)
                 .arg(g_fullTime)
                 .arg(g_gameTime)
                 .arg(g_objectCount)
                 .arg(worldDigest(), 16, 16, QLatin1Char('0'));
    forEachObject([&lines](WorldObject *o) {
        QString line = QStringLiteral("%1 kind %2 flags %3 at %4,%5%6 heading %7 health %8 status %9/%10/%11 by %12")
                           .arg(o->id)
                           .arg(o->kind)
                           .arg(o->flags, 0, 16)
                           .arg(o->x)
                           .arg(o->y)
                           .arg(o->placed ? QString() : QStringLiteral(" (unplaced)"))
                           .arg(double(o->heading), 0, 'g', 9)
                           .arg(double(o->health), 0, 'g', 9)
                           .arg(double(o->fire), 0, 'g', 9)
                           .arg(double(o->poison), 0, 'g', 9)
                           .arg(double(o->freeze), 0, 'g', 9)
                           .arg(o->statusSource);
        // Only velocity and collision count are printed here, so two equal texts can still come
        // from different digests when target, timer or lastBlocker differ.
        if (o->flags & ObjBody) {
            const Body *b = static_cast<const Body *>(o);
            line += QStringLiteral(" velocity %1,%2 collisions %3")
                        .arg(double(b->velocityX), 0, 'g', 9)
                        .arg(double(b->velocityY), 0, 'g', 9)
                        .arg(b->collisionCount);
        }
        lines << line;
    });
    return lines.join(QLatin1Char('\n'));
}
