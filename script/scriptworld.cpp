/*
 * Defines the defaulted virtual destructors for both script-engine interfaces, ScriptWorld and
 * ScriptGame.
 */
#include "script/scriptworld.h"

ScriptWorld::~ScriptWorld() = default;
ScriptGame::~ScriptGame() = default;
