// The program-wide objects, built here in one translation unit so that their order is the one
// written below; they are destroyed in the reverse order after the entry point returns.
// No constructor touches a device: they only set up empty state.
#include "game/pilot_profile.h"
#include "game/score_table.h"
#include "platform/input_manager.h"
#include "platform/main_window.h"
#include "platform/sound_manager.h"

// In the order of the screen loop's objects: textures, backgrounds, sound, the scene
// registries, input.
SoundManager sound_manager;
InputManager input_manager(&main_window);

// Game: the pilot profile and the score tables for one and for two players.
PilotProfile pilot_profile;
ScoreTable score_tables[2];
