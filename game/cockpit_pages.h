// The three pages under the cockpit's tabs: the edited crew member's control bindings and mouse
// speed, the ship strip with its model, and the gun strip of one category with the ship picture.
#pragma once

#include "platform/types.h"

extern f32 mouse_slider_x;
extern bool slider_dragging;
extern f32 ship_scroll, ship_scroll_goal;
extern f32 gun_scroll, gun_scroll_goal;
extern u32 gun_category;
extern f32 upgrade_glow, upgrade_glow_goal;

struct ControlRow {
    const char* label;
    int slot;
    f32 v;  // top of the row's text, in text units
};
inline constexpr int kControlRowCount = 10;
inline constexpr f32 kControlRowPitch = 0.0398148f;  // text units from one row to the next
extern const ControlRow control_rows[kControlRowCount];
// The row drawn under a point at text-unit height v, or null.
const ControlRow* control_row_at(f32 v);

// Each false when a resource is missing (or "nave_principal" lacks its part 0).
bool load_controls_page_sprites();
bool load_ships_page_sprites();
bool load_guns_page_sprites();

void draw_controls_page(f32 dt);
void update_controls_page(f32 dt);
void update_ships_page(f32 dt);
void update_guns_page(f32 dt);

// The pages' presses and the UPGRADE glow goal, without drawing; each takes the presses that
// hit its controls and leaves the rest pending.
void click_controls_page();
void click_ships_page();
void click_guns_page();

void draw_ship_stat_bar(f32 x, f32 y, f32 value);
void draw_ship_card(u32 ship);
void update_ship_carousel(f32 dt, f32 goal);
void draw_gun_icon(f32 x, f32 y, u32 gun, u32 category);
void draw_gun_card(u32 gun, u32 category);
void update_gun_carousel(f32 dt, f32 goal);
// 4 cards a second toward the goal, stopping on it.
void move_strip(f32* position, f32 goal, f32 dt);
