/*
 * Looks up the set-up player behind a client entry and draws the person logo and ready box that
 * several windows share. seatOf is the only path into g_gameSetup, and nameOf, personOf and
 * colourOf all go through it. So a null entry or a zero key falls back to an empty name, person -1
 * or white.
 */
#include "windows/playerpaint.h"

#include "engine/painter.h"
#include "engine/widgets/frame.h"
#include "engine/widgets/resources.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "game/personlogo.h"
#include "world/game.h"

namespace {

const GColor White(1.0f, 1.0f, 1.0f, 1.0f);
const GColor Faint(1.0f, 1.0f, 1.0f, 0.4f);

} // namespace

const SetupPlayer *seatOf(const PlayerEntry *entry)
{
    // Key 0 means no seat, so it is answered here without asking the set-up.
    if (!entry || entry->setupKey == 0)
        return nullptr;
    return g_gameSetup.player(int(entry->setupKey));
}

QString nameOf(const PlayerEntry *entry)
{
    if (!entry)
        return QString();
    if (!entry->name.isEmpty())
        return entry->name;
    const SetupPlayer *p = seatOf(entry);
    return p ? p->name : QString();
}

int32_t personOf(const PlayerEntry *entry)
{
    const SetupPlayer *p = seatOf(entry);
    return p ? p->person : -1;
}

GColor colourOf(const PlayerEntry *entry)
{
    const SetupPlayer *p = seatOf(entry);
    return p ? p->colour : White;
}

void drawPersonLogo(GPainter &p, int x, int y, int size, int32_t person, const GColor &colour)
{
    const GTexture &logo = personLogo(person);
    // A null logo ends the call before the blend mode or colour is touched.
    if (logo.isNull())
        return;
    p.setBlendMode(2);
    p.setColor(colour);
    p.drawTexture(x, y, size, size, logo);
}

void drawReadyMark(GPainter &p, int x, int y, bool ready)
{
    p.setBlendMode(2);
    p.setColor(ready ? GColor(0.7f, 0.7f, 0.7f, 1.0f) : Faint);
    drawFrame(x, y, 100, 100, 70);
    p.setColor(ready ? GColor(0.0f, 1.0f, 0.0f, 1.0f) : Faint);
    p.drawTexture(x + 25, y + 25, 50, 50, tickTexture());
}

QString gameText(const QString &key)
{
    return Game::tr(key);
}
