// The two overlays at the end of a game frame: the crew photos in the corner of the screen, and
// the pause menu with its toggle and its three choices.
#include "compat/d3d9/d3d9.h"
#include "compat/d3dx9/d3dx9.h"
#include "game/game_screen.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "platform/sound_manager.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/drawing_2d.h"
#include "render/state_cache.h"
#include "render/object_passes.h"
#include "scene/level.h"

namespace {

// The eye sits at the origin and does not follow the game camera, so overlays keep their place on
// the screen. At z 1 the view reaches tan(0.1884) = 0.191 upwards and 0.254 sideways; the pause
// quad with its half size of 0.09 thus covers nearly half of the height.
void set_overlay_camera() {
    set_view_matrix(&identity_matrix);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.3768f, 1.33333f, 0.09f, 10.0f);
    set_projection_matrix(&projection);
}

void draw_crew_photo(f32 frame, f32 y, f32 dt) {
    // The callers pass 0.5 and 1.5, the middles of frames 0 and 1 that set_crew_photos fills. One
    // panel serves both photos, so its frame and place are set anew before each draw.
    photo_panel->parts[1].block.anim_position[1] = frame;
    photo_panel->transform.position[0] = 0.46546f;
    photo_panel->transform.position[1] = y;
    photo_panel->transform.position[2] = 2.0f - level.scroll;
    draw_object(photo_panel, dt);
}

void set_paused(bool paused) {
    game_paused = paused ? 1 : 0;
    if (paused) {
        pause_selection = 0;
        sound_manager.pause_all();
    } else {
        sound_manager.resume_all();
    }
}

void draw_pause_overlay() {
    const u32 alpha = static_cast<u32>(pause_fade * 255.0f);
    set_overlay_camera();
    if (d3d_device) d3d_device->SetTransform(D3DTS_TEXTURE0, &identity_matrix);
    set_cull_mode(D3DCULL_NONE);
    set_blend_mode(BLEND_ALPHA);
    const f32 h = 0.09f;
    const Vertex2D quad[6] = {
        {-h, -h, 1.0f, 0, 0, -1, 0, 0}, {-h, h, 1.0f, 0, 0, -1, 0, 1}, {h, -h, 1.0f, 0, 0, -1, 1, 0},
        {h, -h, 1.0f, 0, 0, -1, 1, 0},  {-h, h, 1.0f, 0, 0, -1, 0, 1}, {h, h, 1.0f, 0, 0, -1, 1, 1},
    };
    draw_quad_vertices(quad, 0, pause_texture, alpha << 24 | 0xFFFFFFu);
    set_cull_mode(D3DCULL_CCW);

    if (!game_font || !d3d_device) return;
    D3DVIEWPORT9 viewport{};
    d3d_device->GetViewport(&viewport);
    static const char* const items[3] = {"CONTINUE", "RESTART", "EXIT"};
    static const f32 rows[3] = {-0.12302f, 0.06057f, 0.24416f};
    const LONG x = static_cast<LONG>((0.04041f + 1.0f) * viewport.Width / 2.0f);
    game_font->Begin();
    for (u32 i = 0; i < 3; ++i) {
        const LONG y = static_cast<LONG>((rows[i] + 1.0f) * viewport.Height / 2.0f);
        // An empty rectangle can hold the text because DT_NOCLIP lets it spill over the edges. In
        // a viewport 768 high, row -0.12302 becomes 0.87698 x 384, cut to 336.
        RECT rect = {x, y, x, y};
        const u32 colour = alpha << 24 | (i == pause_selection ? 0x80FF80u : 0x60A060u);
        game_font->DrawTextA(items[i], -1, &rect, DT_CENTER | DT_VCENTER | DT_NOCLIP, colour);
    }
    game_font->End();
}

}  // namespace

void draw_game_hud(f32 dt) {
    if (!photo_panel || photo_panel->part_count < 3 || !photo_panel->parts) return;
    const bool shadows = get_shadows_enabled();
    // The shadow setting may already be off, so its old value is kept and put back at the end
    // rather than simply switched on.
    set_shadows_enabled(false);
    set_overlay_camera();
    set_cull_mode(D3DCULL_NONE);
    set_z_enable(false);
    // The v offset of stage 1: a scrolling overlay over the photos.
    photo_panel->parts[2].block.uv_transform[1][3] -= dt * 0.5f;
    draw_crew_photo(0.5f, 0.34005f, dt);
    if (copilot_ship) draw_crew_photo(1.5f, 0.26085f, dt);
    set_cull_mode(D3DCULL_CCW);
    set_z_enable(true);
    set_shadows_enabled(shadows);
}

void update_pause_menu(f32) {
    if (was_key_pressed(KEY_ESC)) set_paused(!game_paused);
    if (game_paused) {
        if (was_key_pressed(KEY_ENTER) || was_key_pressed(KEY_NUM_ENTER)) {
            switch (pause_selection) {
            case 0: set_paused(false); break;
            case 1:
                // Replacing the screen that run_game_screen has set also keeps this game out of
                // the score table, which is filled only when the loop ends with SCREEN_SCORES.
                leave_game_loop = 1;
                set_current_screen(SCREEN_GAME);
                break;
            default:
                leave_game_loop = 1;
                set_current_screen(SCREEN_COCKPIT);
                break;
            }
        }
        // The selection is unsigned, so going up from 0 needs its own case: it becomes 2 instead
        // of wrapping to a huge number.
        if (was_key_pressed(KEY_UP)) pause_selection = pause_selection == 0 ? 2 : pause_selection - 1;
        if (was_key_pressed(KEY_DOWN)) pause_selection = pause_selection >= 2 ? 0 : pause_selection + 1;
    }
    // Tested outside the pause, so that the menu still fades out during the 0.2 seconds after the
    // game goes on.
    if (pause_fade >= 0.01f) draw_pause_overlay();
}
