// The game screen: its load, run and unload, one game frame, the HUD photos and the pause menu,
// the takeoff intro and the death sequence. The state that the guns, the camera, the collisions
// and the ship control share lives in game/game_state.h (through game/game_services.h); this
// header holds the rest of the game's state, which reset_game_state puts back for every game.
#pragma once

#include "compat/d3dx9/d3dx9.h"
#include "game/game_services.h"
#include "platform/types.h"
#include "plugin_api/scene_records.h"
#include "render/lights.h"

// ---- objects and flags of a game --------------------------------------------------------
extern SceneObject* level_object;  // "fase"
extern SceneObject* photo_panel;   // "geral_foto"; not reset between games
extern u8 takeoff_light_started;
extern f32 boost_trail_timer;  // countdown to the next boost-trail ghost
extern u8 leave_game_loop;
// 0 at program start; 1 once the first game of the program run has ended, so only that game
// plays the 20-second takeoff intro.
extern u8 skip_takeoff_intro;

// ---- bars, points and clocks ------------------------------------------------------------
extern f32 shown_energy;  // the displayed bars follow the real values
extern f32 shown_hull;
extern f32 player_scores[2];
extern f32 game_clock;         // game time with pause and slow motion applied; stored in the score
extern f32 level_light_clock;  // the time handed to the level light
extern f32 low_camera_factor;  // written into the HUD panel
extern f32 fade_level;         // the black overlay of the fade-in and of the death
extern f32 death_start_z[2];   // each ship's z on the first frame of the death sequence
extern f32 previous_listener_position[3];

// ---- pause menu and font ----------------------------------------------------------------
extern u32 pause_texture;  // TextureId of "pause"
extern f32 pause_fade;     // 0..1, moves at 5 per second towards the pause flag
extern u32 pause_selection;  // 0 "CONTINUE", 1 "RESTART", 2 "EXIT"
extern ID3DXFont* game_font;

// The engine flame's flicker keys of the takeoff, played at 30 keys per second.
extern const LightKey takeoff_light_keys[16];

// The level and the shared folder.
inline constexpr const char* kLevelName = "Fase1";
inline constexpr const char* kSharedFolderName = "geral";

// ".\fases\" + a, then "\" + b when b is not empty, in one static buffer that each call overwrites.
const char* build_level_path(const char* a, const char* b);

bool load_game_screen();
void run_game_screen();
// Safe after a partial load.
void unload_game_screen();
// The window's focus-lost callback while a game runs: pauses at once, overlay fully shown.
void auto_pause_game();
void reset_game_state();
// Every game after the first of a program run starts 20 s in: no take-off, the camera in its
// flying pose and the level advanced by 200 steps.
void start_later_game();

// One frame of the game screen; only run_game_screen calls it.
void step_game_frame();
// The parts of a frame, in the order step_game_frame calls them.
f32 compute_game_step(f32 raw);  // pause fade, pause, the 0.09 s cap and slow motion
void settle_damage(f32 dt);      // damage, energy, hull and the refills
void update_shown_bars(f32 dt);
void run_gameplay_phase(f32 dt);
void space_player_ships();
// The camera target of a phase from the ships' x, scaled by the takeoff's pose factor.
void set_phase_camera(f32 pose);

void draw_game_hud(f32 dt);
void update_pause_menu(f32 dt);

// The fade-in of a game that is neither paused nor dying.
void update_game_fade();
f32 takeoff_pose_factor(f32 t);
void run_takeoff_phase(f32 dt);
void run_death_phase(f32 dt);
void explode_player_ships();
// The score of the finished game into the table of its mode (one or two players).
void record_game_score();
// Points as the score tables and the HUD count them: NaN and what is not above 0 are 0, and
// what lies beyond the u32 range is its largest value.
u32 whole_points(f32 points);
// Moves the points a ship collected this frame into the player's score and the HUD's counter.
void collect_points(SceneObject* ship, u32 player);
