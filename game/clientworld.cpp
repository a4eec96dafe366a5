// The controller's side of the world: what each command does to the player's
// soldier, the chat command words, the soldiers made at a map load, the
// camera's first target and the soldiers' state carried into the next
// mission of a quest.

#include "game/client.h"

#include "engine/clock.h"
#include "engine/console.h"
#include "game/gamesetup.h"
#include "engine/widgets/resources.h"
#include "missions/mission.h"
#include "missions/scriptbridge.h"
#include "script/scriptengine.h"
#include "world/clocks.h"
#include "world/effect.h"
#include "world/game.h"
#include "world/gunfx.h"
#include "world/item.h"
#include "world/map.h"
#include "world/objectfactory.h"
#include "world/resources.h"
#include "world/trooper.h"
#include "world/trooperrestore.h"
#include "world/worldfx.h"
#include "world/worldobject.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

enum ChatAction { ChatLevelUp = 0, ChatInvulnerable = 1, ChatWin = 2, ChatGiveGuns = 3 };

// The HUD line for a pick-up (its kind and its slot value); empty for a kind
// that is no pick-up.
QString pickUpMessage(int32_t kind, int32_t value)
{
    const char *key = nullptr;
    switch (kind) {
    case KindWeapon:
        key = "picked up a weapon";
        break;
    case KindBullets:
        key = value == 6 ? "picked up a grenade" : "picked up ammunition";
        break;
    case KindAid:
        key = "picked up first aid";
        break;
    case KindStimpack:
        key = "picked up a stimpack";
        break;
    case KindInvisibility:
        key = "picked up invisibility";
        break;
    case KindDetector:
        key = "picked up a detector";
        break;
    case KindShield:
        key = "picked up a shield";
        break;
    case KindSlowmo:
        key = "picked up slow motion";
        break;
    default:
        return QString();
    }
    return QCoreApplication::translate("Client", key);
}

} // namespace

// --- hooks -------------------------------------------------------------------------

void Client::installWorldHooks()
{
    // The map's compiled mission or else its script, and the world's named
    // events to whichever of them runs.
    installMissions();
    g_missionHooks.endGame = [this](int32_t result, int32_t next) {
        if (result == NoEnd)
            return;
        endRequest = result;
        if (result == EndWon)
            nextMission = wonQuestNext(next);
    };
    g_missionHooks.episode = [] { return g_episode; };
    g_missionHooks.showMessage = [this](int32_t kind, const QString &text) { showMissionMessage(kind, text); };
    g_missionHooks.setViewScale = [this](float s) {
        // The console's range; a value that is no number changes nothing.
        if (s == s)
            viewScale = std::clamp(s, 1.0f, 500.0f);
    };
    g_scriptEngine.setGame(this);
    // Map scripts make objects and effects through the bridge.
    installScriptBridge();
    g_mapHooks.createSoldiers = [this] { createSoldiers(); };
    g_mapHooks.pointCamera = [this] { pointCamera(); };
    g_trooperHooks.nextWeaponCommand = [this](int32_t trooperId) {
        const Trooper *t = trooperById(trooperId);
        if (!t || t->playerSlot == 0 || uint32_t(t->playerSlot) != ownSlot)
            return false;
        const BuiltCommand c = buildNamedCommand(QStringLiteral("nextWeapon"), QString(), guard());
        if (c.action != BuildAction::Send || (mode != LocalMode && mode != NetworkMode))
            return false;
        send(c);
        return true;
    };
    g_trooperHooks.soldierDead = [this](int32_t trooperId) {
        if (const Trooper *t = trooperById(trooperId))
            emit soldierDead(t->playerSlot);
        // Once every soldier has lain dead for the two seconds the game is
        // lost; it would otherwise run on with nobody to play it. Every peer
        // and replay decides it alike, inside the tick.
        if (g_livingTroopers > 0 || endRequest != NoEnd)
            return;
        for (int32_t id = g_troopers.head; id;) {
            const Trooper *t = trooperById(id);
            if (!t)
                break;
            if (t->health != 0.0f || t->timer < 2000)
                return;
            id = t->trooperNext;
        }
        requestEnd(EndLost);
    };
    g_trooperHooks.itemTaken = [this](int32_t trooperId, int32_t kind, int32_t value) {
        // With auto-switch on, the player's own soldier takes a gun he picks
        // up in hand: through the "weapon" command, which every peer and the
        // recording see.
        const Trooper *t = trooperById(trooperId);
        if (kind == KindWeapon && g_weaponAutoSwitch && t && t->playerSlot != 0 &&
            uint32_t(t->playerSlot) == ownSlot && (mode == LocalMode || mode == NetworkMode)) {
            const BuiltCommand c = buildNamedCommand(QStringLiteral("weapon"), QString::number(value), guard());
            if (c.action == BuildAction::Send)
                send(c);
        }
        // The item messages name what the viewed soldier takes.
        if (!g_itemMessages || !g_effectsOn || trooperId != followedUnit)
            return;
        const QString text = pickUpMessage(kind, value);
        if (!text.isEmpty())
            addMessage(text);
    };
}

void Client::removeWorldHooks()
{
    removeMissions();
    g_missionHooks.endGame = nullptr;
    g_missionHooks.episode = nullptr;
    g_missionHooks.showMessage = nullptr;
    g_missionHooks.setViewScale = nullptr;
    g_mapHooks.createSoldiers = nullptr;
    g_mapHooks.pointCamera = nullptr;
    if (g_scriptEngine.game() == this)
        g_scriptEngine.setGame(nullptr);
    removeScriptBridge();
    g_trooperHooks.nextWeaponCommand = nullptr;
    g_trooperHooks.soldierDead = nullptr;
    g_trooperHooks.itemTaken = nullptr;
    installPresentation(false);
}

void Client::installPresentation(bool effectsOn)
{
    if (!effectsOn) {
        g_effectMaker = nullptr;
        g_worldFx = nullptr;
        g_trooperFx = nullptr;
        g_mapHooks.loadResources = nullptr;
        g_mapHooks.buildStampTextures = nullptr;
        g_mapHooks.releaseStampTextures = nullptr;
        g_mapHooks.buildLightSprites = nullptr;
        g_mapHooks.releaseLightSprites = nullptr;
        g_resourceHooks.personsInPlay = nullptr;
        g_effectsVolumeSource = nullptr;
        return;
    }
    installEffects();
    installWorldResources();
    // The persons that the players of the running game play (a replay's and
    // a network game's entries point at their seat in the set-up).
    g_resourceHooks.personsInPlay = [](uint8_t personInPlay[PersonFamilyCount]) {
        for (uint32_t slot = 1; slot < uint32_t(PlayerTable::Size); ++slot) {
            const PlayerEntry *entry = g_players.entry(slot);
            const SetupPlayer *player = entry ? g_gameSetup.player(int(entry->setupKey)) : nullptr;
            if (player && player->person >= 0 && player->person < PersonFamilyCount)
                personInPlay[player->person] = 1;
        }
    };
    // The world cannot reach the widget toolkit's setting; the game hands it over.
    g_effectsVolumeSource = effectsVolume;
}

void Client::createSoldiers()
{
    const int key = g_episode != 0 ? GameSetup::missionKey(g_episode, g_missionNumber) : 0;
    for (uint32_t slot = 1; slot < uint32_t(PlayerTable::Size); ++slot) {
        PlayerEntry *entry = g_players.entry(slot);
        if (!entry)
            continue;
        entry->unit = 0;
        // A player without a seat in the set-up has no soldier.
        const SetupPlayer *player = g_gameSetup.player(int(entry->setupKey));
        if (!player)
            continue;
        const MissionRecord *record = key ? player->mission(key) : nullptr;
        SoldierRecord soldier;
        if (record)
            soldier = soldierRecordOf(*record);
        if (Trooper *t = createSoldier(int32_t(slot), player->person, player->colour, record ? &soldier : nullptr))
            entry->unit = uint32_t(t->id);
    }
}

void Client::pointCamera()
{
    followedUnit = 0;
    if (mode == ReplayMode) {
        if (const PlayerEntry *first = g_players.nth(1))
            followedUnit = int32_t(first->unit);
        cameraX = cameraY = 0;
    } else if (const PlayerEntry *own = g_players.entry(ownSlot)) {
        followedUnit = int32_t(own->unit);
    }
    localCommands.clear();
}

int32_t Client::wonQuestNext(int32_t next)
{
    return g_episode >= EpisodeCount && next == 0 ? -1 : next;
}

// --- the command target ---------------------------------------------------------------

Trooper *Client::unitOf(uint32_t slot) const
{
    const PlayerEntry *entry = g_players.entry(slot);
    return entry ? trooperById(int32_t(entry->unit)) : nullptr;
}

bool Client::isLocalPlayer(uint32_t slot) const
{
    return ownSlot != 0 && slot == ownSlot;
}

bool Client::hasPlayer(uint32_t slot)
{
    return g_players.entry(slot) != nullptr;
}

void Client::setMove(uint32_t slot, MoveDirection direction, bool on)
{
    Trooper *t = unitOf(slot);
    if (!t)
        return;
    switch (direction) {
    case MoveDirection::Forward:
        t->moveUp = on;
        break;
    case MoveDirection::Back:
        t->moveDown = on;
        break;
    case MoveDirection::Left:
        t->moveLeft = on;
        break;
    case MoveDirection::Right:
        t->moveRight = on;
        break;
    }
}

void Client::setFire(uint32_t slot, bool on)
{
    if (Trooper *t = unitOf(slot))
        t->firing = on;
}

void Client::toggleFlash(uint32_t slot)
{
    if (Trooper *t = unitOf(slot))
        t->flashlight = !t->flashlight;
}

void Client::previousWeapon(uint32_t slot)
{
    if (Trooper *t = unitOf(slot))
        t->previousWeapon();
}

void Client::nextWeapon(uint32_t slot)
{
    if (Trooper *t = unitOf(slot))
        t->nextWeapon();
}

void Client::selectWeapon(uint32_t slot, int weaponSlot)
{
    if (Trooper *t = unitOf(slot))
        t->selectWeapon(weaponSlot);
}

void Client::throwGrenade(uint32_t slot)
{
    if (Trooper *t = unitOf(slot))
        t->throwGrenade();
}

void Client::aim(uint32_t slot, int32_t worldX, int32_t worldY)
{
    if (Trooper *t = unitOf(slot)) {
        t->aimX = worldX;
        t->aimY = worldY;
    }
}

void Client::choosePerk(uint32_t slot, int perk)
{
    Trooper *t = unitOf(slot);
    if (!t)
        return;
    // takePerk refuses a perk that is not available now.
    if (t->takePerk(perk) && g_effectsOn && mode != ReplayMode && isLocalPlayer(slot))
        emit playerChanged(int(slot));
}

void Client::activateAbility(uint32_t slot, int ability)
{
    if (Trooper *t = unitOf(slot))
        t->activateAbility(ability);
}

void Client::pause(uint32_t)
{
    if (paused)
        return;
    paused = true;
    for (uint32_t s = 1; s < uint32_t(PlayerTable::Size); ++s) {
        if (PlayerEntry *e = g_players.entry(s))
            e->ready = 0;
    }
    if (g_effectsOn)
        startPauseAnimation();
}

void Client::unpauseVote(uint32_t slot)
{
    if (!paused)
        return;
    PlayerEntry *voter = g_players.entry(slot);
    voter->ready = voter->ready ? 0 : 1;
    for (uint32_t s = 1; s < uint32_t(PlayerTable::Size); ++s) {
        const PlayerEntry *e = g_players.entry(s);
        if (e && !e->ready)
            return;
    }
    g_waitCounter = g_players.count() == 1 ? 1 : MultiplayerResumeMs;
}

void Client::suicide(uint32_t slot)
{
    if (Trooper *t = unitOf(slot))
        t->killed(t);
}

void Client::chat(uint32_t slot, const QString &text)
{
    const ChatWords words = splitChat(text);
    const auto command = g_chatCommands.constFind(words.word);
    if (g_chatCommandsOn && command != g_chatCommands.constEnd()) {
        const int action = command.value();
        if (action != ChatGiveGuns || words.rest == QLatin1String("all")) {
            chatCommand(slot, action);
            return;
        }
    }
    const PlayerEntry *entry = g_players.entry(slot);
    const SetupPlayer *player = entry ? g_gameSetup.player(int(entry->setupKey)) : nullptr;
    const QString name = player ? player->name : (entry ? entry->name : QString());
    const QString line = name + QStringLiteral(" : ") + text;
    consolePrint(line);
    addMessage(line);
}

void Client::chatCommand(uint32_t slot, int action)
{
    if (action == ChatWin) {
        // Won as a map script wins: a quest goes on in the campaign's order.
        requestEnd(EndWon);
        return;
    }
    Trooper *t = unitOf(slot);
    if (!t)
        return;
    switch (action) {
    case ChatLevelUp:
        if (t->level >= 1 && t->level <= LevelCount)
            t->addExperience(float(g_levelThresholds[t->level]) - t->experience);
        if (g_effectsOn && mode != ReplayMode && isLocalPlayer(slot))
            emit playerChanged(int(slot));
        break;
    case ChatInvulnerable:
        t->invulnerable = !t->invulnerable;
        break;
    case ChatGiveGuns:
        // The guns of the four weapon slots of the soldier's person.
        for (int32_t k = 1; k <= 4; ++k)
            carryItem(t, createObject(weaponSlotKind(t->person, k)));
        break;
    default:
        break;
    }
}

void Client::commandFailed(const QString &message)
{
    m_commandRefused = true;
    consolePrint(QStringLiteral("   ") + message);
    stopNetwork();
    showBox(message, nullptr);
}

void Client::playerMissing(uint32_t)
{
    m_commandRefused = true;
    stopNetwork();
}

// --- the end of a quest mission -------------------------------------------------------

bool Client::carryIntoNextMission()
{
    const int episode = nextMission == 0 ? g_episode + 1 : g_episode;
    const int mission = nextMission == 0 ? 1 : nextMission;
    const int key = GameSetup::missionKey(episode, mission);
    for (uint32_t slot = 1; slot < uint32_t(PlayerTable::Size); ++slot) {
        const PlayerEntry *entry = g_players.entry(slot);
        if (!entry)
            continue;
        SetupPlayer *player = g_gameSetup.player(int(entry->setupKey));
        MissionRecord *record = player ? player->mission(key) : nullptr;
        const Trooper *t = trooperById(int32_t(entry->unit));
        if (!record || !t)
            continue;
        // Whole points; shares can carry a total past the record's range, which
        // then saves as the range's end.
        const double experience = t->experience;
        record->experience = experience > 0.0 ? uint32_t(std::min(experience, 4294967295.0)) : 0u;
        record->currentWeapon = uint32_t(std::clamp(t->selectedSlot, 0, MissionRecord::MaxWeaponSlot));
        for (int p = 0; p < MissionRecord::PerkSlots; ++p)
            record->perks[size_t(p)] = uint32_t(std::clamp(t->perkLevel[p], 0, MissionRecord::MaxPerkLevel));
        for (int k = 1; k <= MissionRecord::MaxWeaponSlot; ++k) {
            record->weapons[size_t(k)] = t->slotGun[k] != 0 ? 1 : 0;
            record->ammo[size_t(k)] = t->ammo(k);
        }
        record->secondGun = t->secondGun ? 1 : 0;
        record->grenades = uint32_t(std::max(0, t->grenades));
        record->available = 1;
    }
    QString error;
    if (g_gameSetup.saveQuest(&error))
        return true;
    consolePrint(QStringLiteral("   ") + error);
    // A player who joined another's quest keeps no save of it.
    return g_gameSetup.name.isEmpty();
}

bool Client::runCommand(const GameCommand &command)
{
    return runGameCommand(command, *this);
}
