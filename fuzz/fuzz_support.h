#pragma once
// What every fuzz harness shares: a headless Qt application, a working
// directory of its own, the console, the input written where a reader looks
// for it, and the reset of the game's global state between inputs (the
// world, the object table, the clocks, the script engine, the player table,
// the console), so that one input never sees what another left behind and
// memory stays bounded.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

class Client;
class ManualClock;

namespace fuzz {

enum class Archive { None, Game };

// Once, from LLVMFuzzerInitialize: the offscreen application, a fresh
// temporary working directory, the console (its echo on standard output is
// dropped unless PELTORIN_FUZZ_STDOUT is set) and, with Archive::Game, the
// generated "pak0.pak" of the build's run directory.
void start(int *argc, char ***argv, Archive archive);

// The harness's one controller, made at first use with visual effects off
// (headless), and a manual clock its steps read, made at 1000 ms.
Client &controller();
ManualClock &manualClock();

// Writes the input to path under the working directory (folders made).
void writeInput(const QString &path, const uint8_t *data, size_t size);
inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// What an input may have changed: the reader's own state only (console,
// set-up, players), or the world too (a map, objects, effects, clocks, the
// script). Rebuilding the object and effect tables walks tens of thousands
// of ids, more than a reader of a small file costs: harnesses whose readers
// never reach the world skip it.
enum class Touched { Readers, World };

// Back to the state start() left: an empty console, set-up and player
// table, and with Touched::World no map, no objects, no effects, clocks at
// 0 and no script.
void resetState(Touched touched);

} // namespace fuzz
