/*
 * One table serves the program; link_host_functions copies most slots, so later handovers miss the
 * plug-ins.
 */
#include "scene/game_hooks.h"

namespace {
GameHooks hooks = {};
}  // namespace

const GameHooks& game_hooks() { return hooks; }

void set_game_hooks(const GameHooks& table) { hooks = table; }
