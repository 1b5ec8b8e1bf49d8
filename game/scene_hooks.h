// Hands the scene the game's services that it calls above itself (scene/game_hooks.h): once,
// where the program starts, and in every test program that runs the game's screens.
#pragma once

void hand_game_hooks_to_scene();
