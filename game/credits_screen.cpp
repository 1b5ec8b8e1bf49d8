// The credits screen on the common pattern.
#include "game/credits_screen.h"

#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/windows.h"
#include "render/object_passes.h"
#include "game/screen_common.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "platform/sound_manager.h"
#include "render/device.h"
#include "render/drawing_2d.h"
#include "render/texture_registry.h"
#include "scene/registries.h"

namespace {

constexpr MenuScreenFolder kFolder = {".\\Menus\\Creditos", ".\\Menus\\Creditos\\Creditos.uni",
                                      "Impossivel carregar Creditos.uni"};

// Raised by Esc or a click, and watched by the screen loop through its address.
bool credits_leave = false;
TextureEntry* credits_picture = nullptr;
SceneObject* credits_mouse = nullptr;
ID3DXFont* credits_font = nullptr;  // created and released, never drawn with

void after_credits_messages() {
    if (was_key_pressed(KEY_ESC)) {
        set_current_screen(SCREEN_MAIN_MENU);
        credits_leave = true;
    }
}

}  // namespace

// Failures arrive as thrown text and are noted before the cleanup. A missing pointer object fails
// the load, but a missing picture does not: the frame then just leaves it out.
bool load_credits_screen() {
    try {
        load_menu_screen_resources(kFolder, false);
        char name[] = "tela_credito";
        credits_picture = texture_registry.find(name);
        credits_mouse = object_registry.find("mouse");
        if (!credits_mouse) fail_screen_load("Impossivel carregar mouse");
        // Size and height stay fixed from here on; each frame moves the pointer in x and z only.
        for (f32& s : credits_mouse->transform.scale) s = 0.03f;
        credits_mouse->transform.position[1] = 1.1f;
        credits_font = add_screen_font(MENU_FONT_FILE, MENU_FONT_FACE, 0.021875f, "Impossivel carregar fonte tcfonte");
        return true;
    } catch (const char* message) {
        note_screen_load_failure(message);
    } catch (...) {
        note_screen_load_failure("");
    }
    // Both handlers fall through to here, so the unload has to cope with a load that stopped at
    // any step.
    unload_credits_screen();
    return false;
}

void run_credits_screen() {
    run_screen_loop(&credits_leave, nullptr, after_credits_messages, step_credits_frame);
    RemoveFontResourceA(MENU_FONT_FILE);
}

void step_credits_frame() {
    const f32 dt = capped_frame_delta();
    set_menu_camera();
    begin_frame(false);
    if (credits_picture) draw_fullscreen_image(credits_picture->id);
    if (credits_mouse) {
        // The scale and offset turn mouse units into the pointer's place in the scene: a mouse x
        // of 0.5 becomes about 0.81. The mouse's y drives z because the menu is laid out in the
        // x-z plane.
        credits_mouse->transform.position[0] = 1.5827205f * mouse_state.x + 0.018148148f;
        credits_mouse->transform.position[2] = 1.5827205f * mouse_state.y - 0.013611111f;
        draw_object(credits_mouse, dt);
    }
    end_frame();
    if (mouse_state.clicked) {
        // The click is used up here so that it does not also count as a press on the main menu.
        mouse_state.clicked = 0;
        set_current_screen(SCREEN_MAIN_MENU);
        credits_leave = true;
    }
    sound_manager.update_music();
}

void unload_credits_screen() {
    release_screen_font(&credits_font);
    unload_screen_resources(true);
    // The resources behind these pointers have just been unloaded, and step_credits_frame draws
    // only what is not null.
    credits_picture = nullptr;
    credits_mouse = nullptr;
    end_frame();
    begin_frame(true);
    end_frame();
}
