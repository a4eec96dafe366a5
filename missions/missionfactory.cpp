#include "missions/missionfactory.h"

#include "missions/mission.h"
#include "missions/survival.h"

#include <cstring>

// The campaign classes of an episode are declared in "missions/episode<n>.h";
// the factory makes them as soon as that header is part of the tree.
#if __has_include("missions/episode1.h")
#include "missions/episode1.h"
#define MAKE_EPISODE1(cls) +[]() -> Mission * { return new cls; }
#else
#define MAKE_EPISODE1(cls) nullptr
#endif
#if __has_include("missions/episode2.h")
#include "missions/episode2.h"
#define MAKE_EPISODE2(cls) +[]() -> Mission * { return new cls; }
#else
#define MAKE_EPISODE2(cls) nullptr
#endif
#if __has_include("missions/episode3.h")
#include "missions/episode3.h"
#define MAKE_EPISODE3(cls) +[]() -> Mission * { return new cls; }
#else
#define MAKE_EPISODE3(cls) nullptr
#endif
#if __has_include("missions/episode4.h")
#include "missions/episode4.h"
#define MAKE_EPISODE4(cls) +[]() -> Mission * { return new cls; }
#else
#define MAKE_EPISODE4(cls) nullptr
#endif
#if __has_include("missions/episode5.h")
#include "missions/episode5.h"
#define MAKE_EPISODE5(cls) +[]() -> Mission * { return new cls; }
#else
#define MAKE_EPISODE5(cls) nullptr
#endif
#if __has_include("missions/episode6.h")
#include "missions/episode6.h"
#define MAKE_EPISODE6(cls) +[]() -> Mission * { return new cls; }
#else
#define MAKE_EPISODE6(cls) nullptr
#endif
#if __has_include("missions/episode7.h")
#include "missions/episode7.h"
#define MAKE_EPISODE7(cls) +[]() -> Mission * { return new cls; }
#else
#define MAKE_EPISODE7(cls) nullptr
#endif

namespace {

using Maker = Mission *(*)();

struct Entry {
    const char *key;
    Maker make;
};

const Entry s_entries[] = {
    {"e1m1", MAKE_EPISODE1(E1M1)}, {"e1m2", MAKE_EPISODE1(E1M2)}, {"e1m3", MAKE_EPISODE1(E1M3)},
    {"e1m4", MAKE_EPISODE1(E1M4)}, {"e1m5", MAKE_EPISODE1(E1M5)}, {"e1m6", MAKE_EPISODE1(E1M6)},
    {"e1m7", MAKE_EPISODE1(E1M7)}, {"e1m8", MAKE_EPISODE1(E1M8)}, {"e1m9", MAKE_EPISODE1(E1M9)},
    {"e2m1", MAKE_EPISODE2(E2M1)}, {"e2m2", MAKE_EPISODE2(E2M2)}, {"e2m3", MAKE_EPISODE2(E2M3)},
    {"e2m4", MAKE_EPISODE2(E2M4)}, {"e2m5", MAKE_EPISODE2(E2M5)}, {"e2m6", MAKE_EPISODE2(E2M6)},
    {"e2m7", MAKE_EPISODE2(E2M7)},
    {"e3m1", MAKE_EPISODE3(E3M1)}, {"e3m2", MAKE_EPISODE3(E3M2)}, {"e3m3", MAKE_EPISODE3(E3M3)},
    {"e3m4", MAKE_EPISODE3(E3M4)}, {"e3m5", MAKE_EPISODE3(E3M5)}, {"e3m6", MAKE_EPISODE3(E3M6)},
    {"e4m1", MAKE_EPISODE4(E4M1)}, {"e4m2", MAKE_EPISODE4(E4M2)}, {"e4m3", MAKE_EPISODE4(E4M3)},
    {"e4m4", MAKE_EPISODE4(E4M4)}, {"e4m5", MAKE_EPISODE4(E4M5)}, {"e4m6", MAKE_EPISODE4(E4M6)},
    {"e4m7", MAKE_EPISODE4(E4M7)},
    {"e5m1", MAKE_EPISODE5(E5M1)}, {"e5m2", MAKE_EPISODE5(E5M2)}, {"e5m3", MAKE_EPISODE5(E5M3)},
    {"e5m4", MAKE_EPISODE5(E5M4)}, {"e5m5", MAKE_EPISODE5(E5M5)}, {"e5m6", MAKE_EPISODE5(E5M6)},
    {"e5m7", MAKE_EPISODE5(E5M7)}, {"e5m8", MAKE_EPISODE5(E5M8)}, {"e5m9", MAKE_EPISODE5(E5M9)},
    {"e5m10", MAKE_EPISODE5(E5M10)},
    {"e6m1", MAKE_EPISODE6(E6M1)}, {"e6m2", MAKE_EPISODE6(E6M2)}, {"e6m3", MAKE_EPISODE6(E6M3)},
    {"e7m1", MAKE_EPISODE7(E7M1)}, {"e7m2", MAKE_EPISODE7(E7M2)}, {"e7m3", MAKE_EPISODE7(E7M3)},
    {"e7m4", MAKE_EPISODE7(E7M4)}, {"e7m5", MAKE_EPISODE7(E7M5)}, {"e7m6", MAKE_EPISODE7(E7M6)},
    {"survival", +[]() -> Mission * { return makeSurvival(); }},
};

const Entry *find(const QString &key)
{
    for (const Entry &e : s_entries) {
        if (key == QLatin1String(e.key))
            return &e;
    }
    return nullptr;
}

} // namespace

const QStringList &missionKeys()
{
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
    delete g_mission;
    return e->make() != nullptr && g_mission != nullptr;
}
