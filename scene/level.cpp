/*
 * Resets a level's state, stores its view matrices, maps file positions to the world and vets
 * music names. Constructor and destructor both go through clear(), which zeroes counts and cursors
 * and frees the music. It also empties the global instance pools, whichever Level put the objects
 * there.
 */
#include "scene/level.h"

#include <cstdlib>
#include <cstring>

Level::Level(ObjectRegistry* objects_, PluginModule* fc, SoundManager* sound_, BackgroundLayers* backgrounds_,
             SequenceRegistry* sequences_)
    : level_object(nullptr), main_ship(nullptr), copilot_ship(nullptr), hud_panel(nullptr), draw_background(1),
      draw_water(0), draw_reflection(0), effects_enabled(0), shadows_enabled(0), objects(objects_), level_plugin(fc),
      sound(sound_), backgrounds(backgrounds_), sequences(sequences_), scroll_step(0.0f), level_music_blobs{nullptr, nullptr},
      level_music_sizes{0, 0}, music_fade_start(0.0f), music_switch_delay(0.0f), music_time(0.0f), music_state(0),
      user_effects_volume(1.0f) {
    std::memset(main_view, 0, sizeof main_view);
    std::memset(projector_view, 0, sizeof projector_view);
    // Indices 0, 5, 10 and 15 are the diagonal, giving identity matrices.
    for (int i = 0; i < 4; ++i) main_view[i * 5] = projector_view[i * 5] = 1.0f;
    // Needs the music pointers already null, since clear() frees them.
    clear();
}

Level::~Level() { clear(); }

void Level::clear() {
    set_light_direction_keys(nullptr, 0);
    set_light_colour_keys(nullptr, 0);
    marker_count = 0;
    clock = 0.0f;
    marker_cursor = 0;
    suspend_cursor = 0;
    speed = 0.0f;
    takeoff_flag = 0;
    scroll = 1.7f;
    instance_count = 0;
    colour_key_count = 0;
    next_instance = 0;
    // A parse that fails before reaching these must not leave the previous level's tables.
    direction_key_count = 0;
    suspend_count = 0;
    // Runs EVENT_REMOVED handlers, so the plug-ins that own them must still be loaded.
    destroy_all_instances();
    for (int i = 0; i < 2; ++i) {
        std::free(level_music_blobs[i]);
        // Nulled so that the destructor's clear() cannot free the block twice.
        level_music_blobs[i] = nullptr;
        level_music_sizes[i] = 0;
        music_names[i][0] = '\0';
    }
    music_state = 0;
}

void Level::set_view_matrix(const f32* m) {
    if (m) std::memcpy(main_view, m, sizeof main_view);
}

void Level::set_projector_view_matrix(const f32* m) {
    if (m) std::memcpy(projector_view, m, sizeof projector_view);
}

// File position (10, 5) becomes (24, 0, 12) for type 1, but (10, 3.5, 5) for type 2.
void place_level_instance(u32 type, f32 file_x, f32 file_z, f32* x, f32* y, f32* z) {
    if (type <= 1) {  // scenery and ground targets: the file is in ground units
        *x = 2.4f * file_x;
        *z = 2.4f * file_z;
        *y = 0.0f;
    } else {
        *x = file_x;
        *z = file_z;
        *y = 3.5f;
    }
}

// Refuses separators, drive colons and any "..", even inside "a..b"; an empty name passes.
bool is_safe_music_name(const char* name) {
    if (!name) return false;
    if (std::strchr(name, '\\') || std::strchr(name, '/') || std::strchr(name, ':')) return false;
    return std::strstr(name, "..") == nullptr;
}
