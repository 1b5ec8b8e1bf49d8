// What the scene calls in the game above it: the camera's screen tests and shakes, the boss
// bar, the control damping and the menu music. The game hands the scene this table once, where
// the program starts (game/scene_hooks.cpp), as the host function table is handed to the
// plug-ins: the scene never names a function of the game. Until then, or in a program without
// the game, every slot is null and the scene does without it, as each slot says.
#pragma once

#include "platform/types.h"
#include "plugin_api/scene_records.h"

struct GameHooks {
    // A timed shake when duration > 0, else a constant one; the shake's slot, or -1 when strength
    // <= 0, a value is not finite or no slot is free. Null: host slot 8 is null.
    int (*add_camera_shake)(f32 strength, f32 duration);
    // A constant shake (slot 0..7) := strength, negative as 0 (0 ends it). Null: host slot 9 is null.
    void (*set_camera_shake)(int slot, f32 strength);
    // Shows a live pool object's remaining hit points in the boss bar; all entries in use:
    // ignored. Null: host slot 13 is null.
    void (*track_boss)(SceneObject* object);
    // Takes the first entry holding the object out of the boss bar. Null: host slot 19 is null.
    void (*untrack_boss)(SceneObject* object);
    // Screen coordinates of a world point: horizontal into *out_x, vertical into *out_y.
    // Null: host slot 14 is null.
    void (*project_to_view)(const f32 position[3], f32* out_x, f32* out_y);
    // Whether the point lies in the visible area widened by the margins (margin_z 0: margin_x on
    // both axes). Null: host slot 17 is null.
    bool (*is_on_screen)(f32 x, f32 y, f32 z, f32 margin_x, f32 margin_z);
    // Damps the player's controls for duration seconds. Null: host slot 34 is null.
    void (*add_control_damping)(f32 duration, f32 strength);
    // A package's menu music: an Ogg Vorbis file in memory from std::malloc, which the callee
    // keeps and frees. Null: the scene frees the music unplayed.
    void (*start_music_from_memory)(const void* data, u32 size);
};

// The table last handed over; all null before.
const GameHooks& game_hooks();
// Copies the table; slots left null mean the game lacks that service.
void set_game_hooks(const GameHooks& hooks);
