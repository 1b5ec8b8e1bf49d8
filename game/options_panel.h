// The options panel of the main menu: a copy of the settings edited with ticks, sliders and the
// resolution arrows; the volumes are written while dragged, everything else by Apply.
#pragma once

#include "game/main_menu.h"
#include "platform/types.h"

struct SceneObject;

struct OptionSettings {
    u32 resolution_index = 2;  // 0..7 into the resolution table
    u8 fullscreen = 1;
    u8 sound_3d = 1;
    u8 lights = 1;
    u8 shadows = 1;
    u8 effects = 1;
    u8 reduced_textures = 0;
    f32 sound_quality = 1.0f;     // 0..1; "QlSom" = value x 100
    f32 graphics_quality = 1.0f;  // 0..1; "Qualidade" = trunc(value x 4 + 1), 1..4
};
bool operator==(const OptionSettings& a, const OptionSettings& b);

struct ResolutionEntry {
    char name[12];
    u32 width;
    u32 height;
};
inline constexpr u32 RESOLUTION_COUNT = 8;
extern const ResolutionEntry resolution_table[RESOLUTION_COUNT];

extern OptionSettings applied_options;  // what the registry holds
extern OptionSettings edited_options;   // what the panel shows
extern u32 music_volume_percent;
extern u32 effects_volume_percent;
extern MenuSwingState options_panel_state;
extern SceneObject* options_frame;
extern f32 options_fade;
extern f32 options_alpha;
extern f32 apply_brightness;

// False when the object "frame_painel" is missing or has too few parts.
bool init_options_panel();
void update_options_panel(f32 dt);
void animate_panel_spring(SceneObject* frame, MenuSwingState* state, f32 dt);
// Whether the display takes the table's resolution at 32 bits per pixel; nothing changes on screen.
bool test_display_mode(u32 index);
void apply_options();
// One click at panel coordinates (px, py) on the open panel; true when a target took it. Sets
// the main menu's leave flag when Apply changed what needs the device set up again.
bool click_options_panel(f32 px, f32 py);
