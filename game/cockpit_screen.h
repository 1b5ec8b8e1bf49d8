// The cockpit (hangar): the screen between the main menu and a game, where the chosen pilot's
// profile is edited: crew names and photos, two players or one, controls, ships and guns.
#pragma once

#include "platform/types.h"
#include "render/texture_slots.h"

struct ID3DXFont;
struct SceneObject;
struct MenuSwingState;

enum CockpitPage : u32 {
    PAGE_CONTROLS = 0,
    PAGE_SHIPS = 1,
    PAGE_GUNS = 2,
};

extern ID3DXFont* cockpit_font;
extern bool cockpit_leave;
extern u32 cockpit_page;
extern f32 cockpit_text_timer;
extern f32 cockpit_text_alpha;  // A: the fade of every sprite and text of the screen
extern f32 copilot_overlay_level;
extern f32 copilot_overlay_goal;
extern f32 glass_timer;
extern MenuSwingState glass_state;
extern MenuSwingState top_panel_state;
extern f32 panel_blink_value;
extern f32 panel_blink_step;

bool load_cockpit_screen();
void run_cockpit_screen();
void step_cockpit_frame();
void unload_cockpit_screen();

// The load's lookups once the resources are in: "fundo", the glass, the pointer, the top panel
// and the header textures, each placed as the screen shows it. Throws the failure text; an
// object with fewer parts than the screen drives fails as if it were missing.
void find_cockpit_resources();

// Click units of a point in view units (the screen's boxes are given in them).
inline f32 cockpit_click_x(f32 x) { return (1.15f * x - 0.02693f) * 1.69342f; }
inline f32 cockpit_click_y(f32 y) { return (1.15f * y + 0.03491f) * 1.69342f; }

// The screen's own presses (tabs, START, BACK, the two-player and crew switches, the photo
// steps), after the page has taken its own.
void handle_cockpit_clicks();
// The next or previous photo of the edited crew member, kept inside the loaded photos.
void step_current_photo(int step);

void draw_cockpit_sprite(f32 x, f32 y, u32 width, u32 height, TextureId texture, f32 alpha);
void draw_cockpit_sprite_at_height(f32 x, f32 y, f32 height, u32 width, u32 height_px, TextureId texture, f32 alpha);
void draw_cockpit_text(f32 u, f32 v, const char* text, f32 alpha);
void update_top_panel_spring(SceneObject* panel, MenuSwingState* state, f32 dt);
void draw_copilot_overlay();
