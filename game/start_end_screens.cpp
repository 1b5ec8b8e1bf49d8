// The start and end screens on the common pattern, without sound.
#include "game/start_end_screens.h"

#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/windows.h"
#include "game/menu_widgets.h"
#include "game/screen_common.h"
#include "platform/entry_point.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/drawing_2d.h"
#include "render/texture_slots.h"

namespace {

// Shows two timed pictures, one leading to the main menu and the other to quitting. For each, the
// load fetches the background, the run resets the clock and hands a step function to the common
// loop, and the step adds frame time until its limit, then picks the next screen and sets the
// leave flag. Each screen's state lives in a file-level object shared by these functions, so load
// must succeed before run, and unload comes last.
constexpr MenuScreenFolder kStartFolder = {".\\Menus\\Inicio", ".\\Menus\\Inicio\\Inicio.uni",
                                           "Impossivel carregar Inicio.uni"};
constexpr MenuScreenFolder kEndFolder = {".\\Menus\\Fim", ".\\Menus\\Fim\\Fim.uni", "Impossivel carregar Fim.uni"};

struct StartScreen {
    f32 elapsed = 0;
    bool leave = false;
    TextureId background = 0;
    ID3DXFont* font = nullptr;
} start_screen;

struct EndScreen {
    f32 elapsed = 0;
    bool leave = false;
    TextureId background = 0;
} end_screen;

}  // namespace

bool load_start_screen() {
    try {
        start_screen.background = load_plain_screen_resources(kStartFolder);
        start_screen.font = add_screen_font(MENU_FONT_FILE, MENU_FONT_FACE, 0.0125f,
                                            "Impossivel carregar fonte Korvan Main Menu");
        return true;
    } catch (const char* message) {
        note_screen_load_failure(message);
    } catch (...) {
        // Other exceptions carry no message text, so an empty one replaces whatever an earlier
        // failure left.
        note_screen_load_failure("");
    }
    // Reached only after a failure. It clears whatever was loaded before the throw; the font may
    // still be null.
    unload_start_screen();
    return false;
}

void run_start_screen() {
    // The loop takes plain function pointers, so the lambda may not capture anything; it reaches
    // the clock through the file-level object.
    run_screen_loop(&start_screen.leave, [] { start_screen.elapsed = 0; }, nullptr, step_start_frame);
    // Undoes the AddFontResourceA call made in add_screen_font during the load.
    RemoveFontResourceA(MENU_FONT_FILE);
}

void step_start_frame() {
    start_screen.elapsed += capped_frame_delta();
    // Time is counted in capped frames, so a frame of 0.5 s adds only 0.09 and a slow machine
    // shows the picture longer. The frame that sets the flag is still drawn.
    if (start_screen.elapsed > 3.0f) {
        start_screen.leave = true;
        set_current_screen(SCREEN_MAIN_MENU);
    }
    set_menu_camera();
    begin_frame(false);
    bind_texture_stage0(0, true, true);
    draw_fullscreen_image(start_screen.background);
    if (start_screen.font) {
        // The rectangle is only an anchor with no width or height; DT_NOCLIP lets the text extend
        // beyond it.
        RECT rect{map_to_pixel_x(0.79f), map_to_pixel_y(0.91858f), 0, 0};
        rect.right = rect.left;
        rect.bottom = rect.top;
        start_screen.font->Begin();
        start_screen.font->DrawTextA("1.01 beta", -1, &rect, DT_NOCLIP, 0xFFAAAAAA);
        start_screen.font->End();
    }
    end_frame();
}

void unload_start_screen() {
    release_screen_font(&start_screen.font);
    unload_screen_resources(false);
}

bool load_end_screen() {
    try {
        end_screen.background = load_plain_screen_resources(kEndFolder);
        return true;
    } catch (const char* message) {
        note_screen_load_failure(message);
    } catch (...) {
        note_screen_load_failure("");
    }
    unload_end_screen();
    return false;
}

void run_end_screen() { run_screen_loop(&end_screen.leave, [] { end_screen.elapsed = 0; }, nullptr, step_end_frame); }

void step_end_frame() {
    end_screen.elapsed += capped_frame_delta();
    // Uses the same capped clock, with the program's end as the next screen after more than 5
    // seconds.
    if (end_screen.elapsed > 5.0f) {
        end_screen.leave = true;
        set_current_screen(SCREEN_QUIT);
    }
    set_menu_camera();
    begin_frame(true);
    bind_texture_stage0(0, true, true);
    set_blend_mode(BLEND_OFF);
    draw_fullscreen_image(end_screen.background);
    end_frame();
}

// This screen creates no font, so emptying the registries is enough, also after a failed load.
void unload_end_screen() { unload_screen_resources(false); }
