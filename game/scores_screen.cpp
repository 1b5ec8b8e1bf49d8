// The scores screen and its submission of a row to the online score page.
#include "game/scores_screen.h"

#include <cstring>

#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/windows.h"
#include "game/main_menu.h"
#include "game/menu_widgets.h"
#include "render/object_passes.h"
#include "game/pilot_photos.h"
#include "game/score_page.h"
#include "game/score_table.h"
#include "game/screen_common.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "platform/sound_manager.h"
#include "platform/text.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/drawing_2d.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "scene/registries.h"

// The pilot photos' loader and look-up (the pilot panel's topic).
u32 load_pilot_photos(const char* folder);
TextureId find_pilot_photo(const char* name);

// Non-zero shows score_tables[0], zero score_tables[1]. It also picks the background and the page
// of the score address, so find_background must run again after a change while the screen is open.
u8 scores_single_mode = 1;
// Decides where leave_scores goes: the cockpit when set, else the main menu.
u8 scores_from_game = 0;
// May lie outside 0..9, for example -1: then no row is coloured and there is no address to send.
i32 highlighted_score = 0;

namespace {

constexpr MenuScreenFolder kFolder = {".\\Menus\\Pontos", ".\\Menus\\Pontos\\Pontos.uni",
                                      "Impossivel carregar Pontos.uni"};

ID3DXFont* scores_font = nullptr;
TextureEntry* scores_background = nullptr;
SceneObject* scores_mouse = nullptr;
// Indexed by table, then row. Both tables are filled at load, so switching the mode needs no new
// look-up.
TextureId score_photos[2][kScoreRows] = {};
bool scores_done = false;

const ScoreTable& shown_table() { return score_tables[scores_single_mode ? 0 : 1]; }

// Searches the loaded textures, so the screen's resources must be in place first. A null result is
// tolerated: the frame is then drawn without a background.
void find_background() {
    char single[] = "Singleplayer", multi[] = "Multiplayer";
    scores_background = texture_registry.find(scores_single_mode ? single : multi);
}

// Maps both corners of the box from menu coordinates to pixels, so the text follows the window's
// size. Without a font it draws nothing.
void draw_text(f32 x, f32 y, f32 w, f32 h, const char* text, u32 colour, DWORD align) {
    if (!scores_font) return;
    RECT rect{map_to_pixel_x(x), map_to_pixel_y(y), map_to_pixel_x(x + w), map_to_pixel_y(y + h)};
    scores_font->Begin();
    scores_font->DrawTextA(text, -1, &rect, align | DT_TOP, colour);
    scores_font->End();
}

// Draws a square of side 0.26 centred on x and z, without depth testing. Depth testing and culling
// are then set to fixed values, not to what they were before; the blend mode stays at BLEND_ALPHA.
void draw_score_photo(f32 x, f32 z, TextureId texture) {
    set_cull_mode(D3DCULL_NONE);
    set_blend_mode(BLEND_ALPHA);
    set_z_enable(false);
    draw_textured_rect(x + 0.13f, z - 0.13f, x - 0.13f, z + 0.13f, texture, 0xFFFFFFFF);
    set_z_enable(true);
    set_cull_mode(D3DCULL_CCW);
}

// Names from the table's file are bounded by their fields.
void bounded(const char* field, char* out) {
    // Copies 31 bytes whatever the text's length, so out needs room for 32.
    std::memcpy(out, field, 31);
    out[31] = 0;
}

void leave_scores() {
    // Drops the pending click so that the next screen does not act on it.
    mouse_state.clicked = 0;
    set_current_screen(scores_from_game ? SCREEN_COCKPIT : SCREEN_MAIN_MENU);
    scores_done = true;
}

}  // namespace

void set_scores_from_game(bool from_game) { scores_from_game = from_game ? 1 : 0; }
// Accepts the -1 that ScoreTable::insert returns for an entry that took no row.
void set_highlighted_score(i32 row) { highlighted_score = row; }
void set_scores_single_mode(bool single) { scores_single_mode = single ? 1 : 0; }

void draw_text_left(f32 x, f32 y, f32 w, f32 h, const char* text, u32 colour) {
    draw_text(x, y, w, h, text, colour, DT_LEFT);
}
void draw_text_right(f32 x, f32 y, f32 w, f32 h, const char* text, u32 colour) {
    draw_text(x, y, w, h, text, colour, DT_RIGHT);
}

// Null when no row is highlighted, or when the row has no pilot name or a zero total, as empty
// rows do. Otherwise the text belongs to build_score_page_url and lasts until its next call.
const char* highlighted_score_page_url() {
    if (highlighted_score < 0 || highlighted_score >= static_cast<i32>(kScoreRows)) return nullptr;
    const ScoreTable& table = shown_table();
    const ScoreEntry& row = table.entries[highlighted_score];
    char pilot[32], copilot[32];
    bounded(row.pilot_name, pilot);
    bounded(row.copilot_name, copilot);
    if (!pilot[0] || row.total_score == 0) return nullptr;
    return build_score_page_url(pilot, copilot, row.total_score, table.random_word, scores_single_mode != 0);
}

// Loads the resources before looking up the background and the mouse among them. Exceptions end in
// the handlers below, which note the failure; then unload_scores_screen clears whatever was
// already loaded.
bool load_scores_screen() {
    try {
        load_menu_screen_resources(kFolder, false);
        find_background();
        scores_mouse = object_registry.find("mouse");
        // The following lines use the pointer unchecked, so this call must not return.
        if (!scores_mouse) fail_screen_load("Impossivel carregar mouse");
        for (f32& s : scores_mouse->transform.scale) s = 0.03f;
        scores_mouse->transform.position[1] = 1.1f;
        scores_font = add_screen_font(MENU_FONT_FILE, MENU_FONT_FACE, 0.0140625f, "Impossivel carregar fonte tpfonte");
        load_pilot_photos(".\\Pilotos\\Fotos");
        // The results are ignored on purpose of the display: a table that fails to load is empty
        // and shows blank names and zeros.
        score_tables[0].load(".\\pilotos\\single.pqz");
        score_tables[1].load(".\\pilotos\\multi.pqz");
        // Needs both the photos and the tables loaded above. Only the pilot's photo is looked up,
        // also for two players.
        for (u32 t = 0; t < 2; ++t) {
            for (u32 e = 0; e < kScoreRows; ++e) {
                char photo[32];
                bounded(score_tables[t].entries[e].pilot_photo, photo);
                score_photos[t][e] = find_pilot_photo(photo);
            }
        }
        return true;
    } catch (const char* message) {
        note_screen_load_failure(message);
    } catch (...) {
        note_screen_load_failure("");
    }
    unload_scores_screen();
    return false;
}

void run_scores_screen() {
    run_screen_loop(&scores_done, clear_key_states, nullptr, step_scores_frame);
    RemoveFontResourceA(MENU_FONT_FILE);
    // The next visit starts at the first row unless set_highlighted_score is called before it.
    highlighted_score = 0;
}

// Also serves a load that stopped halfway. The pointers are cleared because their objects go with
// the resources, and step_scores_frame tests them before drawing.
void unload_scores_screen() {
    release_screen_font(&scores_font);
    unload_screen_resources(true);
    scores_background = nullptr;
    scores_mouse = nullptr;
    end_frame();
    begin_frame(true);
    end_frame();
}

// Draws first and handles input afterwards, so a new highlight or mode shows in the next frame.
// The mouse is drawn last, over the rows.
void step_scores_frame() {
    const f32 dt = screen_frame_delta();
    set_menu_camera(1.33333f);
    begin_frame(false);
    if (scores_background) draw_fullscreen_image(scores_background->id);

    const ScoreTable& table = shown_table();
    const u32 shown = scores_single_mode ? 0 : 1;
    for (u32 e = 0; e < kScoreRows; ++e) {
        const ScoreEntry& row = table.entries[e];
        // Text coordinates grow downwards: row 0 lies at -0.61541 and row 9 at 0.68122.
        const f32 y = static_cast<f32>(e) * 0.14407f - 0.61541f;
        const u32 colour = static_cast<i32>(e) == highlighted_score ? 0xFFE0FC4B : 0xFFFFFFFF;
        char pilot[32], copilot[32];
        bounded(row.pilot_name, pilot);
        bounded(row.copilot_name, copilot);
        draw_text_right(-0.975f, y, 0.06709f, 0.1f, format_uint(e + 1), colour);
        if (scores_single_mode) {
            draw_text_left(-0.7433f, y, 1.28672f, 0.1f, pilot, colour);
        } else {
            // With two players the names and their scores sit 0.025 above and below the line that
            // holds the rank and the total.
            draw_text_left(-0.7433f, y - 0.025f, 1.28672f, 0.1f, pilot, colour);
            draw_text_left(-0.7433f, y + 0.025f, 1.28672f, 0.1f, copilot, colour);
            draw_text_right(0.181f, y - 0.025f, 0.34574f, 0.1f, format_uint(row.score_1), colour);
            draw_text_right(0.181f, y + 0.025f, 0.34574f, 0.1f, format_uint(row.score_2), colour);
        }
        draw_text_right(0.593f, y, 0.34574f, 0.1f, format_uint(row.total_score), colour);
        // Photo coordinates grow upwards, hence 9 - e: row 0 lies at 1.14474 and row 9 at
        // -1.37526. A change to the row spacing must be made in both systems.
        draw_score_photo(-2.16829f, static_cast<f32>(9 - e) * 0.28f - 1.37526f, score_photos[shown][e]);
    }

    if (scores_mouse) {
        // Only x and z follow the mouse; the height was set at load.
        scores_mouse->transform.position[0] = mouse_state.x * 1.5827205f + 0.018148148f;
        scores_mouse->transform.position[2] = mouse_state.y * 1.5827205f - 0.013611111f;
        draw_object(scores_mouse, dt);
    }
    end_frame();

    // Both keys wrap around. From -1, up goes to row 9 and down to row 0.
    if (was_key_pressed(KEY_UP)) highlighted_score = highlighted_score <= 0 ? 9 : highlighted_score - 1;
    if (was_key_pressed(KEY_DOWN)) highlighted_score = highlighted_score < 0 || highlighted_score >= 9 ? 0 : highlighted_score + 1;

    bool taken = false;
    if (mouse_state.clicked) {
        const f32 cx = panel_x(mouse_state.click_x), cy = panel_y(mouse_state.click_y);
        if (cx > -1.6f && cx < 1.6f && cy > -0.8927f && cy < 0.7747f) {
            taken = true;
            mouse_state.clicked = 0;
            // The factor is 1 over the list's height of 1.6674, and cy grows upwards, so the
            // fraction is turned over. For cy = 0 it is 1 - 0.535 = 0.465, which gives row 4. The
            // clamp covers rounding at the edges.
            i32 row = static_cast<i32>((1.0f - (cy + 0.8927f) * 0.5997361f) * 10.0f);
            highlighted_score = row < 0 ? 0 : row > 9 ? 9 : row;
        } else if (cy > -1.3f && cy < -0.94f && cx > -1.5f && cx < -0.4979f) {
            taken = true;
            mouse_state.clicked = 0;
            // The window is minimised only if the browser was started; with no address to send,
            // the screen stays as it is.
            if (open_web_page(highlighted_score_page_url())) minimize_main_window();
        } else if (cy > -1.3f && cy < -0.94f && cx > -0.4519f && cx < 0.5255f) {
            taken = true;
            mouse_state.clicked = 0;
            // The highlight keeps its row number, now in the other table.
            scores_single_mode = scores_single_mode ? 0 : 1;
            find_background();
        } else if (cy > -1.3f && cy < -0.94f && cx > 0.5715f && cx < 1.5643f) {
            taken = true;
            leave_scores();
        }
    }
    // A click that hit something takes precedence over Esc in the same frame, so leave_scores runs
    // at most once.
    if (!taken && was_key_pressed(KEY_ESC)) leave_scores();
    sound_manager.update_music();
}
