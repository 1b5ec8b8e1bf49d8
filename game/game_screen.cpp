// The game screen's load, run and unload, the game's state and its start values, and the score
// that a finished game leaves in its table.
#include "game/game_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "compat/win32/windows.h"
#include "game/pilot_photos.h"
#include "game/pilot_profile.h"
#include "game/score_table.h"
#include "game/screen_common.h"
#include "platform/entry_point.h"
#include "platform/input_manager.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/registry_key.h"
#include "platform/sound_manager.h"
#include "platform/stream.h"
#include "render/background_layers.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/loading_screen.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "scene/host_services.h"
#include "scene/instance_pools.h"
#include "scene/level.h"
#include "scene/material.h"
#include "scene/plugin_module.h"
#include "scene/registries.h"
#include "scene/resource_package.h"
#include "scene/sequence_registry.h"

// These pointers lead to templates owned by object_registry: the game does not free them itself,
// and unload_game_screen sets them to null once the registry is cleared.
SceneObject* level_object = nullptr;
SceneObject* photo_panel = nullptr;
u8 takeoff_light_started = 0;
f32 boost_trail_timer = 0.0f;
u8 leave_game_loop = 0;
// Set to 1 when a game ends and left alone by reset_game_state, so that the games after the first
// start beyond the takeoff.
u8 skip_takeoff_intro = 0;
f32 shown_energy = 500.0f;
f32 shown_hull = 500.0f;
f32 player_scores[2] = {0.0f, 0.0f};
// Unlike game_time, which restarts when the ships explode and begins at 20 in later games, this
// clock counts the played time from 0 and goes into the score table.
f32 game_clock = 0.0f;
f32 level_light_clock = 0.0f;
f32 low_camera_factor = 1.0f;
f32 fade_level = 1.0f;
f32 death_start_z[2] = {0.0f, 0.0f};
f32 previous_listener_position[3] = {0.0f, 0.0f, 0.0f};
u32 pause_texture = 0;
f32 pause_fade = 0.0f;
u32 pause_selection = 0;
ID3DXFont* game_font = nullptr;

namespace {

constexpr const char* kFontFile = ".\\Fontes\\korvnmms.qzt";

// A part that the game writes into must exist: a template with fewer parts fails the load.
void require_parts(const SceneObject* object, u32 count, const char* message) {
    // The text is thrown as a const char pointer, which load_game_screen catches, logs and answers
    // by unloading.
    if (object->part_count < count || !object->parts) throw message;
}

void recreate_part_buffers(SceneObject* object, u32 part) {
    if (part < object->part_count && object->parts[part].particle_system)
        object->parts[part].particle_system->recreate_buffers();
}

u32 read_setting_dword(RegistryKey& key, const char* name, u32 fallback) {
    u32 value = fallback;
    key.get_dword(name, &value);
    return value;
}

u8 read_setting_byte(RegistryKey& key, const char* name, u8 fallback) {
    u8 value = fallback;
    key.get_byte(name, &value);
    return value;
}

// The whole file into a new buffer of std::malloc; null for a file that cannot be read or is empty.
void* read_whole_file(const char* path, u32* size) {
    *size = 0;
    FileStream file;
    if (!file.open(path, FILE_MODE_READ | FILE_MODE_SHARE_READ)) return nullptr;
    const u32 length = file.get_size();
    if (length == 0) return nullptr;
    // The buffer passes to the caller, and load_level_music releases its predecessor with
    // std::free, so it has to come from std::malloc.
    void* data = std::malloc(length);
    if (!data) return nullptr;
    if (!file.read(length, data)) {
        std::free(data);
        return nullptr;
    }
    *size = length;
    return data;
}

// require_parts must have passed first, as part 0 is written without a test. The callers' x of
// 0.36 and -0.36 matches that of the bays in place_launch_bays.
void place_ship(SceneObject* ship, f32 x) {
    ship->transform.position[0] = x;
    ship->transform.position[1] = 3.5f;
    ship->transform.position[2] = -0.5f;
    for (f32& s : ship->transform.scale) s = 0.08f;
    ship->state = OBJECT_ACTIVE;
    ship->parts[0].hit_points = kShipSensorHitPoints;
    recreate_part_buffers(ship, 1);
}

void create_game_font() {
    // The font file is made known to the system before the face is asked for by name;
    // unload_game_screen withdraws it again.
    AddFontResourceA(kFontFile);
    game_font = create_screen_font(MENU_FONT_FACE, 0.0234375f);
    if (!game_font) throw "Impossivel carregar fonte.";
}

// Frame 0 of stage 1 of the photo panel's part 1 is the pilot, frame 1 the co-pilot.
void set_crew_photos() {
    Material* material = photo_panel->parts[1].material;
    if (!material) throw "Impossivel encontrar geral_foto.";
    const u32 crew_count = two_player ? 2 : 1;
    for (u32 crew = 0; crew < crew_count; ++crew) {
        const u32 row = pilot_profile.get_photo(crew);
        // A row outside the table counts as no photo, and so does a photo that fails to load; both
        // end with the texture named nobody.
        TextureId photo = row < kMaxPilotPhotos ? load_pilot_photo(pilot_photos[row].name) : 0;
        if (!photo) photo = texture_registry.find_id("nobody");
        material->textures[1][crew] = photo;
    }
    material->frame_count[1] = crew_count;
}

void place_launch_bays() {
    BehaviourBinding bay;
    if (!try_bind_behaviour("f1_saida", "f1_saida", &bay)) throw "Impossivel encontrar f1_saida.";
    const f32 z = skip_takeoff_intro ? -1.35f : -1.05f;
    const f32 open = skip_takeoff_intro ? 1.0f : 0.0f;
    const f32 first[4] = {1.25569f, open, 0.0f, 0.0f};
    // With two players both bays start alike. With one, the second bay is given 1 from the start,
    // as no ship leaves it: the first takeoff passes 0 and 1, later games 1 and 1.
    const f32 second[4] = {1.89976f, two_player ? open : 1.0f, 0.0f, 0.0f};
    create_instance(&bay, SCENERY_POOL, 0.36f, 0.0f, z, first);
    create_instance(&bay, SCENERY_POOL, -0.36f, 0.0f, z, second);
}

void load_level_music(const char* level_folder) {
    for (u32 i = 0; i < 2; ++i) {
        const char* name = level.music_names[i];
        if (!name[0] || !is_safe_music_name(name)) continue;
        char path[320];
        std::snprintf(path, sizeof path, "%s\\musicas\\%s.ogg", level_folder, name);
        u32 size = 0;
        void* data = read_whole_file(path, &size);
        if (!data) continue;
        // The old track is freed only when the new one is in memory, so an unreadable file leaves
        // both the pointer and the size as they were.
        std::free(level.level_music_blobs[i]);
        level.level_music_blobs[i] = data;
        level.level_music_sizes[i] = size;
    }
}

// A step may throw with half of the game loaded. Nothing is cleaned up here, since
// load_game_screen then calls unload_game_screen, which has to cope with whatever was reached.
void load_game_steps() {
    // This comes first because it clears two_player and impact_areas_enabled, which are set from
    // the profile and the registry below.
    reset_game_state();
    RegistryKey key;
    key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY);
    u32 quality = read_setting_dword(key, SETTING_QUALITY, 4);
    // Brought into 1..4: a stored 0 becomes 1 and a stored 9 becomes 4. Below 3 the effects are
    // switched off, whatever their own setting says.
    quality = quality == 0 ? 1 : quality > 4 ? 4 : quality;
    set_quality_level(quality);
    const u8 shadows = read_setting_byte(key, SETTING_SHADOWS, 1);
    u8 effects = read_setting_byte(key, SETTING_EFFECTS, 1);
    if (quality < 3) effects = 0;
    enable_dynamic_lights(read_setting_byte(key, SETTING_LIGHTS, 1) != 0);
    impact_areas_enabled = read_setting_byte(key, SETTING_HIT_AREAS, 0);
    level.set_effects_enabled(effects != 0);
    level.set_shadows_enabled(shadows != 0);
    const bool high_quality_sound = read_setting_dword(key, SETTING_SOUND_QUALITY, 100) > 33;
    const bool sound_3d = read_setting_byte(key, SETTING_SOUND_3D, 1) != 0;
    two_player = pilot_profile.has_copilot() ? 1 : 0;

    // The two folders are copied: build_level_path overwrites its buffer at every call.
    char level_folder[256], shared_folder[256];
    std::snprintf(level_folder, sizeof level_folder, "%s", build_level_path(kLevelName, ""));
    std::snprintf(shared_folder, sizeof shared_folder, "%s", build_level_path(kSharedFolderName, ""));
    char level_package[256], shared_package[256];
    std::snprintf(level_package, sizeof level_package, "%s", build_level_path(kLevelName, "fc.uni"));
    std::snprintf(shared_package, sizeof shared_package, "%s", build_level_path(kSharedFolderName, "geral.uni"));
    // A count of 0 sends that half of the data to its loose folder, both for the progress total
    // and for the loading itself. The halves decide separately: 120 entries in the shared package
    // and 80 loose level files make a total of 200.
    const u32 level_entries = read_package_entry_count(level_package);
    const u32 shared_entries = read_package_entry_count(shared_package);

    TextureEntry* picture = level_entries ? load_package_loading_picture(level_package) : nullptr;
    if (!picture) picture = texture_registry.load_file(build_level_path(kLevelName, "loading.tga"));
    if (picture) {
        begin_frame(true);
        const u32 total = (shared_entries ? shared_entries : count_resource_files(shared_folder)) +
                          (level_entries ? level_entries : count_resource_files(level_folder));
        start_loading_screen(picture->id, total);
        advance_loading_screen(0);
    }

    create_background_grid();
    sound_manager.init(main_window.hwnd, high_quality_sound, sound_3d);
    sound_manager.set_distance_factor(1.0f);
    sound_manager.set_listener_orientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    sound_manager.set_listener_position(0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f);
    sound_manager.commit_3d_settings();

    // A missing library leaves its module empty; the binder then finds nothing in it.
    fc_module.load(build_level_path(kLevelName, "fc.dll"));
    geral_module.load(build_level_path(kSharedFolderName, "geral.dll"));

    // Static because its address is thrown: the handler in load_game_screen reads the text after
    // this function's own variables are gone.
    static char error_text[32];
    if (shared_entries) {
        if (!load_resource_package(shared_package)) throw "Impossivel carregar geral.uni";
    } else if (!load_resource_folders(shared_folder, error_text)) {
        throw static_cast<const char*>(error_text);
    }
    if (level_entries) {
        if (!load_resource_package(level_package)) throw "Impossivel carregar fc.uni";
    } else {
        load_sequence_folder(level_folder);
        if (!load_resource_folders(level_folder, error_text)) throw static_cast<const char*>(error_text);
        if (!object_registry.load_file(build_level_path(kLevelName, "fase.qzo")))
            throw "Impossivel carregar objeto fase.";
        if (!level.load_file(build_level_path(kLevelName, "fase.qzf"))) throw "Impossivel carregar fase.";
    }

    advance_loading_screen(0);
    texture_registry.remove("loading");
    background_layers.load();

    level_object = object_registry.find("fase");
    if (!level_object) throw "Impossivel encontrar objeto fase.";
    for (u32 i = 0; i < level_object->part_count; ++i) recreate_part_buffers(level_object, i);
    // Each ship: part 0 the damage sensor, part 1 a particle system, part 2 the engine flame.
    main_ship = object_registry.find("nave_principal");
    if (!main_ship) throw "Impossivel encontrar nave principal.";
    require_parts(main_ship, 3, "Nave principal incompleta.");
    // With one player copilot_ship stays null from reset_game_state, and the frame code tests this
    // pointer to tell whether there is a second ship.
    if (two_player) {
        copilot_ship = object_registry.find("nave_copiloto");
        if (!copilot_ship) throw "Impossivel encontrar nave copiloto.";
        require_parts(copilot_ship, 3, "Nave copiloto incompleta.");
    }
    hud_panel = object_registry.find("painel");
    if (!hud_panel) throw "Impossivel encontrar painel principal.";
    require_parts(hud_panel, 1, "Painel principal incompleto.");
    // Hull, energy, ammunition and score are shown by writing into this system's params, so a
    // panel without it could show none of them.
    if (!hud_panel->parts[0].particle_system) throw "Painel principal incompleto.";
    photo_panel = object_registry.find("geral_foto");
    if (!photo_panel) throw "Impossivel encontrar geral_foto.";
    // Part 1 holds the photos, part 2 the scrolling overlay over them.
    require_parts(photo_panel, 3, "geral_foto incompleto.");
    pause_texture = texture_registry.find_id("pause");
    if (!pause_texture) throw "Impossivel textura do menu pause.";

    link_host_functions(fc_module, geral_module);

    level.set_level_object(level_object);
    level.set_main_ship(main_ship);
    level.set_copilot_ship(copilot_ship);
    level.set_hud_panel(hud_panel);

    if (!level_entries) load_level_music(level_folder);

    place_ship(main_ship, 0.36f);
    if (copilot_ship) place_ship(copilot_ship, -0.36f);
    hud_panel->transform.position[0] = 0.15381f;
    hud_panel->transform.position[1] = -0.15581f;
    hud_panel->transform.position[2] = 2.0f;
    hud_panel->transform.scale[0] = 1.0f;
    hud_panel->transform.scale[1] = 1.0f;
    hud_panel->state = OBJECT_ACTIVE;
    recreate_part_buffers(hud_panel, 0);
    photo_panel->transform.position[0] = -0.65f;
    photo_panel->transform.position[1] = 0.5f;
    photo_panel->transform.position[2] = 1.5f;
    for (f32& s : photo_panel->transform.scale) s = 0.036f;
    photo_panel->transform.rotation[0] = 1.5707964f;
    photo_panel->state = OBJECT_ACTIVE;

    if (!input_manager.init(true, true, true)) throw "Impossivel iniciar geranciador de input.";

    player_controls[0] = controls_for_game(pilot_profile.pilot_controls);
    player_controls[1] = controls_for_game(pilot_profile.copilot_controls);

    bind_player_guns();
    // Geral writes into these parts of the missile, the extreme beam and the drone.
    const struct {
        const char* name;
        u32 parts;
    } shots[] = {{"geral_tiro3", 3}, {"geral_tiro4", 3}, {"geral_tiro11", 2}};
    for (const auto& shot : shots) {
        SceneObject* object = object_registry.find(shot.name);
        // A shot that does not exist is accepted; one that exists with too few parts stops the
        // load, because the plug-in would write past the end of its parts.
        if (object && (object->part_count < shot.parts || !object->parts)) throw "Tiro incompleto.";
    }

    const TextureId sky = texture_registry.find_id("f1_duskcloud");
    const TextureId ripple = texture_registry.find_id("espelho_dudv");
    if (sky && ripple) create_reflection(sky, ripple);

    if (level.takeoff_flag) place_launch_bays();

    reset_camera_shakes();
    create_game_font();
    set_crew_photos();

    sound_manager.set_effects_volume(read_setting_dword(key, SETTING_SOUND_VOLUME, 100) * 0.01f);
    sound_manager.set_music_volume(read_setting_dword(key, SETTING_MUSIC_VOLUME, 100) * 0.01f);
    level_light_clock = 0.0f;
}

}  // namespace

// A null or empty b gives the folder itself, with no backslash at its end: x and y.uni give
// .\fases\x\y.uni, and x alone gives .\fases\x. Longer paths are cut at 255 characters.
const char* build_level_path(const char* a, const char* b) {
    static char path[256];
    if (b && b[0]) std::snprintf(path, sizeof path, ".\\fases\\%s\\%s", a, b);
    else std::snprintf(path, sizeof path, ".\\fases\\%s", a);
    return path;
}

// Only values are set and nothing is released, so an earlier game must have been unloaded before
// this runs: game_font, for one, would lose its pointer without a Release.
void reset_game_state() {
    level_object = main_ship = copilot_ship = hud_panel = nullptr;
    game_time = 0.0f;
    takeoff_light_started = 0;
    boost_trail_timer = 0.0f;
    leave_game_loop = 0;
    two_player = impact_areas_enabled = ships_dying = 0;
    max_energy = max_hull = 500.0f;
    ship_energy = hull_strength = shown_energy = shown_hull = 500.0f;
    extreme_ammo = 35.0f;
    player_scores[0] = player_scores[1] = 0.0f;
    game_clock = 0.0f;
    level_light_clock = 0.0f;
    pause_texture = 0;
    game_paused = 0;
    pause_fade = 0.0f;
    pause_selection = 0;
    game_font = nullptr;
    std::memset(ship_pushback, 0, sizeof ship_pushback);
    // The first frame with a positive step clears a strength that no plug-in started.
    slow_motion_strength = 1.0f;
    slow_motion_duration = slow_motion_elapsed = 0.0f;
    camera_fov = 0.3768f;
    view_centre_x = camera_x = 0.0f;
    camera_height = 6.0f;
    view_z = 1.7f;
    camera_tilt = -0.19f;
    camera_sway_target = camera_sway = 0.0f;
    low_camera_factor = 1.0f;
    fade_level = 1.0f;
}

// On true everything stays loaded for run_game_screen and still has to be unloaded afterwards; on
// false that has already happened. Failures arrive as text or, for a missing behaviour, as an int;
// exceptions of other types pass through.
bool load_game_screen() {
    try {
        load_game_steps();
        return true;
    } catch (const char* message) {
        append_log_line(message);
    } catch (int) {
        // A behaviour that the game binds itself is missing from both plug-ins.
        append_log_line("Comportamento nao encontrado.");
    }
    unload_game_screen();
    return false;
}

void auto_pause_game() {
    if (game_paused) return;
    game_paused = 1;
    // Full at once: no frames run while the window is out of focus, so a fade would only begin
    // after the player's return.
    pause_fade = 1.0f;
    pause_selection = 0;
    sound_manager.pause_all();
}

void record_game_score() {
    set_scores_from_game(true);
    ScoreEntry entry{};
    entry.score_1 = whole_points(player_scores[0]);
    entry.score_2 = whole_points(player_scores[1]);
    // The sum stops at the largest total rather than wrapping round to a small one.
    entry.total_score = entry.score_1 > UINT32_MAX - entry.score_2 ? UINT32_MAX : entry.score_1 + entry.score_2;
    entry.game_time_1 = entry.game_time_2 = game_clock;
    auto photo_name = [](u32 crew) {
        const u32 row = pilot_profile.get_photo(crew);
        return row < kMaxPilotPhotos ? pilot_photos[row].name : "nobody";
    };
    std::snprintf(entry.pilot_name, sizeof entry.pilot_name, "%.31s", pilot_profile.pilot_name.text);
    std::snprintf(entry.pilot_photo, sizeof entry.pilot_photo, "%.31s", photo_name(0));
    if (two_player) {
        std::snprintf(entry.copilot_name, sizeof entry.copilot_name, "%.31s", pilot_profile.copilot_name.text);
        std::snprintf(entry.copilot_photo, sizeof entry.copilot_photo, "%.31s", photo_name(1));
    } else {
        std::snprintf(entry.copilot_name, sizeof entry.copilot_name, "Nobody");
        std::snprintf(entry.copilot_photo, sizeof entry.copilot_photo, "nobody");
    }
    const char* path = two_player ? ".\\pilotos\\multi.pqz" : ".\\pilotos\\single.pqz";
    ScoreTable& table = score_tables[two_player ? 1 : 0];
    // The table is read before the insertion and written after it, so that the new entry joins
    // those of earlier games. The highlight uses what insert returns.
    table.load(path);
    set_highlighted_score(table.insert(&entry));
    set_scores_single_mode(!two_player);
    table.save(path);
}

u32 whole_points(f32 points) {
    if (!(points > 0.0f)) return 0;  // NaN too
    // 4294967296 is the first float past the range.
    if (points >= 4294967296.0f) return UINT32_MAX;
    // Both limits are tested first because converting a float outside the range of u32 is
    // undefined in C++. The fraction is cut off: 12.9 gives 12.
    return static_cast<u32>(points);
}

void start_later_game() {
    // Exactly 20 is enough: the first frame with a positive step raises it above 20 before the
    // phase is chosen, so run_gameplay_phase takes over directly.
    game_time = 20.0f;
    camera_tilt = -0.066667f;
    // set_phase_camera finds the same camera_x for ships at their starting places, 0.36 x
    // 0.37313432 = 0.134328 for one and 0 for two, so the view begins already centred.
    view_centre_x = camera_x = copilot_ship ? 0.0f : 0.134328f;
    camera_sway_target = camera_sway = 0.0006f;
    // Not 0.1: each step must stay below one tick of the timeline.
    constexpr int kSteps = 200;
    constexpr f32 kStep = 0.099999f;
    // Plays the level forward by 200 x 0.099999 = 19.9998 seconds, the length of the skipped
    // takeoff, so that its timeline agrees with game_time.
    for (int i = 0; i < kSteps; ++i) level.advance(kStep);
    // The music counts from the game's first frame, and its switch keys from the level's start:
    // they move back by the time skipped, so that the tracks change at the same level time as in
    // the first game (and the first track still fades in as the game begins).
    level.music_fade_start -= kSteps * kStep;
}

void run_game_screen() {
    end_frame();
    begin_frame(true);
    // The scores screen is the default goal: the pause menu overwrites it for a restart or an
    // exit, and the check after the loop tells by it whether to record the game.
    set_current_screen(SCREEN_SCORES);
    // Set only for the length of the loop; elsewhere a lost focus must not pause a game that is
    // not running.
    set_focus_lost_handler(auto_pause_game);
    if (skip_takeoff_intro) start_later_game();
    MSG message;
    while (!leave_game_loop) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            // GetMessageA returns 0 for WM_QUIT and the inner loop breaks, so the flag has to be
            // set from the peeked copy before that.
            if (message.message == WM_QUIT) leave_game_loop = 1;
            if (!GetMessageA(&message, nullptr, 0, 0)) break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // In the background no frame runs; WaitMessage sleeps until something arrives instead of
        // spinning the loop.
        if (!is_focus_lost() && GetForegroundWindow() == main_window.hwnd) step_game_frame();
        else WaitMessage();
    }
    set_focus_lost_handler(nullptr);
    if (get_current_screen() == SCREEN_SCORES) record_game_score();
    skip_takeoff_intro = 1;
}

void unload_game_screen() {
    if (game_font) {
        game_font->Release();
        game_font = nullptr;
    }
    RemoveFontResourceA(kFontFile);
    reset_camera_shakes();
    level_light_clock = 0.0f;
    clear_dynamic_lights();
    release_reflection();
    release_water();
    level.clear();
    sequence_registry.clear();
    fc_module.unload();
    geral_module.unload();
    sound_manager.release_all();
    input_manager.shutdown();
    // Users go before what they use: parts point to particle systems and materials, and materials
    // hold texture ids, so the textures are cleared after all of them.
    object_registry.clear();
    particle_registry.clear();
    material_registry.clear();
    background_layers.clear();
    texture_registry.clear();
    release_background_grid();
    // The templates are gone: no pointer of the game may outlive them.
    level_object = main_ship = copilot_ship = hud_panel = photo_panel = nullptr;
    // The level was given the same pointers through these setters, so they are withdrawn there one
    // by one as well.
    level.set_level_object(nullptr);
    level.set_main_ship(nullptr);
    level.set_copilot_ship(nullptr);
    level.set_hud_panel(nullptr);
    end_frame();
    begin_frame(true);
    end_frame();
}
