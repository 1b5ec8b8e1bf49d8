// The pattern every menu screen is built on: the common load of a screen's package or loose
// folder, its fonts, the menu camera, the screen message loop, the common unload and the two
// device handlers that the menu screens register; and the fades and part alphas that every
// screen, the game's too, animates.
#pragma once

#include "platform/types.h"

struct ID3DXFont;
struct ObjectPart;

// The font files of the two faces.
inline constexpr const char* MENU_FONT_FILE = ".\\Fontes\\korvnmms.qzt";
inline constexpr const char* COCKPIT_FONT_FILE = ".\\Fontes\\korvncpt.qzt";
inline constexpr const char* MENU_FONT_FACE = "Korvan Main Menu";
inline constexpr const char* COCKPIT_FONT_FACE = "Korvan Cockpit";

// The screens' frame time; the screens cap it at 0.09 s themselves. Tests may drive it.
extern f32 (*screen_frame_delta)();
inline f32 capped_frame_delta() {
    const f32 dt = screen_frame_delta();
    return dt < 0.09f ? dt : 0.09f;
}

// value moves towards goal by step and takes the goal once it is within step of it, so it never
// passes it (the fades and glows by dt per frame, the cockpit strips, the HUD's bars, the low
// camera, the boss bar). A step of 0 leaves a value short of its goal.
void move_toward(f32* value, f32 goal, f32 step);
inline f32 clamp01(f32 v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
// A part's alpha: the top byte of its texture-factor colour (stage 1's colour of its block). The
// setter keeps the colour and takes the low byte of alpha.
u32 part_alpha(const ObjectPart& part);
void set_part_alpha(ObjectPart& part, u32 alpha);

// Null when the font cannot be created. The caller owns the font.
ID3DXFont* create_screen_font(const char* face, f32 factor);
// Points of a screen font at a viewport width: the nearest integer, an exact half going down.
int screen_font_points(u32 viewport_width, f32 factor);
// The menus' camera: from (0, 6, 0) down to (0, 5, 0), 0.3768 rad high; the scores screen's
// aspect is 1.33333 where the menus' is 1.3333.
void set_menu_camera(f32 aspect = 1.3333f);
void handle_device_lost();
void handle_device_reset();

// A load throws its message text; the screens catch it, unload, keep the text here and fail.
[[noreturn]] void fail_screen_load(const char* message);
void note_screen_load_failure(const char* message);
// The message of the last failed screen load ("" when none).
const char* screen_load_failure();

struct MenuScreenFolder {
    const char* folder;   // ".\Menus\<name>"
    const char* package;  // ".\Menus\<name>\<name>.uni"
    const char* package_failure;
};
// Steps 1 to 7 of the common load of a screen with sound: settings, loading picture, sound,
// resources and the menu music, the end of the loading screen. Throws the failure text.
// With read_volumes the effects and music volumes are set from the settings.
void load_menu_screen_resources(const MenuScreenFolder& screen, bool read_volumes);
// The start and end screens' shorter load: a cleared frame, the package or the loose folder,
// then the texture "fundo", whose id is returned. Throws the failure text.
u32 load_plain_screen_resources(const MenuScreenFolder& screen);
// AddFontResourceA of the file, then the font; throws the message when it cannot be created.
ID3DXFont* add_screen_font(const char* file, const char* face, f32 factor, const char* failure);
void release_screen_font(ID3DXFont** font);
// The registries emptied, after the sound and the menu music when the screen has them.
void unload_screen_resources(bool with_sound);

// The screen message loop: a cleared frame, exact light positions on and shadows off, the device
// handlers, `start`, the leave flag cleared, then turns of messages, `after_messages` and one
// frame while the window has the focus, until the leave flag is set. Exact light positions off
// at the end. Either function may be null.
void run_screen_loop(bool* leave, void (*start)(), void (*after_messages)(), void (*frame)());
// A WM_QUIT among the waiting messages sets the flag; every message is dispatched.
void pump_screen_messages(bool* leave);
