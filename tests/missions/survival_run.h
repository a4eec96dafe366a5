#pragma once
// A seeded, headless survival game on the generated "maps/survival.map" for
// the mission tests: one invulnerable soldier in the middle firing at the
// nearest creature, and a log of every creature the mission makes (kind,
// cell, game time, health, what it carries right after the mission's step).

#include "missions/missionworld.h"
#include "missions/survival.h"
#include "tests/missions/mission_fixture.h"
#include "world/digest.h"
#include "world/effect.h"
#include "world/item.h"
#include "world/monster.h"
#include "world/trooperrestore.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

namespace missiontest {

struct Made {
    int32_t id = 0;
    int32_t kind = 0;
    int32_t x = 0, y = 0;
    int32_t time = 0;
    float health = 0.0f;
    int32_t batFrom = 0, batTo = 0; // the bat window when it was made
    // What it carries right after the mission's step: (kind, value, lifetime).
    std::vector<std::tuple<int32_t, int32_t, int32_t>> items;

    bool operator==(const Made &o) const
    {
        return id == o.id && kind == o.kind && x == o.x && y == o.y && time == o.time && health == o.health
            && items == o.items;
    }
};

struct RunResult {
    std::vector<Made> log;
    std::vector<uint64_t> digests; // every 100 s
    int32_t peakObjects = 0;
    int32_t soldierId = 0;
};

// The soldier turns to the nearest living creature.
inline void aimAtNearest(Trooper &soldier)
{
    int64_t best = std::numeric_limits<int64_t>::max();
    for (int32_t id = g_sideLists[2].head; id;) {
        const WorldObject *o = objectById(id);
        if (!o)
            break;
        id = o->sideNext;
        if (!o->placed || o->health <= 0.0f || !(o->flags & ObjMonster))
            continue;
        const int64_t dx = int64_t(o->x) - soldier.x, dy = int64_t(o->y) - soldier.y;
        const int64_t d = (dx >> 8) * (dx >> 8) + (dy >> 8) * (dy >> 8);
        if (d < best) {
            best = d;
            soldier.aimX = o->x;
            soldier.aimY = o->y;
        }
    }
}

// Loads the survival map with one soldier and plays `ms` of game time through
// the game's tick; `stampGround` stamps the updates into the ground target as
// a game that draws does.
inline RunResult playSurvival(FakeGame &game, uint32_t seed, int32_t ms, bool effects, bool stampGround = false)
{
    RunResult result;
    clearObjectTable();
    resetGameClocks();
    g_effectsOn = effects;
    if (effects)
        resetEffectPool();
    g_randomState = seed;
    g_mapHooks.createSoldiers = [&game, &result] {
        Trooper *t = createSoldier(1, 0, GColor(1, 1, 1, 1), nullptr);
        EXPECT_NE(t, nullptr);
        if (!t)
            return;
        t->invulnerable = true; // as "/zun" makes it
        game.soldiers = {t->id};
        result.soldierId = t->id;
    };
    g_missionHooks.creatureMade = [&result](WorldObject *c) {
        Made m;
        m.id = c->id;
        m.kind = c->kind;
        m.x = c->cellX;
        m.y = c->cellY;
        m.time = g_gameTime;
        m.health = c->health;
        if (const auto *s = dynamic_cast<const Survival *>(g_mission)) {
            m.batFrom = s->batFrom;
            m.batTo = s->batTo;
        }
        result.log.push_back(m);
    };
    EXPECT_TRUE(g_map.load(QStringLiteral("survival")));
    EXPECT_NE(dynamic_cast<Survival *>(g_mission), nullptr);
    Trooper *soldier = trooperById(result.soldierId);
    EXPECT_NE(soldier, nullptr);
    if (!soldier || !g_mission)
        return result;
    soldier->firing = true;

    size_t inspected = 0;
    WorldTick tick;
    tick.stampGround = stampGround;
    tick.beforeUpdates = [&] {
        const bool stepped = missionStep();
        for (; inspected < result.log.size(); ++inspected) {
            Made &m = result.log[inspected];
            const WorldObject *c = objectById(m.id);
            if (!c)
                continue;
            if (const CarriedGroup *g = groupById(c->carriedGroup)) {
                for (int32_t member : g->members()) {
                    const Item *item = itemById(member);
                    int32_t value = 0;
                    if (const auto *w = dynamic_cast<const Weapon *>(item))
                        value = w->value;
                    else if (const auto *b = dynamic_cast<const Bullets *>(item))
                        value = b->value;
                    m.items.emplace_back(item->kind, value, item->lifetime);
                }
            }
        }
        aimAtNearest(*soldier);
        return stepped;
    };
    while (g_gameTime < ms) {
        runWorldTick(tick);
        result.peakObjects = std::max(result.peakObjects, g_objectCount);
        if (g_gameTime % 100000 == 0)
            result.digests.push_back(worldDigest());
    }
    result.digests.push_back(worldDigest());
    g_mapHooks.createSoldiers = nullptr;
    g_missionHooks.creatureMade = nullptr;
    return result;
}

} // namespace missiontest
