// The main menu screen and its machine of menu codes.
#include "game/main_menu.h"

#include <string>

#include "compat/crt/rand.h"
#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/windows.h"
#include "game/menu_widgets.h"
#include "render/object_passes.h"
#include "game/options_panel.h"
#include "game/pilot_panel.h"
#include "game/score_page.h"
#include "game/scores_screen.h"
#include "game/screen_common.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "platform/registry_key.h"
#include "platform/sound_manager.h"
#include "render/device.h"
#include "render/drawing_2d.h"
#include "render/lights.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "scene/registries.h"

// Runs the main menu: a frame draws the background, lets a small state machine act on one menu
// code, then draws the buttons, the panels and the pointer. The code in menu_code selects a single
// step. Long movements are cut into passes: a pass moves one button, then parks the machine in
// MENU_WAIT with the same code in menu_next, so the sequence resumes a moment later. Where a pass
// stands is read back from the open flags of the buttons. Loading must come before running, and
// unloading clears every pointer that the frame tests before use.
u32 menu_code = MENU_IDLE;
u32 menu_next = MENU_IDLE;
f32 menu_wait = 0;
f32 menu_settle = 0;
bool main_menu_leave = false;
// The two panel flags say what was asked for, not where the panel is: they flip on the first pass
// of an opening or closing, while the movement goes on over later frames. Escape uses them to
// decide what it closes.
bool pilot_panel_open = false;
bool options_panel_open = false;
SceneObject* menu_buttons[MENU_BUTTON_COUNT] = {};
MenuSwingState menu_button_states[MENU_BUTTON_COUNT];
ID3DXFont* main_menu_large_font = nullptr;
ID3DXFont* main_menu_small_font = nullptr;

namespace {

constexpr MenuScreenFolder kFolder = {".\\Menus\\Principal", ".\\Menus\\Principal\\Principal.uni",
                                      "Impossivel carregar Principal.uni"};

struct ButtonPlace {
    const char* object;
    const char* failure;
    f32 x, z;
    f32 scale;  // 0: the file's own
    u32 code;
    u8 mirrored;
};
// Row i belongs to button i + 1. The z values fall by 0.33089 from one bar button to the next, and
// the sixth row stands on the opposite side at the height of the fifth. Its MENU_IDLE is a
// placeholder: open_menu_button gives that button the closing code of the panel just opened.
constexpr ButtonPlace kButtons[MENU_BUTTON_COUNT] = {
    {"frame_botao1", "Impossivel encontrar botao1", -1.03814f, 0.38764f, 0.87705f, MENU_PILOTS, 0},
    {"frame_botao2", "Impossivel encontrar botao2", -1.03814f, 0.05675f, 0.0f, MENU_OPTIONS, 0},
    {"frame_botao3", "Impossivel encontrar botao3", -1.03814f, -0.27414f, 0.87705f, MENU_SCORES, 0},
    {"frame_botao4", "Impossivel encontrar botao4", -1.03814f, -0.60503f, 0.0f, MENU_CREDITS, 0},
    {"frame_botao5", "Impossivel encontrar botao5", -1.03814f, -0.93592f, 0.87705f, MENU_EXIT, 0},
    {"frame_botao6", "Impossivel encontrar botao6", 1.03814f, -0.93592f, 0.0f, MENU_IDLE, 1},
};

// The text of the top-left corner.
constexpr const char* kCornerText = "Korvan 1.01 beta";

SceneObject* menu_pointer = nullptr;
TextureEntry* menu_background = nullptr;
SoundId menu_sound = 0;
bool quit_while_waiting = false;

// Buttons are numbered from 1 in the state machine, so button(6) is the back button at index 5.
MenuSwingState& button(u32 n) { return menu_button_states[n - 1]; }

// Overwrites menu_code, so a caller that wants another outcome has to change menu_code or
// menu_next after this call, as the pilot and options cases do.
void wait_then(f32 seconds, u32 code) {
    menu_wait = seconds;
    menu_code = MENU_WAIT;
    menu_next = code;
}

// The four bar buttons other than n, in ascending order.
void other_buttons(u32 n, u32 out[4]) {
    // n has to lie in 1..5, otherwise five numbers would go into the four places of out. For n = 2
    // the result is 1, 3, 4, 5.
    u32 k = 0;
    for (u32 b = 1; b <= 5; ++b)
        if (b != n) out[k++] = b;
}

void wait_for_focus() {
    // A WM_QUIT while waiting is kept for the loop, so that a quit never goes unseen.
    while (is_focus_lost() || GetForegroundWindow() != main_window.hwnd) {
        bool quit = false;
        pump_screen_messages(&quit);
        if (quit) {
            quit_while_waiting = true;
            return;
        }
        // Checked again after the messages are handled: the one that brought the focus back may
        // already have been taken, and WaitMessage would then sleep until some further message
        // arrives.
        if (!is_focus_lost() && GetForegroundWindow() == main_window.hwnd) break;
        WaitMessage();
    }
}

// The bar starts opening after one second of waiting. quit_while_waiting is cleared before
// wait_for_focus, since that call may set it, and the music begins only after the wait is over.
void start_main_menu_run() {
    menu_code = MENU_WAIT;
    menu_next = MENU_OPEN_BAR;
    menu_wait = 1.0f;
    menu_settle = 0.0f;
    pilot_panel_open = false;
    options_panel_open = false;
    menu_sound = sound_manager.play_sound("menu", true);
    quit_while_waiting = false;
    wait_for_focus();
    sound_manager.play_music();
    sound_manager.set_music_fade(1.0f);
    sound_manager.set_effects_volume(1.0f);
}

void after_main_menu_messages() {
    if (quit_while_waiting) main_menu_leave = true;
    // Esc is taken whatever the code, so that a press while the bar moves is not kept for later.
    const bool escape = was_key_pressed(KEY_ESC);
    if (menu_code == MENU_IDLE && escape) {
        // Escape steps back one level: an open pilot panel is closed first, then an open options
        // panel, and with neither open it acts like the exit button.
        menu_code = pilot_panel_open ? MENU_CLOSE_PILOTS : options_panel_open ? MENU_CLOSE_OPTIONS : MENU_EXIT;
    }
}

// Guards the later access to parts[2] and parts[3] in update_menu_panels. Like the null checks
// during loading, it relies on fail_screen_load not returning, because the object is used right
// afterwards.
void check_parts(SceneObject* object, u32 count, const char* failure) {
    if (!object->parts || object->part_count < count) fail_screen_load(failure);
}

}  // namespace

// Failures inside the try block arrive as exceptions; both handlers note the message and fall
// through to one common clean-up. That clean-up must cope with a load that stopped anywhere, so
// unload_main_menu_screen may meet pointers that are still null.
bool load_main_menu_screen() {
    try {
        {
            RegistryKey key;
            key.create(HKEY_LOCAL_MACHINE, SETTINGS_KEY);
            u8 reduced = 0, lights = 1;
            key.get_byte(SETTING_REDUCED_TEXTURES, &reduced);
            key.get_byte(SETTING_LIGHTS, &lights);
            texture_registry.set_reduced_textures(reduced != 0);
            enable_dynamic_lights(lights != 0);
        }
        set_focus_regained_handler(apply_registry_volumes);
        load_menu_screen_resources(kFolder, true);

        menu_pointer = object_registry.find("mouse");
        if (!menu_pointer) fail_screen_load("Impossivel encontrar mouse");
        for (f32& s : menu_pointer->transform.scale) s = 0.03f;
        menu_pointer->transform.position[1] = 0.6f;

        for (u32 i = 0; i < MENU_BUTTON_COUNT; ++i) {
            const ButtonPlace& place = kButtons[i];
            SceneObject* object = object_registry.find(place.object);
            if (!object) fail_screen_load(place.failure);
            check_parts(object, 4, place.failure);
            menu_buttons[i] = object;
            object->transform.position[0] = place.x;
            if (place.scale != 0.0f)
                for (f32& s : object->transform.scale) s = place.scale;
            MenuSwingState& state = menu_button_states[i];
            // Starts from a fresh state, so open flags, click locks and blink values from an
            // earlier visit to the menu do not survive. The spring update with a step of 0 follows
            // once the table values are in place.
            state = MenuSwingState{};
            state.swing = 512.0f;
            state.menu_code = place.code;
            state.mirrored = place.mirrored;
            update_button_spring(object, &state, 0.0f);
        }

        AddFontResourceA(MENU_FONT_FILE);
        main_menu_large_font = create_screen_font(MENU_FONT_FACE, 0.0234375f);
        if (!main_menu_large_font) fail_screen_load("Impossivel carregar fonte dxfonte15");
        main_menu_small_font = create_screen_font(MENU_FONT_FACE, 0.015625f);
        if (!main_menu_small_font) fail_screen_load("Impossivel carregar fonte dxfonte10");

        char name[] = "fundo";
        // A missing background is no load failure; step_main_menu_frame simply leaves the image
        // out when the pointer is null.
        menu_background = texture_registry.find(name);
        // The pilot panel needs its frame; without it the menu cannot offer pilots at all.
        if (!init_pilot_panel()) fail_screen_load("Impossivel encontrar frame_piloto");
        if (!init_options_panel()) fail_screen_load("Impossivel carregar painel opcoes");
        // The name field measures and draws its text with the font of the list beside it.
        pilot_name_field.font = main_menu_large_font;
        menu_settle = 0.0f;
        return true;
    } catch (const char* message) {
        note_screen_load_failure(message);
    } catch (...) {
        note_screen_load_failure("");
    }
    set_focus_regained_handler(nullptr);
    unload_main_menu_screen();
    return false;
}

void run_main_menu_screen() {
    run_screen_loop(&main_menu_leave, start_main_menu_run, after_main_menu_messages, step_main_menu_frame);
    sound_manager.stop_sound(menu_sound);
    menu_sound = 0;
    RemoveFontResourceA(MENU_FONT_FILE);
    set_focus_regained_handler(nullptr);
}

// The state machine runs before the panels are updated, so a button opened or closed by a code
// already counts in the same frame's animation.
void step_main_menu_frame() {
    const f32 dt = capped_frame_delta();
    set_world_z_offset(0.0f);
    begin_frame(false);
    if (menu_background) draw_fullscreen_image(menu_background->id);
    set_menu_camera();

    update_menu_button_bar(dt);
    update_menu_panels(dt);

    if (main_menu_small_font) {
        RECT rect{8, 8, 1000, 1000};
        main_menu_small_font->Begin();
        main_menu_small_font->DrawTextA(kCornerText, -1, &rect, DT_NOCLIP, 0xFFAAAAAA);
        main_menu_small_font->End();
    }

    if (menu_pointer) {
        menu_pointer->transform.position[0] = 1.03f * mouse_state.x + 0.02f;
        menu_pointer->transform.position[2] = 1.03f * mouse_state.y - 0.015f;
        // The pointer is drawn last with the depth test off, so no button or panel can cover it;
        // the test is switched on again for the next drawing.
        set_z_enable(false);
        draw_object(menu_pointer, dt);
        set_z_enable(true);
    }
    end_frame();

    if (mouse_state.clicked) {
        const f32 px = panel_x(mouse_state.click_x), py = panel_y(mouse_state.click_y);
        if (px > -1.49844f && px < -0.69403f && py > 1.02715f && py < 1.13766f) {
            // The click is consumed only inside this rectangle, whose edges do not count as
            // inside. The window is minimized only when opening the page succeeded.
            mouse_state.clicked = 0;
            if (open_web_page(game_site_address())) minimize_main_window();
        }
    }

    // The lights are set after end_frame, so they serve the drawing of the next frame; light 1
    // follows the pointer's position.
    set_light_params(0, -0.7071f, -0.7071f, 0.0f, 0.9f, 0.9f, 0.9f, 0.9f);
    if (menu_pointer) {
        const f32* p = menu_pointer->transform.position;
        set_light_params(1, p[0], p[1], p[2], 0.5f, 0.5f, 0.5f, 0.5f);
    }
    sound_manager.set_listener_position(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    sound_manager.commit_3d_settings();
    sound_manager.update_music();
}

void unload_main_menu_screen() {
    // The name field only borrows the large font, so its pointer is dropped before that font is
    // released.
    pilot_name_field.font = nullptr;
    release_screen_font(&main_menu_large_font);
    release_screen_font(&main_menu_small_font);
    unload_screen_resources(true);
    menu_pointer = nullptr;
    menu_background = nullptr;
    for (SceneObject*& b : menu_buttons) b = nullptr;
    options_frame = nullptr;
}

void update_menu_button_bar(f32 dt) {
    switch (menu_code) {
    case MENU_OPEN_BAR: {
        play_ui_sound("mp_botao_abrir", false);
        for (u32 n = 1; n <= 4; ++n) {
            // Each pass opens the first button still closed and comes back after 0.15 s; once the
            // first four are open, the last pass opens the fifth and ends in MENU_IDLE.
            if (!button(n).open) {
                button(n).open = 1;
                button(n).blink_speed = 0.3333f;
                wait_then(0.15f, MENU_OPEN_BAR);
                return;
            }
        }
        button(5).open = 1;
        button(5).blink_speed = 0.3333f;
        menu_code = MENU_IDLE;
        return;
    }
    case MENU_CLOSE_BAR: {
        play_ui_sound("mp_botao_recolher", false);
        // Closes from the far end, one button per pass. With all five open that makes four waits
        // of 0.15 s and a final one of 1 s, about 1.6 s before MENU_LEAVE ends the screen.
        for (u32 n = 5; n >= 2; --n) {
            if (button(n).open) {
                button(n).open = 0;
                button(n).blink_timer = 10.0f;
                wait_then(0.15f, MENU_CLOSE_BAR);
                return;
            }
        }
        button(1).open = 0;
        button(1).blink_timer = 10.0f;
        wait_then(1.0f, MENU_LEAVE);
        return;
    }
    case MENU_WAIT:
        menu_wait -= dt;
        // The follow-up code is only stored here; it runs on the next frame.
        if (menu_wait < 0.0f) {
            menu_wait = 0.0f;
            menu_code = menu_next;
        }
        return;
    case MENU_PILOTS:
        if (!pilot_panel_open) {
            // Closing sets the target to 2.1, so a swing below 2.095 means the panel is still on
            // its way back. The request then turns into the closing path instead of reversing the
            // movement.
            if (pilot_panel_state.swing < 2.095f) {
                menu_code = MENU_CLOSE_PILOTS;
                return;
            }
            play_ui_sound("mp_piloto_abrir", true);
            pilot_panel_open = true;
            pilot_panel_state.target = -0.195f;
            // With crt::rand() in 0..32767 the random part is 0 to 100, so the tilt starts between
            // -120 and -220.
            pilot_panel_state.tilt_velocity = -(120.0f + 0.0030518509f * static_cast<f32>(crt::rand()));
            pilot_panel_state.blink_timer = 0.0f;
            pilot_panel_state.blink_speed = 0.3333f;
            button(1).click_locked = 1;
        }
        open_menu_button(1);
        return;
    case MENU_OPTIONS:
        if (!options_panel_open) {
            options_panel_open = true;
            options_panel_state.blink_timer = 5.7f;
            options_panel_state.blink_speed = 0.3333f;
            button(2).click_locked = 1;
            play_ui_sound("mp_opcoes_abrir", true);
        }
        // open_menu_button has just set a 1.6 s wait leading to MENU_SETTLE; this replaces it, so
        // the options return to MENU_IDLE after 0.15 s without settling.
        if (!button(6).open && open_menu_button(2)) wait_then(0.15f, MENU_IDLE);
        return;
    case MENU_SCORES:
        button(3).click_locked = 1;
        menu_code = MENU_CLOSE_BAR;
        // The next screen is chosen at once, but the menu keeps running until the bar has closed
        // and MENU_LEAVE sets main_menu_leave.
        set_current_screen(SCREEN_SCORES);
        set_scores_from_game(false);
        return;
    case MENU_CREDITS:
        button(4).click_locked = 1;
        menu_code = MENU_CLOSE_BAR;
        set_current_screen(SCREEN_CREDITS);
        return;
    case MENU_EXIT:
        button(5).click_locked = 1;
        menu_code = MENU_CLOSE_BAR;
        set_current_screen(SCREEN_END);
        return;
    case MENU_CLOSE_PILOTS:
        if (pilot_panel_open) {
            play_ui_sound("mp_piloto_recolher", true);
            pilot_panel_open = false;
            pilot_panel_state.target = 2.1f;
            pilot_panel_state.blink_timer = 10.0f;
            button(1).click_locked = 0;
        }
        // Setting menu_code drops the 2 s wait that close_menu_button has just started, so the
        // menu takes input again at once. The options case changes only menu_next and therefore
        // sits that wait out.
        if (close_menu_button(1)) menu_code = MENU_IDLE;
        return;
    case MENU_CLOSE_OPTIONS:
        if (options_panel_open) {
            options_panel_open = false;
            options_panel_state.blink_timer = 5.7f;
            options_panel_state.blink_speed = 0.3333f;
            button(2).click_locked = 0;
            play_ui_sound("mp_opcoes_recolher", true);
        }
        if (close_menu_button(2)) menu_next = MENU_IDLE;
        return;
    case MENU_SETTLE:
        menu_settle += dt;
        button(5).click_locked = 0;
        if (menu_settle >= 1.0f) {
            menu_settle = 1.0f;
            menu_code = MENU_IDLE;
        }
        return;
    case MENU_TO_COCKPIT:
        if (pilot_panel_open) {
            pilot_panel_open = false;
            pilot_panel_state.target = 2.1f;
            pilot_panel_state.blink_timer = 10.0f;
            button(1).click_locked = 0;
        }
        wait_then(1.5f, MENU_ENTER_COCKPIT);
        return;
    case MENU_LEAVE:
        main_menu_leave = true;
        menu_code = MENU_IDLE;
        return;
    case MENU_ENTER_COCKPIT:
        main_menu_leave = true;
        set_current_screen(SCREEN_COCKPIT);
        return;
    default: return;
    }
}

// Makes room for a panel by closing the other bar buttons from the highest number down, one per
// pass. Returns false while passes remain and true once the back button has been opened. For n = 1
// buttons 5, 4 and 3 take a pass each, and 2 closes together with the opening of button 6.
bool open_menu_button(u32 n) {
    u32 o[4];
    other_buttons(n, o);
    play_ui_sound("mp_botao_abrir", false);
    for (int i = 3; i >= 1; --i) {
        if (button(o[i]).open) {
            button(o[i]).open = 0;
            wait_then(0.15f, n + 3);
            return false;
        }
    }
    button(o[0]).open = 0;
    if (!button(6).open) {
        MenuSwingState& back = button(6);
        back.open = 1;
        back.blink_timer = 0.0f;
        back.blink_speed = 0.3333f;
        // One back button serves both panels, so its code is set on each opening. The sums n + 3
        // and n + 8 tie the numbering of the menu codes to the button numbers: renumbering either
        // breaks the opening and closing sequences.
        back.menu_code = n + 8;
        wait_then(1.6f, MENU_SETTLE);
        play_ui_sound("mp_botao_abrir", false);
    }
    return true;
}

// The reverse of open_menu_button: the back button closes first, then the other bar buttons open
// in ascending order. True comes only with the last one, and the caller then decides what becomes
// of the 2 s wait, which would otherwise lead back into closing.
bool close_menu_button(u32 n) {
    u32 o[4];
    other_buttons(n, o);
    play_ui_sound("mp_botao_recolher", false);
    if (button(6).open) {
        button(6).open = 0;
        button(6).blink_timer = 10.0f;
        wait_then(0.15f, n + 8);
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (!button(o[i]).open) {
            button(o[i]).open = 1;
            button(o[i]).blink_speed = 0.3333f;
            wait_then(0.15f, n + 8);
            return false;
        }
    }
    button(o[3]).open = 1;
    play_ui_sound("mp_botao_recolher", false);
    wait_then(2.0f, n + 8);
    return true;
}

void update_menu_panels(f32 dt) {
    for (u32 i = 0; i < MENU_BUTTON_COUNT; ++i) {
        SceneObject* object = menu_buttons[i];
        if (!object || object->part_count < 4) continue;
        blink_frame_alpha(object, 2, &menu_button_states[i], dt);
        ObjectPart* parts = object->parts;
        // Part 3 takes the same halved alpha as part 2, so both blink together; the division is
        // whole, so 255 gives 127.
        const u32 alpha = part_alpha(parts[2]) / 2;
        set_part_alpha(parts[2], alpha);
        parts[2].block.no_shadow = 1;
        parts[3].block.no_shadow = 1;
        set_part_alpha(parts[3], alpha);
    }
    for (u32 i = 0; i < MENU_BUTTON_COUNT; ++i)
        if (menu_buttons[i]) update_button_spring(menu_buttons[i], &menu_button_states[i], dt);
    for (u32 i = 0; i < MENU_BUTTON_COUNT; ++i) {
        if (!menu_buttons[i]) continue;
        // Loading sets only x from the table; z is written here every frame, after the spring
        // update and before drawing.
        menu_buttons[i]->transform.position[2] = kButtons[i].z;
        draw_object(menu_buttons[i], dt);
    }
    update_pilot_panel(dt);
    update_options_panel(dt);
}
