// The main menu: the hub screen with its column of six swinging buttons, the machine of menu
// codes that sequences them and the panels, the swinging-button machinery that the panels and
// the cockpit reuse, and the menu music that every menu screen and the package reader use.
#pragma once

#include "platform/types.h"

struct ID3DXFont;
struct SceneObject;

// The state of one swinging object: a main-menu button, the pilot panel, the options panel.
struct MenuSwingState {
    u8 open = 0;          // 1: swung out (swing goal 0, clickable); 0: folded (goal 512)
    u8 mirrored = 0;      // the right-hand side: flips the swing and the click impulse
    u8 click_locked = 0;  // 1: clicks are ignored
    f32 tilt = 0;
    f32 swing = 0;
    f32 target = 0;  // the pilot panel's slide goal
    f32 tilt_velocity = 0;
    f32 swing_velocity = 0;
    f32 blink_timer = 0;
    f32 blink_speed = 0;
    u32 menu_code = 0;  // the MenuCode that a click raises
};

enum MenuCode : u32 {
    MENU_IDLE = 0,
    MENU_OPEN_BAR = 1,
    MENU_CLOSE_BAR = 2,
    MENU_WAIT = 3,
    MENU_PILOTS = 4,
    MENU_OPTIONS = 5,
    MENU_SCORES = 6,
    MENU_CREDITS = 7,
    MENU_EXIT = 8,
    MENU_CLOSE_PILOTS = 9,
    MENU_CLOSE_OPTIONS = 10,
    MENU_SETTLE = 13,
    MENU_TO_COCKPIT = 15,
    MENU_LEAVE = 16,
    MENU_ENTER_COCKPIT = 17,
};

inline constexpr u32 MENU_BUTTON_COUNT = 6;

extern u32 menu_code;
extern u32 menu_next;
extern f32 menu_wait;
extern f32 menu_settle;
extern bool main_menu_leave;
extern bool pilot_panel_open;
extern bool options_panel_open;
extern SceneObject* menu_buttons[MENU_BUTTON_COUNT];  // buttons 1..6 at 0..5
extern MenuSwingState menu_button_states[MENU_BUTTON_COUNT];
extern ID3DXFont* main_menu_large_font;  // factor 0.0234375
extern ID3DXFont* main_menu_small_font;  // factor 0.015625

bool load_main_menu_screen();
void run_main_menu_screen();
void step_main_menu_frame();
void unload_main_menu_screen();

void update_menu_button_bar(f32 dt);
void update_menu_panels(f32 dt);
// Panel 1 is the pilots', 2 the options'.
bool open_menu_button(u32 panel);
bool close_menu_button(u32 panel);

// One spring step: a := (x - goal) x (-stiffness) x k; x += (0.5 a + v) x k;
// v := (v + a) x (1 - damping x k), with k = 10 x dt.
void spring_step(f32* x, f32* v, f32 goal, f32 stiffness, f32 damping, f32 k);
void update_button_spring(SceneObject* object, MenuSwingState* state, f32 dt);
bool hit_test_menu_button(f32 click_x, f32 click_y, SceneObject* object, MenuSwingState* state);
// The alpha byte of the part's texture-factor colour: five flickers in, a shimmer, a fade out.
void blink_frame_alpha(SceneObject* object, u32 part, MenuSwingState* state, f32 dt);
// The byte value that blink_frame_alpha writes for the timer after its step; -1 writes nothing.
// The timer may be wound back while shimmering.
int blink_alpha_value(f32* blink_timer);

// The menu music: an Ogg Vorbis file in memory (from std::malloc) that the function keeps.
void start_music_from_memory(const void* data, u32 size);
void free_music_memory();
void apply_registry_volumes();

// The pilot panel, set up by the load and driven every frame (its own topic).
extern MenuSwingState pilot_panel_state;
bool init_pilot_panel();
void update_pilot_panel(f32 dt);
