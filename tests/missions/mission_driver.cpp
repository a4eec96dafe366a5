// The mission driver's checks and clear policy (see mission_driver.h).

#include "tests/missions/mission_driver.h"

#include <algorithm>
#include <climits>
#include <deque>

namespace missiontest {

// Every field not set here keeps its DriveOptions default: the 15-minute bound, difficulty 0 and
// effects off.
DriveOptions quiet(const char *key, int32_t players)
{
    DriveOptions o;
    o.key = QLatin1String(key);
    o.players = players;
    o.seed = 77;
    o.clear = false;
    return o;
}

QString useName(int32_t kind, bool smallSpawner)
{
    // The table is indexed directly by the kind value, so its order has to follow the kind
    // numbering from KindAlien to KindBat; the empty leading entries only hold those index places.
    static const char *const names[] = {"", "", "alien", "zombie", "spider", "mantis", "lightworm", "medusa",
                                        "scorp", "farshman", "bug", "brain", "gecko", "ptero", "bat"};
    if (kind >= KindAlien && kind <= KindBat)
        return QLatin1String(names[kind]);
    // A spawner's name depends on its size, which the kind alone does not carry; callers pass
    // smallSpawner from the spawner itself.
    if (kind == KindSpawner)
        return QLatin1String(smallSpawner ? "minispawner" : "spawner");
    // Any other kind gives an empty string, which finish() treats as "not a creature to check
    // against the use list".
    return QString();
}

QStringList hiddenAreaFaults(bool opened)
{
    QStringList faults;
    // Every wall in the used-wall list is scanned once per hidden area, so the cost is areas times
    // walls.
    for (auto it = g_hiddenAreas.cbegin(); it != g_hiddenAreas.cend(); ++it) {
        QStringList walls;
        bool open = false;
        for (int32_t id = g_wallRecords.firstUsed; id; id = g_wallRecords[id].next) {
            const Wall &wall = g_wallRecords[id];
            if (wall.hiddenArea == it.key()) {
                walls << wall.name;
                // An area counts as opened when at least one of its naming walls is open, not all
                // of them.
                open = open || !wall.closed;
            }
        }
        // A wall-less area is always a fault; the "never opened" fault is only reported when
        // opened is asked for and the area does have walls.
        if (walls.isEmpty())
            faults << QStringLiteral("hidden area %1: no wall reveals it").arg(it.key());
        else if (opened && !open)
            faults << QStringLiteral("hidden area %1: its wall %2 never opened").arg(it.key(), walls.join('/'));
    }
    return faults;
}

// Marks the cells touched or enclosed by each wall that is treated as closed. With forceAll, every
// named wall is set to closed or open by allOpen, while unnamed walls keep their real state; a
// name in forceOpen opens that wall regardless.
void CellGrid::build(const QSet<QString> &forceOpen, bool forceAll, bool allOpen)
{
    w = g_map.width;
    h = g_map.height;
    // Every cell is reset to open first, so a rebuild after a wall opens drops its old blocked
    // cells.
    blocked.assign(size_t(w) * size_t(h), 0);
    for (int32_t id = g_wallRecords.firstUsed; id; id = g_wallRecords[id].next) {
        const Wall &wall = g_wallRecords[id];
        bool closed = wall.closed != 0;
        if (forceAll && !wall.name.isEmpty())
            closed = !allOpen;
        if (forceOpen.contains(wall.name))
            closed = false;
        if (!closed)
            continue;
        std::vector<mapdesc::Point> pts;
        // Edge points are fixed-point; shifting by 16 gives cell coordinates. The walk stops at
        // lastEdge or at a zero link, whichever comes first.
        for (int32_t e = wall.firstEdge; e; e = g_wallEdges[e].nextInWall) {
            const MapPoint &a = g_mapPoints[g_wallEdges[e].pointA];
            pts.push_back({a.x >> 16, a.y >> 16});
            if (e == wall.lastEdge)
                break;
        }
        markOutline(pts);
    }
}

// Breadth-first search, so the first goal cell dequeued is the one fewest 4-way steps away. In
// from, -2 marks an unvisited cell and -1 marks the start.
std::vector<std::pair<int32_t, int32_t>> CellGrid::path(int32_t sx, int32_t sy, const mapdesc::Rect &goal, int32_t f) const
{
    std::vector<int32_t> from(size_t(w) * size_t(h), -2);
    std::deque<int32_t> queue;
    auto index = [this](int32_t x, int32_t y) { return y * w + x; };
    // An off-map start is clamped onto the edge. The start cell itself is searched from even when
    // the body does not fit there; only the cells after it must fit.
    sx = std::clamp(sx, 0, w - 1);
    sy = std::clamp(sy, 0, h - 1);
    from[size_t(index(sx, sy))] = -1;
    queue.push_back(index(sx, sy));
    int32_t found = -1;
    while (!queue.empty()) {
        const int32_t c = queue.front();
        queue.pop_front();
        const int32_t x = c % w, y = c / w;
        if (goal.contains(x, y) && fits(x, y, f)) {
            found = c;
            break;
        }
        // The neighbour order (right, left, down, up) decides which of several equally near goal
        // cells is found first.
        const int32_t next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto &n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                continue;
            const int32_t i = index(n[0], n[1]);
            if (from[size_t(i)] != -2 || !fits(n[0], n[1], f))
                continue;
            from[size_t(i)] = c;
            queue.push_back(i);
        }
    }
    std::vector<std::pair<int32_t, int32_t>> cells;
    // The chain is followed back to the -1 of the start, inserting at the front so the result runs
    // start-first. Example: start (2,3), goal hit at (4,3) gives (2,3),(3,3),(4,3). When found
    // stays -1, the loop never runs and the result is empty.
    for (int32_t c = found; c >= 0; c = from[size_t(c)])
        cells.insert(cells.begin(), {c % w, c / w});
    return cells;
}

void CellGrid::markOutline(const std::vector<mapdesc::Point> &pts)
{
    // Fewer than three points enclose no area, so such a wall blocks nothing.
    if (pts.size() < 3)
        return;
    int32_t x0 = w, y0 = h, x1 = 0, y1 = 0;
    for (const auto &p : pts) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // The box starts one cell left of and above the outline. An edge lying on cell line x0 touches
    // cell x0-1, whose box ends at x0; without this, such cells would be missed.
    for (int32_t y = std::max(0, y0 - 1); y <= std::min(h - 1, y1); ++y)
        for (int32_t x = std::max(0, x0 - 1); x <= std::min(w - 1, x1); ++x) {
            // A cell is solid when its centre lies inside the polygon or any edge, including the
            // closing edge from the last point back to the first, touches its unit box.
            bool solid = mapdesc::pointInPolygon(x + 0.5, y + 0.5, pts, int(pts.size()));
            for (size_t i = 0; !solid && i < pts.size(); ++i) {
                const auto &a = pts[i], &b = pts[(i + 1) % pts.size()];
                solid = mapdesc::segmentTouchesBox(a.x, a.y, b.x, b.y, x, y, x + 1, y + 1);
            }
            if (solid)
                blocked[size_t(y) * size_t(w) + size_t(x)] = 1;
        }
}

DriveResult MissionDriver::run()
{
    // On a failed load, the result already holds the contract line, and finish() is not run.
    if (!load())
        return m_result;
    while (!m_result.ended && g_gameTime < m_options.boundMs)
        tick();
    finish();
    return m_result;
}

// The hooks are set before g_map.load, so the soldiers and creatures made while loading are
// caught; m_start is read from soldier 1 right after the load.
bool MissionDriver::load()
{
    clearObjectTable();
    resetGameClocks();
    g_effectsOn = m_options.effects;
    if (m_options.effects)
        resetEffectPool();
    g_randomState = m_options.seed;
    g_playerCount = m_options.players;
    m_game.level = m_options.difficulty;
    m_game.soldiers.clear();
    m_log.clear();
    // Soldiers are created for slots 1..players in order, so soldier(n) is slot n. The first
    // failed creation stops the loop, leaving fewer soldiers and skipping afterSoldiers.
    g_mapHooks.createSoldiers = [this] {
        for (int32_t slot = 1; slot <= m_options.players; ++slot) {
            Trooper *t = createSoldier(slot, 0, GColor(1, 1, 1, 1), nullptr);
            if (!t)
                return;
            t->invulnerable = true;
            m_game.soldiers.push_back(t->id);
        }
        if (m_options.afterSoldiers)
            m_options.afterSoldiers();
    };
    g_missionHooks.endGame = [this](int32_t result, int32_t next) {
        // Only the first end counts; a later call cannot overwrite the result or the time.
        if (m_result.ended)
            return;
        m_result.ended = true;
        m_result.result = result;
        m_result.next = next;
        m_result.timeMs = g_gameTime;
    };
    g_missionHooks.creatureMade = [this](WorldObject *c) { m_result.kinds.insert(c->kind); };
    m_result.loaded = g_map.load(m_options.key);
    if (!m_result.loaded) {
        m_result.contract << QStringLiteral("the map does not load");
        return false;
    }
    // A description that fails to load is recorded as a contract line but the run goes on; m_desc
    // then keeps what it held before, and its gates and use list are checked from that.
    try {
        m_desc = mapdesc::load(QStringLiteral(PELTORIN_SOURCE_DIR "/data"), m_options.key);
    } catch (const std::exception &e) {
        m_result.contract << QString::fromStdString(e.what());
    }
    m_grid.build();
    // This snapshot is what tick() compares against to notice a wall opening.
    m_walls = wallState();
    if (Trooper *lead = soldier(1))
        m_start = {lead->cellX, lead->cellY};
    // Only the first pass also checks items, which are laid out with the map.
    checkObjects(true);
    checkHiddenAreas(false);
    checkGates();
    buildAvoidGrid();
    return true;
}

void MissionDriver::tick()
{
    // Acting comes before gameTick so that this tick's kills, wall breaks and moves are simulated
    // in the same tick.
    if (m_options.clear)
        act();
    gameTick();
    // A change in any wall's closed flag redraws the grid. It also drops every cached route and
    // every unreachable goal, and forces the avoid grid to rebuild even if the triggers are
    // unchanged.
    if (wallState() != m_walls) {
        m_walls = wallState();
        m_grid.build();
        m_paths.clear();
        m_unreachable.clear(); // a door opened: try every goal again
        m_avoidStale = true;
    }
    buildAvoidGrid();
    checkObjects(false);
}

void MissionDriver::finish()
{
    for (const QString &line : m_log.lines) {
        // Error lines are recognised solely by their three-space indent.
        if (line.startsWith(QLatin1String("   ")))
            m_result.errorLines << line;
    }
    const QStringList used = m_desc.use;
    for (int32_t kind : m_result.kinds) {
        if (kind == KindSpawner)
            continue; // named by the object checks, which see its size
        const QString name = useName(kind);
        if (!name.isEmpty() && !used.contains(name))
            m_result.contract << QStringLiteral("kind %1 is made but not in use").arg(name);
    }
    for (const QString &n : m_spawnerNames)
        if (!used.contains(n))
            m_result.contract << QStringLiteral("kind %1 is made but not in use").arg(n);
    // The "opened" rule only applies to clear runs that ended, since a mission that was only
    // ticked or timed out need not have opened anything.
    if (m_options.clear && m_result.ended)
        checkHiddenAreas(true);
    m_result.digest = worldDigest();
    if (!m_result.ended) {
        m_result.timeMs = g_gameTime;
        m_result.state = stateText();
    }
    // The hooks capture this, so they are cleared before the driver goes away.
    g_mapHooks.createSoldiers = nullptr;
    g_missionHooks.endGame = nullptr;
    g_missionHooks.creatureMade = nullptr;
}

// Example: "kill counter 3; waves w0 5+ w2 0; exit disabled; soldier 1 at 10,12". A wave is listed
// only when it has a timer, with "+" while that timer runs.
QString MissionDriver::stateText() const
{
    QString s;
    if (const auto *c = qobject_cast<const CampaignMission *>(g_mission)) {
        s += QStringLiteral("kill counter %1; waves").arg(c->killCounter);
        for (int32_t n = 0; n < CampaignMission::MaxWaves; ++n)
            if (c->wave[n].timer)
                s += QStringLiteral(" w%1 %2%3").arg(n).arg(c->wave[n].count).arg(c->wave[n].timer->isRunning() ? "+" : "");
    }
    if (g_mission) {
        const Region *exit = regionById(g_mission->exitRegion());
        s += QStringLiteral("; exit %1").arg(!exit ? "none" : exit->enabled ? "enabled" : "disabled");
    }
    for (int32_t n = 1; soldier(n); ++n)
        s += QStringLiteral("; soldier %1 at %2,%3").arg(n).arg(soldier(n)->cellX).arg(soldier(n)->cellY);
    return s;
}

// A soldier that is not a walker heads back to the start, avoiding triggers. Only walkers decide
// the result, which is true even when a walker cannot move. Example: walkers=1 with four players
// sends soldier 1 to the goal and soldiers 2 to 4 to the start.
bool MissionDriver::walkTo(const mapdesc::Rect &goal, int32_t walkers, bool avoid)
{
    bool all = true;
    for (int32_t n = 1; n <= int32_t(m_game.soldiers.size()); ++n) {
        Trooper *t = soldier(n);
        if (!t)
            continue;
        const bool walker = walkers < 0 || n <= walkers;
        if (!walker) {
            step(t, startRect(), true);
            continue;
        }
        if (goal.contains(t->cellX, t->cellY))
            continue;
        all = false;
        step(t, goal, avoid);
    }
    return all;
}

void MissionDriver::step(Trooper *t, const mapdesc::Rect &goal, bool avoid)
{
    {
        // A goal already known to be unreachable, or blocked while avoiding, is not searched again
        // until its set is cleared.
        if (goal.contains(t->cellX, t->cellY) || m_unreachable.count(goalKey(goal))
            || (avoid && m_blocked.count(goalKey(goal))))
            return;
        auto &path = m_paths[t->id];
        // The goal key is doubled and the avoid bit put in the low bit, so the same rectangle
        // walked with and without avoiding gets two distinct cached routes.
        const int64_t key = goalKey(goal) * 2 + (avoid ? 1 : 0);
        // A new goal, or pushed off the way: a fresh route.
        if (path.size() <= 1 || path.back().first != key
            || path.front().second != std::make_pair(t->cellX, t->cellY))
            path = route(t, goal, avoid);
        if (path.size() <= 1) {
            // Cut off by a trigger region only until the regions change.
            (avoid ? m_blocked : m_unreachable).insert(goalKey(goal));
            return;
        }
        // The front of a route is the soldier's own cell; dropping it and moving onto the new
        // front gives exactly one cell per call.
        path.erase(path.begin());
        setObjectCell(t, path.front().second.first, path.front().second.second);
    }
}

std::vector<MissionDriver::Step> MissionDriver::route(Trooper *t, const mapdesc::Rect &goal, bool avoid) const
{
    std::vector<Step> out;
    const int64_t key = goalKey(goal) * 2 + (avoid ? 1 : 0);
    // Every cell is tagged with the goal key, so step() can tell from the back entry which goal
    // and mode a cached route serves.
    for (const auto &c : (avoid ? m_avoid : m_grid).path(t->cellX, t->cellY, goal, t->footprint))
        out.push_back({key, c});
    return out;
}

std::vector<int32_t> MissionDriver::enabledTriggers() const
{
    std::vector<int32_t> ids;
    // Objects are scanned in list order, and regionById on an object's id picks out the regions.
    // The fixed order lets buildAvoidGrid compare two lists with ==.
    for (int32_t id = g_allObjects.head; g_mission && id;) {
        const WorldObject *o = objectById(id);
        if (!o)
            break;
        id = o->allNext;
        const Region *r = regionById(o->id);
        if (r && r->enabled && r->id != g_mission->exitRegion()
            && !g_mission->eventSlot(r->id, QStringLiteral("in")).isEmpty())
            ids.push_back(r->id);
    }
    return ids;
}

void MissionDriver::buildAvoidGrid()
{
    const std::vector<int32_t> triggers = enabledTriggers();
    // The grid is rebuilt only when the trigger list differs or a wall change marked it stale.
    if (triggers == m_triggers && !m_avoidStale)
        return;
    m_avoidStale = false;
    m_triggers = triggers;
    m_avoid = m_grid;
    for (int32_t id : triggers) {
        const mapdesc::Rect r = regionRect(*regionById(id));
        // Each trigger rectangle is clipped to the map; for example x=4, y=5, w=2, h=1 blocks
        // cells (4,5) and (5,5).
        for (int32_t y = std::max(0, r.y); y < std::min(m_avoid.h, r.y + r.h); ++y)
            for (int32_t x = std::max(0, r.x); x < std::min(m_avoid.w, r.x + r.w); ++x)
                m_avoid.blocked[size_t(y) * size_t(m_avoid.w) + size_t(x)] = 1;
    }
    // Blocked goals may open under the new triggers, and cached routes may now cross one, so both
    // are dropped.
    m_blocked.clear();
    m_paths.clear();
}

std::vector<uint8_t> MissionDriver::wallState() const
{
    std::vector<uint8_t> s;
    for (int32_t id = g_wallRecords.firstUsed; id; id = g_wallRecords[id].next)
        s.push_back(g_wallRecords[id].closed);
    return s;
}

void MissionDriver::act()
{
    // The damage is credited to the first soldier, or to 0 when there are none.
    const int32_t attacker = m_game.soldiers.empty() ? 0 : m_game.soldiers.front();
    std::vector<int32_t> targets;
    // Targets are collected first and damaged afterwards, since kills can change the object list
    // being walked.
    for (int32_t id = g_allObjects.head; id;) {
        WorldObject *o = objectById(id);
        if (!o)
            break;
        id = o->allNext;
        if (!o->placed || o->health <= 0.0f || o->isDying())
            continue;
        if ((o->flags & ObjMonster) || o->kind == KindBox)
            targets.push_back(o->id);
    }
    for (int32_t id : targets) {
        if (WorldObject *o = objectById(id))
            applyDamage(attacker, id, o->health + 1.0e6f, 0.0f, 0.0f);
    }
    for (int32_t id = g_wallRecords.firstUsed; id; id = g_wallRecords[id].next) {
        const Wall &wall = g_wallRecords[id];
        // Only closed walls with health left and at least one edge are broken; the damage goes
        // through the first edge.
        if (wall.closed && wall.health > 0.0f && wall.firstEdge)
            damageMapElement(wall.firstEdge, wall.health + 1.0f);
    }
    walkPolicy();
}

void MissionDriver::walkPolicy()
{
    Trooper *lead = soldier(1);
    if (!lead || !g_mission)
        return;
    // A region that turned itself off while the walkers stood in it fired.
    for (const auto &entered : m_inside) {
        const Region *r = regionById(entered.first);
        if (r && !r->enabled)
            m_visited.insert(r->id);
    }
    // The exit once enabled.
    if (const Region *exit = regionById(g_mission->exitRegion())) {
        if (exit->enabled) {
            // The exit is walked to by every soldier without avoiding triggers, and it takes
            // priority over all else.
            walkTo(regionRect(*exit));
            return;
        }
    }
    // The nearest open trigger region not yet visited.
    const Region *best = nullptr;
    int64_t bestD = INT64_MAX;
    for (int32_t id = g_allObjects.head; id;) {
        WorldObject *o = objectById(id);
        if (!o)
            break;
        id = o->allNext;
        const Region *r = regionById(o->id);
        if (!r || !r->enabled || r->id == g_mission->exitRegion() || m_visited.count(r->id)
            || g_mission->eventSlot(r->id, QStringLiteral("in")).isEmpty()
            || m_unreachable.count(goalKey(regionRect(*r))))
            continue;
        // distance2 subtracts the fixed-point values and then shifts to cells, so a lead at x
        // 10<<16 and a region at 7<<16 give dx 3. The region's corner is used, not its centre.
        const int64_t d = distance2(lead, r->x, r->y);
        if (d < bestD) {
            bestD = d;
            best = r;
        }
    }
    if (best) {
        // A one-soldier region wants one walker, an all-player one every soldier.
        if (walkTo(regionRect(*best), best->requiredCount)) {
            int32_t &since = m_inside[best->id];
            if (since == 0)
                since = g_gameTime;
            // Held for the stay; a reusable region counts as visited then.
            if (g_gameTime - since > best->stayDelay + 600)
                m_visited.insert(best->id);
        }
        return;
    }
    // The nearest pick-up on the ground not yet visited.
    const Item *item = nullptr;
    bestD = INT64_MAX;
    for (int32_t i = g_items.head; i;) {
        const Item *it = itemById(i);
        if (!it)
            break;
        i = it->nextItem;
        // Only kinds from KindWeapon upward count as pick-ups. Items that are removed, about to be
        // removed or already visited are skipped.
        if (!it->placed || it->removeRequested || m_visited.count(it->id) || it->kind < KindWeapon)
            continue;
        const mapdesc::Rect near = itemRect(*it);
        if (m_unreachable.count(goalKey(near)) || m_blocked.count(goalKey(near)))
            continue;
        const int64_t d = distance2(lead, it->x, it->y);
        if (d < bestD) {
            bestD = d;
            item = it;
        }
    }
    if (item) {
        // A pick-up is walked by one soldier, avoiding triggers. It counts as visited 200 ms after
        // he reaches its 3x3 square, whether or not he took it.
        if (walkTo(itemRect(*item), 1, true)) {
            int32_t &since = m_inside[item->id];
            if (since == 0)
                since = g_gameTime;
            if (g_gameTime - since > 200)
                m_visited.insert(item->id); // one that cannot be taken stays
        }
        return;
    }
    // Nothing to do: back to the start, out of the waves' way.
    walkTo(startRect(), -1, true);
}

void MissionDriver::checkObjects(bool first)
{
    // m_seen holds, per object slot, the object last checked there. A slot reused by a different
    // object is checked again, while an object already seen is not.
    for (int32_t id = g_allObjects.head; id;) {
        WorldObject *o = objectById(id);
        if (!o)
            break;
        id = o->allNext;
        if (!o->placed || m_seen[size_t(o->id)] == o)
            continue;
        const bool item = (o->flags & ObjItem) != 0;
        const bool thing = (o->flags & (ObjMonster | ObjSoldier)) || (o->kind >= KindBarrelFire && o->kind <= KindBox);
        // The things checked are creatures, soldiers and the kinds from KindBarrelFire to KindBox;
        // items are only checked on the first pass.
        if (!thing && !(item && first))
            continue;
        m_seen[size_t(o->id)] = o;
        if (const Spawner *s = spawnerById(o->id))
            m_spawnerNames.insert(useName(KindSpawner, s->small));
        const int32_t f = o->footprint;
        const QString what = QStringLiteral("kind %1 at %2,%3 (footprint %4) at %5 ms")
                                 .arg(o->kind).arg(o->cellX).arg(o->cellY).arg(f).arg(g_gameTime);
        // Each object reports at most one fault, tested in order: grid, region, walls. For
        // example, footprint 1 at cellX 0 gives 0-1 < 0, so it leaves the grid.
        if (o->cellX - f < 0 || o->cellY - f < 0 || o->cellX + f >= g_map.width || o->cellY + f >= g_map.height)
            m_result.contract << what + QStringLiteral(" leaves the grid");
        else if (g_map.regionAt(o->cellX, o->cellY) == 0)
            m_result.contract << what + QStringLiteral(" lies in no region");
        else if (!m_grid.fits(o->cellX, o->cellY, f))
            m_result.contract << what + QStringLiteral(" meets a closed wall");
    }
}

// Each gate is checked from soldier 1's cell on a fresh grid where every named wall is forced open
// or closed as gate.doorsOpen says. Unnamed walls keep their real state.
void MissionDriver::checkGates()
{
    Trooper *lead = soldier(1);
    if (!lead)
        return;
    for (const mapdesc::Gate &gate : m_desc.gates) {
        mapdesc::Rect target = gate.rect;
        if (gate.exit) {
            const Region *exit = g_mission ? regionById(g_mission->exitRegion()) : nullptr;
            if (!exit) {
                m_result.contract << gate.text + QStringLiteral(": the mission has no exit region");
                continue;
            }
            target = regionRect(*exit);
        }
        CellGrid grid;
        grid.build({}, true, gate.doorsOpen);
        const bool reached = !grid.path(lead->cellX, lead->cellY, target, lead->footprint).empty();
        // A gate can fail in both directions: reaching a place it says is cut off, or missing a
        // place it says is reachable.
        if (reached != gate.reach)
            m_result.contract << gate.text + QStringLiteral(": does not hold");
    }
    // m_grid is rebuilt from the walls' real state.
    m_grid.build();
}

std::string campaignRunName(const ::testing::TestParamInfo<std::tuple<KeyCase, int32_t>> &info)
{
    // Example: key "e1m1" with 4 players gives "e1m1_4p".
    return std::string(std::get<0>(info.param).key) + "_" + std::to_string(std::get<1>(info.param)) + "p";
}

DriveResult driveMission(FakeGame &game, Console &log, const DriveOptions &options)
{
    // A fresh driver is made for each call, so no route cache, visited set or seen table carries
    // over between runs.
    MissionDriver driver(game, log, options);
    return driver.run();
}
} // namespace missiontest
