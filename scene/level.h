// The level: its timeline (scroll-speed markers, the instances it spawns, suspend points), its
// light keys and music, and the objects it draws each frame in a fixed order. Read from
// "fase.qzf" (level_file.cpp), advanced and drawn by level_timeline.cpp.
#pragma once

#include "platform/id_object.h"
#include "platform/stream.h"
#include "platform/types.h"
#include "plugin_api/scene_records.h"
#include "scene/instance_pools.h"
#include "scene/level_light.h"
#include "scene/level_services.h"

class ObjectRegistry;
class PluginModule;

struct LevelMarker {
    u32 tick;
    f32 speed;
};

inline constexpr u32 LEVEL_MARKER_SLOTS = 256;  // at most 255 used
inline constexpr u32 LEVEL_SUSPEND_SLOTS = 64;  // at most 63 used
inline constexpr u32 LEVEL_INSTANCE_SLOTS = 2000;  // at most 1999 used
inline constexpr u32 LEVEL_KEY_SLOTS = 256;  // colour keys at most 255, direction keys 256

class Level : public IdObject {
public:
    Level(ObjectRegistry* objects, PluginModule* fc, SoundManager* sound, BackgroundLayers* backgrounds,
          SequenceRegistry* sequences);
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // Empties the level and every pool; the light falls back to its default keys.
    void clear();
    // "fase.qzf" read whole, then parse; false when it cannot be read or is refused.
    bool load_file(const char* path);
    // False after clearing the level on any fault.
    bool parse(Stream* stream, const char* name);

    // The timeline step; each call must move the clock by less than a tick (0.1 s).
    void advance(f32 dt);
    // The level's part of a game frame: timeline, music, then the scene in its fixed order.
    void update_and_draw(f32 dt);
    // The music step of update_and_draw: the two tracks' fade in, fade out and switch.
    void update_music(f32 dt);

    void set_level_object(SceneObject* object) { level_object = object; }
    void set_main_ship(SceneObject* object) { main_ship = object; }
    void set_copilot_ship(SceneObject* object) { copilot_ship = object; }
    void set_hud_panel(SceneObject* object) { hud_panel = object; }
    void set_effects_enabled(bool on) { effects_enabled = on; }
    void set_shadows_enabled(bool on) { shadows_enabled = on; }
    void set_view_matrix(const f32* m);            // 16 floats, copied
    void set_projector_view_matrix(const f32* m);  // 16 floats, copied

    SceneObject* level_object;
    SceneObject* main_ship;
    SceneObject* copilot_ship;
    SceneObject* hud_panel;
    u8 draw_background;
    u8 draw_water;
    u8 draw_reflection;
    u8 effects_enabled;
    u8 shadows_enabled;
    f32 main_view[16];
    f32 projector_view[16];  // the view moved by the camera shake: the ground side of the scene
    ObjectRegistry* objects;
    PluginModule* level_plugin;
    SoundManager* sound;
    BackgroundLayers* backgrounds;
    SequenceRegistry* sequences;
    f32 clock;        // timeline seconds
    f32 scroll;       // accumulated scroll distance
    f32 scroll_step;  // scroll distance of the last frame
    u32 marker_cursor;
    u32 suspend_cursor;
    f32 speed;
    u32 takeoff_flag;  // non-zero: the level opens with the take-off and its launch bay
    LevelMarker markers[LEVEL_MARKER_SLOTS];
    u32 marker_count;
    u32 suspend_ticks[LEVEL_SUSPEND_SLOTS];
    u32 suspend_count;
    SpawnRecord instances[LEVEL_INSTANCE_SLOTS];  // sorted by tick after loading
    u32 instance_count;
    u32 next_instance;
    LightColourKey colour_keys[LEVEL_KEY_SLOTS];
    u32 colour_key_count;
    LightDirectionKey direction_keys[LEVEL_KEY_SLOTS];
    u32 direction_key_count;
    void* level_music_blobs[2];  // Ogg Vorbis in memory, owned
    u32 level_music_sizes[2];
    char music_names[2][32];  // titles of "musicas\<name>.ogg" in a loose level folder
    f32 music_fade_start;     // seconds: the first track fades out from here
    f32 music_switch_delay;   // seconds after that until the second starts
    f32 music_time;           // seconds since the level started
    u32 music_state;          // 0 not started, 1 first track, 2 silent, 3 second track
    // The effects volume that the game set before the level's music started ("Volume som"):
    // the opening ramp scales it instead of replacing it.
    f32 user_effects_volume;
};

// The callback through which a sequence list's expansion adds instances to the level being
// read; its result (the count) is not used.
u32 add_level_instance(u32 tick, const char* object, const char* behaviour, f32 x, f32 z, u32 type,
                       const u32 params[4]);

// Placement of a file or sequence instance by its type (which is also its pool).
void place_level_instance(u32 type, f32 file_x, f32 file_z, f32* x, f32* y, f32* z);

// A music title from the level file is a path component: it may not hold a separator or "..".
bool is_safe_music_name(const char* name);

extern Level level;
extern SequenceRegistry sequence_registry;
