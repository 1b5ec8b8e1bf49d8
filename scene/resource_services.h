// What the resource loaders call in the screens' subsystems: the loading screen's step and the
// menu music. Each takes its real header when that exists; until then resource_package.cpp
// stands in for it (the step does nothing; the music buffer is kept and freed at the next).
#pragma once

#include "platform/types.h"

#if __has_include("render/loading_screen.h")
#include "render/loading_screen.h"
#else
#define KORVAN_PENDING_LOADING_SCREEN 1
// Counts the steps and, when a picture is set, draws one loading frame.
void advance_loading_screen(u32 steps);
#endif

#if __has_include("game/main_menu.h")
#include "game/main_menu.h"
#else
#define KORVAN_PENDING_MENU_MUSIC 1
// Takes an Ogg Vorbis file in memory (from std::malloc) as the menu music and keeps the buffer.
void start_music_from_memory(const void* data, u32 size);
#endif
