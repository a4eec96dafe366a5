/*
 * Maps a map key to its compiled mission through a fixed table searched linearly. Each entry's
 * maker creates the class with new, and the Mission constructor registers the object as g_mission.
 * createMission deletes any running mission first and reports success only when the maker returned
 * an object and a mission is registered.
 */
#include "missions/missionfactory.h"

#include "missions/mission.h"
#include "missions/survival.h"

#include <cstring>

#include "missions/episode1.h"
#include "missions/episode2.h"
#include "missions/episode3.h"
#include "missions/episode4.h"
#include "missions/episode5.h"
#include "missions/episode6.h"
#include "missions/episode7.h"

namespace {

using Maker = Mission *(*)();

// A mission class registers itself with its constructor (it sets g_mission).
template <class T>
Mission *make()
{
    // The returned pointer need not be kept: the object lives on as g_mission until stopMission or
    // the next createMission deletes it.
    return new T;
}

struct Entry {
    const char *key;
    Maker make;
};

// Table order is campaign order, which missionKeys reproduces; "survival" goes through
// makeSurvival instead of make<T>.
const Entry s_entries[] = {
    {"e1m1", make<E1M1>}, {"e1m2", make<E1M2>}, {"e1m3", make<E1M3>},
    {"e1m4", make<E1M4>}, {"e1m5", make<E1M5>}, {"e1m6", make<E1M6>},
    {"e1m7", make<E1M7>}, {"e1m8", make<E1M8>}, {"e1m9", make<E1M9>},
    {"e2m1", make<E2M1>}, {"e2m2", make<E2M2>}, {"e2m3", make<E2M3>},
    {"e2m4", make<E2M4>}, {"e2m5", make<E2M5>}, {"e2m6", make<E2M6>},
    {"e2m7", make<E2M7>},
    {"e3m1", make<E3M1>}, {"e3m2", make<E3M2>}, {"e3m3", make<E3M3>},
    {"e3m4", make<E3M4>}, {"e3m5", make<E3M5>}, {"e3m6", make<E3M6>},
    {"e4m1", make<E4M1>}, {"e4m2", make<E4M2>}, {"e4m3", make<E4M3>},
    {"e4m4", make<E4M4>}, {"e4m5", make<E4M5>}, {"e4m6", make<E4M6>},
    {"e4m7", make<E4M7>},
    {"e5m1", make<E5M1>}, {"e5m2", make<E5M2>}, {"e5m3", make<E5M3>},
    {"e5m4", make<E5M4>}, {"e5m5", make<E5M5>}, {"e5m6", make<E5M6>},
    {"e5m7", make<E5M7>}, {"e5m8", make<E5M8>}, {"e5m9", make<E5M9>},
    {"e5m10", make<E5M10>},
    {"e6m1", make<E6M1>}, {"e6m2", make<E6M2>}, {"e6m3", make<E6M3>},
    {"e7m1", make<E7M1>}, {"e7m2", make<E7M2>}, {"e7m3", make<E7M3>},
    {"e7m4", make<E7M4>}, {"e7m5", make<E7M5>}, {"e7m6", make<E7M6>},
    {"survival", +[]() -> Mission * { return makeSurvival(); }},
};

const Entry *find(const QString &key)
{
    // Exact, case-sensitive match: "E1M1" finds nothing.
    for (const Entry &e : s_entries) {
        if (key == QLatin1String(e.key))
            return &e;
    }
    return nullptr;
}

} // namespace

const QStringList &missionKeys()
{
    // Built once from the table on the first call, then shared.
    static const QStringList keys = [] {
        QStringList list;
        for (const Entry &e : s_entries)
            list << QString::fromLatin1(e.key);
        return list;
    }();
    return keys;
}

bool missionClassExists(const QString &key)
{
    const Entry *e = find(key);
    return e && e->make;
}

bool createMission(const QString &key)
{
    const Entry *e = find(key);
    if (!e || !e->make)
        return false;
    // Deleted before the maker runs, so the old destructor clears g_mission before the new
    // constructor sets it.
    delete g_mission;
    return e->make() != nullptr && g_mission != nullptr;
}
