// The cockpit's pages: bindings and mouse speed, the ship strip and the gun strip.
#include "game/cockpit_pages.h"

#include <initializer_list>
#include <utility>

#include "compat/d3d9/d3d9.h"
#include "game/catalogues.h"
#include "game/cockpit_screen.h"
#include "game/menu_widgets.h"
#include "game/pilot_profile.h"
#include "game/screen_common.h"
#include "platform/main_window.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/drawing_2d.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "scene/level_services.h"
#include "scene/registries.h"

// Draws the three pages under the cockpit's tabs and turns presses on them into changes to the
// pilot profile. The load functions fill the texture ids and the ship model, and they need the
// menu resources and the profile in place first. Each frame a page draws itself with
// cockpit_text_alpha, slides its strip toward a goal, and only then tests the press, so hits are
// judged against the positions just drawn. A press that lands on a control is cleared from
// mouse_state, and one that misses stays set for the cockpit frame to test afterwards. Ships and
// guns share the UPGRADE button and its glow.
f32 mouse_slider_x = 0.9015f;
bool slider_dragging = false;
// Scroll values count cards, not view units: 2.0 means card 2 stands in the leftmost place.
// Presses move only the goal, and the position follows in move_strip, so several quick presses add
// up while the strip is still sliding.
f32 ship_scroll = 0, ship_scroll_goal = 0;
f32 gun_scroll = 0, gun_scroll_goal = 0;
// Shared by all four categories along with gun_scroll: changing the category keeps the strip where
// it was.
u32 gun_category = GUN_FRONTAL;
// The goal is set at the end of a page's click pass and approached in the next frame's draw.
f32 upgrade_glow = 0, upgrade_glow_goal = 0;

// Rows stand in drawing order, while slot is the profile's binding index, and the two differ: the
// first row is slot 2. Each v must stay one kControlRowPitch below the last, or control_row_at
// leaves gaps or overlaps between rows.
const ControlRow control_rows[kControlRowCount] = {
    {"MOVE FORWARD :", 2, -0.7041666f},    {"MOVE BACKWARD :", 3, -0.6643517f},   {"MOVE LEFT :", 1, -0.6245369f},
    {"MOVE RIGHT :", 0, -0.584722f},       {"FAST ESCAPE <<< :", 5, -0.5449072f}, {"FAST ESCAPE >>> :", 4, -0.5050924f},
    {"FRONTAL GUN :", 6, -0.4652775f},     {"ADVANCED GUN:", 7, -0.4254627f},     {"SPECIAL GUN:", 8, -0.3856479f},
    {"EXTREME GUN :", 9, -0.3458333f},
};

// Scans the rows with a half-open test, so a row owns its top edge and not its bottom one. For v =
// -0.45 the match is FRONTAL GUN, which spans -0.4652775 to about -0.4254627. Above the first row
// or below the last the result is null.
const ControlRow* control_row_at(f32 v) {
    for (const ControlRow& row : control_rows)
        if (v >= row.v && v < row.v + kControlRowPitch) return &row;
    return nullptr;
}

namespace {

// Hit area in the units of cockpit_click_x and cockpit_click_y. The comparisons are strict, so a
// point exactly on an edge is outside.
struct Box {
    f32 x0, x1, y0, y1;
    bool contains(f32 x, f32 y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
};
// Shared by the ships and guns pages, which draw the button at the same place. These boxes are not
// derived from the drawing coordinates, so moving a sprite means moving its box by hand.
constexpr Box kUpgrade{0.27589f, 0.98965f, 0.52335f, 0.69024f};
constexpr Box kKnob{1.06642f, 2.47643f, 1.24701f, 1.39411f};
constexpr Box kShipPrevious{-1.10088f, -0.87677f, 0.94483f, 1.16998f};
constexpr Box kShipNext{0.97106f, 1.19566f, 0.94322f, 1.16759f};
constexpr Box kShipStrip{-0.85973f, 0.94062f, 0.72964f, 1.35077f};
constexpr Box kGunPrevious{-1.10088f, -0.87677f, 0.9781633f, 1.2033134f};
constexpr Box kGunNext{0.97106f, 1.19566f, 0.9765533f, 1.2009233f};
constexpr Box kGunStrip{-0.86824f, 0.9427f, 0.95918f, 1.30815f};
constexpr Box kGunTitle{-0.8575f, 1.00682f, 1.29393f, 1.43008f};
struct CategoryBox {
    Box box;
    u32 category;
};
// Areas over the ship picture that choose a category. They do not overlap, so their order here has
// no effect, and each surrounds the icon that update_guns_page draws for its category.
constexpr CategoryBox kShipGuns[4] = {
    {{1.23609f, 1.55005f, 0.84938f, 1.1638f}, GUN_ADVANCED},
    {{1.64756f, 1.9898f, 0.58749f, 0.92335f}, GUN_EXTREME},
    {{1.64967f, 1.9669f, 1.30283f, 1.637f}, GUN_FRONTAL},
    {{2.05556f, 2.3876f, 0.8736f, 1.20888f}, GUN_SPECIAL},
};
// Indexed by category, so the order must follow the GUN_ values and not the order of kShipGuns.
constexpr const char* kCategoryTitles[4] = {"SELECT - FRONTAL GUN", "SELECT - ADVANCED GUN", "SELECT - SPECIAL GUN",
                                            "SELECT - EXTREME GUN"};

TextureId controls_window, mouse_window, joystick_window, knob_texture;
TextureId ships_window, next_button, previous_button, ship_frame, upgrade_button, ship_sheet, bar_texture;
TextureId guns_window, gun_frame, ship_picture, gun_sheet, other_crew_frame;
SceneObject* ship_model = nullptr;

f32 clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Truncates, so 2.8 gives card 2, and anything left of the strip gives 0. The upper bound 7 is the
// last of the eight cells on the ship and gun sheets.
u32 index_from(f32 value) {
    // Finite by construction (view units); the clamp keeps the conversion defined.
    const f32 c = clamp(value, 0.0f, 7.0f);
    return static_cast<u32>(c);
}

// An owned item dims the button to 0.2. Otherwise it rests at 0.4 and rises to 0.7 under the
// pointer. This reads the live pointer position, not the place of the last press, because it
// follows hovering.
void set_glow_goal(bool owned) {
    if (owned) {
        upgrade_glow_goal = 0.2f;
        return;
    }
    const f32 cx = cockpit_click_x(mouse_state.x), cy = cockpit_click_y(mouse_state.y);
    upgrade_glow_goal = kUpgrade.contains(cx, cy) ? 0.7f : 0.4f;
}

// Clearing the flag keeps handle_cockpit_clicks, which runs later in the same frame, from acting
// on the press a second time.
bool take_press() {
    mouse_state.clicked = 0;
    return true;
}

// Cards, icons and the strips' frames: six vertices with the cell's u against X and v with Z.
void draw_cell(f32 X, f32 w, f32 y, f32 z0, f32 z1, f32 ua, f32 ub, f32 va, f32 vb, TextureId texture, u32 colour) {
    // The larger X takes ua and the lower Z takes va, which is the reverse of
    // draw_cockpit_sprite_at_height on both axes. Swapping either pair mirrors the picture.
    const Vertex2D v[6] = {
        {X + w, y, z0, 0, 0, 0, ua, va}, {X - w, y, z0, 0, 0, 0, ub, va}, {X + w, y, z1, 0, 0, 0, ua, vb},
        {X + w, y, z1, 0, 0, 0, ua, vb}, {X - w, y, z0, 0, 0, 0, ub, va}, {X - w, y, z1, 0, 0, 0, ub, vb},
    };
    set_blend_mode(BLEND_ALPHA);
    // Cards test depth, which is what clips them to the strip's window, but do not write it, so
    // they leave the window's depth intact for the cards and frames after them.
    set_z_write_enable(false);
    draw_quad_vertices(v, 2, texture, colour);
    set_z_write_enable(true);
}

// The strip's window goes into the depth buffer only, at height -0.1, whatever lay nearer there:
// the cards then show inside it and stay hidden outside, under the glass. The 2D rectangles
// keep depth writes off for their own draw, so the rectangle is laid as six vertices with depth
// writes on.
void draw_depth_window(f32 x1, f32 z1, f32 x2, f32 z2) {
    // Cards at -0.05 and frames at -0.04 lie just above this height, so they pass the depth test
    // inside the window. Raising it past them would hide the whole strip.
    const f32 h = -0.1f;
    const Vertex2D v[6] = {
        {x2, h, z1, 0, 1, 0, 0, 1}, {x1, h, z1, 0, 1, 0, 1, 1}, {x2, h, z2, 0, 1, 0, 0, 0},
        {x2, h, z2, 0, 1, 0, 0, 0}, {x1, h, z1, 0, 1, 0, 1, 1}, {x1, h, z2, 0, 1, 0, 1, 0},
    };
    // The usual LESSEQUAL test would reject the window wherever the glass has already written a
    // nearer depth. Both this and the colour mask must be put back below, since later draws rely
    // on them.
    if (d3d_device) d3d_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    set_colour_write_mask(0);
    set_z_write_enable(true);
    draw_quad_vertices(v, 2, 0, 0x55555555u);
    set_colour_write_mask(0xF);
    if (d3d_device) d3d_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
}

// Stops at the first name that is not found. Ids found before it have already been stored, so
// after false the set is partly filled and the page must not be drawn.
bool find_all(std::initializer_list<std::pair<const char*, TextureId*>> textures) {
    for (const auto& [name, id] : textures) {
        const TextureId found = texture_registry.find_id(name, TEXTURE_NONE);
        if (found == TEXTURE_NONE) return false;
        *id = found;
    }
    return true;
}

}  // namespace

void move_strip(f32* position, f32 goal, f32 dt) { move_toward(position, goal, 4.0f * dt); }

bool load_controls_page_sprites() {
    if (!find_all({{"cp_janelacontrole", &controls_window},
                   {"cp_janelamouse", &mouse_window},
                   {"cp_janelajoy", &joystick_window},
                   {"cp_mouse01", &knob_texture}}))
        return false;
    // Maps speed 0..1 onto the knob's travel of 0.603..1.2, so 0.5 gives 0.9015.
    // click_controls_page holds the inverse, and the two must change together. The profile has to
    // be loaded before this runs.
    mouse_slider_x = clamp(pilot_profile.get_mouse_speed(), 0.0f, 1.0f) * 0.597f + 0.603f;
    return true;
}

bool load_ships_page_sprites() {
    if (!find_all({{"cp_janelanaves", &ships_window},
                   {"cp_botaonext", &next_button},
                   {"cp_botaoprev", &previous_button},
                   {"cp_naveselect", &ship_frame},
                   {"cp_botaohabilitar", &upgrade_button},
                   {"cp_naves", &ship_sheet},
                   {"cp_barra", &bar_texture}}))
        return false;
    ship_model = object_registry.find("nave_principal");
    // update_ships_page writes to parts[0], so a model without parts is treated as missing and the
    // pointer is cleared again.
    if (!ship_model || ship_model->part_count < 1) {
        ship_model = nullptr;
        return false;
    }
    for (f32& s : ship_model->transform.scale) s = 0.31f;
    ship_model->transform.position[0] = 0;
    ship_model->transform.position[1] = 0.5f;
    ship_model->transform.position[2] = -0.25f;
    ship_model->transform.rotation[1] = -0.7853982f;
    return true;
}

bool load_guns_page_sprites() {
    return find_all({{"cp_janelaarmas", &guns_window},
                     {"cp_armaselect", &gun_frame},
                     {"cp_nave_armas", &ship_picture},
                     {"cp_armas", &gun_sheet},
                     {"cp_armaply", &other_crew_frame}});
}

void draw_controls_page(f32) {
    const f32 A = cockpit_text_alpha;
    draw_cockpit_sprite(0.0041666f, 0.5458333f, 256, 128, controls_window, 1.0f);
    draw_cockpit_sprite(1.0583068f, 0.7083333f, 256, 32, mouse_window, 1.0f);
    draw_cockpit_sprite(1.0583068f, 0.475f, 256, 64, joystick_window, 1.0f);
    draw_cockpit_sprite(mouse_slider_x, 0.683f, 32, 16, knob_texture, 1.0f);
    draw_cockpit_text(-0.06666f, -0.77083f, "CONTROLS", A);
    draw_cockpit_text(0.45832f, -0.75219f, "MOUSE SPEED", A);
    draw_cockpit_text(0.45415f, -0.55636f, "JOYSTICK", A);
    for (const ControlRow& row : control_rows) draw_cockpit_text(-0.37499f, row.v, row.label, A);
    // A second pass puts the bound names beside the labels. The blink factor multiplies the page's
    // alpha, so a blinking name still fades in with the rest.
    for (const ControlRow& row : control_rows)
        draw_cockpit_text(-0.0083331f, row.v, pilot_profile.get_binding_name(row.slot),
                          pilot_profile.get_binding_blink(row.slot) * A);
}

void click_controls_page() {
    const f32 cx = cockpit_click_x(mouse_state.click_x);
    const f32 cy = (1.15f * mouse_state.click_y + 0.02491f) * 1.69342f;
    // The row under the press is the one whose text is drawn there: the view's y upward is the
    // text units' v downward.
    const ControlRow* row = control_row_at(-mouse_state.click_y);
    // The column test uses cockpit_click_x units, while the row comes straight from click_y: a
    // press at click_y 0.45 becomes v -0.45 and starts a capture for slot 6.
    if (mouse_state.clicked && cx > -1.00491f && cx < 0.99526f && row) {
        take_press();
        pilot_profile.start_binding_capture(row->slot);
    }
    // A drag starts with a press on the knob and then goes on wherever the pointer moves, until
    // the button is up. Without slider_dragging the knob would stop as soon as the pointer left
    // its box.
    if ((mouse_state.clicked && kKnob.contains(cx, cy)) || slider_dragging) {
        if (mouse_state.left_down) {
            slider_dragging = true;
            mouse_slider_x = clamp(mouse_state.x, 0.603f, 1.2f);
            mouse_state.clicked = 0;
            // 1.6750419 is 1 / 0.597, the length of the travel: a knob at 0.9015 gives 0.5. The
            // clamp keeps rounding at the right end from passing 1.
            pilot_profile.set_mouse_speed(clamp((mouse_slider_x - 0.603f) * 1.6750419f, 0.0f, 1.0f));
        } else {
            slider_dragging = false;
        }
    }
}

void update_controls_page(f32) { click_controls_page(); }

void draw_ship_stat_bar(f32 x, f32 y, f32 value) {
    const f32 X1 = 1.94352f * x + 0.17554f, X2 = X1 + 0.6435f * value;
    const f32 Zc = 2.09711f * y - 0.11468f, bottom = Zc - 0.0416667f, top = Zc + 0.0416667f;
    const Vertex2D v[6] = {
        {X2, 0, bottom, 0, 0, 0, 0, 0}, {X1, 0, bottom, 0, 0, 0, 1, 0}, {X2, 0, top, 0, 0, 0, 0, 1},
        {X2, 0, top, 0, 0, 0, 0, 1},    {X1, 0, bottom, 0, 0, 0, 1, 0}, {X1, 0, top, 0, 0, 0, 1, 1},
    };
    set_blend_mode(BLEND_ALPHA);
    draw_quad_vertices(v, 2, bar_texture, 0xFFFFFFFFu);
}

void draw_ship_card(u32 i) {
    // Ship 1 has no picture of its own here: it reuses cell 0 and is told apart by a fixed tint,
    // which stays the same whether or not the ship is owned.
    const u32 c = i == 1 ? 0 : i;
    // Cards stand 0.57574 apart. At scroll 0, card 0 is centred at -0.554 and card 1 at 0.022;
    // raising the scroll by 1 moves each one place to the left.
    const f32 X = 3.47597f - ((ship_scroll + 7.0f) - static_cast<f32>(i)) * 0.57574f;
    // The sheet is four cells wide and two high, with the first row in the upper half of v. Ship 5
    // gives u 0.25 and v 0, ship 0 gives u 0 and v 0.5.
    const f32 ua = static_cast<f32>(c % 4) * 0.25f, va = static_cast<f32>(1 - c / 4) * 0.5f;
    u32 colour;
    if (i == 1) colour = 0xFF5EA3CDu;
    else colour = pilot_profile.owns_ship(i) ? 0xFFFFFFFFu : (127u << 24) | 0xCCCCCCu;
    draw_cell(X, 0.26348f, -0.05f, 0.78505f, 1.31201f, ua, ua + 0.25f, va, va + 0.5f, ship_sheet, colour);
}

void update_ship_carousel(f32 dt, f32 goal) {
    move_strip(&ship_scroll, goal, dt);
    for (u32 i = 0; i < kShipCount; ++i) {
        const f32 d = static_cast<f32>(i) - ship_scroll;
        // Skips cards fully past either end. At scroll 2.5 ships 2 to 6 are drawn, and the depth
        // window trims the partly visible ones.
        if (d <= -1.0f || d >= 4.0f) continue;
        draw_ship_card(i);
        if (i == pilot_profile.get_browsed_ship())
            draw_cockpit_sprite_at_height(d * 0.29026893f - 0.29026893f, 0.5528f, -0.05f, 64, 64, ship_frame, 1.0f);
    }
}

void click_ships_page() {
    if (mouse_state.clicked) {
        const f32 cx = cockpit_click_x(mouse_state.click_x), cy = cockpit_click_y(mouse_state.click_y);
        if (kShipPrevious.contains(cx, cy)) {
            take_press();
            ship_scroll_goal = ship_scroll_goal - 1.0f < 0 ? 0.0f : ship_scroll_goal - 1.0f;
            play_ui_sound("cp_nav_esq", false);
        } else if (kShipNext.contains(cx, cy)) {
            take_press();
            // The goal stops at 5 because three whole cards fit in the window: at 5 the strip
            // shows cards 5, 6 and 7.
            ship_scroll_goal = ship_scroll_goal + 1.0f > 5.0f ? 5.0f : ship_scroll_goal + 1.0f;
            play_ui_sound("cp_nav_dir", true);
        } else if (kShipStrip.contains(cx, cy)) {
            take_press();
            // A card is 0.296 view units wide, the strip begins at -0.42, and 3.3783784 is 1 /
            // 0.296. A press at click_x 0 gives 1.42, card 1, at scroll 0, and card 3 at scroll 2.
            // Using the current scroll and not the goal picks the card seen under the pointer even
            // while the strip moves.
            const u32 i = index_from((0.296f * ship_scroll + mouse_state.click_x + 0.42f) * 3.3783784f);
            play_ui_sound("cp_nav_janela", true);
            pilot_profile.set_browsed_ship(i);
            // Browsing and selecting are separate: a ship not owned can be looked at, and is then
            // the one UPGRADE tries to buy, but the current ship stays as it was.
            if (pilot_profile.owns_ship(i)) pilot_profile.select_ship(i);
        } else if (kUpgrade.contains(cx, cy)) {
            take_press();
            pilot_profile.buy_ship(pilot_profile.get_browsed_ship());
            play_ui_sound("cp_nav_habilitar", true);
        }
    }
    // Runs on every call, press or not, and after the purchase, so the button's goal already
    // reflects a ship bought in this pass.
    set_glow_goal(pilot_profile.owns_ship(pilot_profile.get_browsed_ship()));
}

void update_ships_page(f32 dt) {
    const f32 A = cockpit_text_alpha;
    const u32 b = pilot_profile.get_browsed_ship();
    // An index outside the table falls back to the first description.
    const ShipDescription& d = ship_descriptions[b < kShipCount ? b : 0];
    draw_cockpit_sprite(0.070832f, 0.516666f, 256, 128, ships_window, 1.0f);
    draw_cockpit_sprite(0.5383206f, 0.5625f, 32, 32, next_button, 1.0f);
    draw_cockpit_sprite(-0.521654f, 0.5625f, 32, 32, previous_button, 1.0f);
    draw_cockpit_sprite(0.4f, 0.34225f, 128, 16, upgrade_button, upgrade_glow);
    draw_ship_stat_bar(0.86921f, 0.474143f, d.strength);
    draw_ship_stat_bar(0.86921f, 0.41581f, d.resistance);
    draw_ship_stat_bar(0.86921f, 0.357476f, d.speed);
    draw_cockpit_text(-0.03333f, -0.73232f, "SPACESHIPS", A);
    move_toward(&upgrade_glow, upgrade_glow_goal, dt);
    // At full page alpha the label's opacity is 0.64 for an owned ship, 0.78 at rest and 0.99
    // under the pointer.
    draw_cockpit_text(0.17275f, -0.32451f, "UPGRADE", A * upgrade_glow * 0.7f + 0.5f);
    for (int k = 0; k < 6; ++k) draw_cockpit_text(0.485822f, -0.804166f + 0.04f * static_cast<f32>(k), d.text[k], A);
    draw_cockpit_text(0.489989f, -0.533333f, "FEATURES :", A);
    draw_cockpit_text(0.489989f, -0.458333f, "STRENGTH", A);
    draw_cockpit_text(0.489989f, -0.4f, "RESISTANCE", A);
    draw_cockpit_text(0.489989f, -0.341669f, "SPEED", A);
    // Must come before the carousel: cards outside this rectangle fail against the glass's depth,
    // and without it those inside would fail too.
    draw_depth_window(0.95309f, 1.37277f, -0.87491f, 0.74591f);
    update_ship_carousel(dt, ship_scroll_goal);
    if (ship_model) {
        ship_model->parts[0].block.diffuse = pilot_profile.get_current_ship() != 0 ? 0xFFCDA35Eu : 0xFFA3A3A3u;
        // The model turns at 3 radians a second, one turn in about 2.1 seconds, independent of the
        // frame rate.
        ship_model->transform.rotation[2] += 3.0f * dt;
        draw_object(ship_model, dt);
    }
    click_ships_page();
}

void draw_gun_icon(f32 x, f32 y, u32 gun, u32 category) {
    const f32 X = 1.94352f * x + 0.02497f, Z = 2.09711f * y - 0.11468f;
    // The gun sheet has eight columns of guns and four rows of categories, with category 0 in the
    // last quarter of v. Gun 3 of category 1 takes u 0.375..0.5 and v 0.5..0.75.
    const f32 va = static_cast<f32>(3 - category) * 0.25f;
    draw_cell(X, 0.13174f, 0.0f, Z - 0.13174f, Z + 0.13174f, static_cast<f32>(gun) * 0.125f,
              static_cast<f32>(gun + 1) * 0.125f, va, va + 0.25f, gun_sheet, 0xFFFFFFFFu);
}

void draw_gun_card(u32 i, u32 category) {
    // Cards are 0.29309 apart, so at scroll 0 card 0 is centred at -0.702 and card 5 at 0.764, the
    // last to fit whole. This is why click_guns_page stops the goal at 2, where card 7 takes that
    // place.
    const f32 X = 1.35006f - ((gun_scroll + 7.0f) - static_cast<f32>(i)) * 0.29309f;
    const f32 va = static_cast<f32>(3 - category) * 0.25f;
    const u32 colour = pilot_profile.owns_gun(category, i) ? 0xFFFFFFFFu : (127u << 24) | 0xCCCCCCu;
    draw_cell(X, 0.13174f, -0.05f, 1.01442f, 1.2779f, static_cast<f32>(i) * 0.125f, static_cast<f32>(i + 1) * 0.125f,
              va, va + 0.25f, gun_sheet, colour);
}

void update_gun_carousel(f32 dt, f32 goal) {
    move_strip(&gun_scroll, goal, dt);
    for (u32 i = 0; i < kGunsPerCategory; ++i) draw_gun_card(i, gun_category);
    for (u32 i = 0; i < kGunsPerCategory; ++i) {
        const f32 X = 0.67695f - ((gun_scroll + 7.0f) - static_cast<f32>(i)) * 0.14991f;
        // The other crew member's gun gets its own frame, which wins if that gun is also being
        // browsed. Gun 0 is left out because both may carry it.
        if (i != 0 && i == pilot_profile.get_other_crew_gun(gun_category))
            draw_cockpit_sprite_at_height(X, 0.59806f, -0.04f, 32, 32, other_crew_frame, 1.0f);
        else if (i == pilot_profile.get_browsed_gun(gun_category))
            draw_cockpit_sprite_at_height(X, 0.59806f, -0.04f, 32, 32, gun_frame, 1.0f);
    }
}

void click_guns_page() {
    // Taken before the press is handled, so a purchase or choice applies to the category that was
    // on screen, while the glow at the end reads the new one.
    const u32 c = gun_category;
    if (mouse_state.clicked) {
        const f32 cx = cockpit_click_x(mouse_state.click_x), cy = cockpit_click_y(mouse_state.click_y);
        const CategoryBox* hit = nullptr;
        for (const CategoryBox& b : kShipGuns)
            if (b.box.contains(cx, cy)) {
                hit = &b;
                break;
            }
        if (kGunPrevious.contains(cx, cy)) {
            take_press();
            gun_scroll_goal = gun_scroll_goal - 1.0f < 0 ? 0.0f : gun_scroll_goal - 1.0f;
            play_ui_sound("cp_arm_esq", false);
        } else if (kGunNext.contains(cx, cy)) {
            take_press();
            gun_scroll_goal = gun_scroll_goal + 1.0f > 2.0f ? 2.0f : gun_scroll_goal + 1.0f;
            play_ui_sound("cp_arm_dir", true);
        } else if (hit) {
            take_press();
            gun_category = hit->category;
            play_ui_sound("cp_arm_fotonave", true);
        } else if (kGunTitle.contains(cx, cy)) {
            take_press();
            gun_category = c >= 3 ? 0 : c + 1;
            play_ui_sound("cp_arm_titulo", true);
        } else if (kGunStrip.contains(cx, cy)) {
            take_press();
            play_ui_sound("cp_arm_janela", true);
            // The same conversion as for ships with cards 0.15001 wide: at scroll 0 a press at
            // click_x 0 gives 2.8, card 2.
            const u32 i = index_from((0.15001f * gun_scroll + mouse_state.click_x + 0.42f) * 6.666222f);
            // A gun the other crew member carries cannot be browsed or selected, except gun 0. The
            // press is still used up and its sound played.
            if (i == 0 || i != pilot_profile.get_other_crew_gun(c)) {
                pilot_profile.set_browsed_gun(c, i);
                if (pilot_profile.owns_gun(c, i)) pilot_profile.select_gun(c, i);
            }
        } else if (kUpgrade.contains(cx, cy)) {
            take_press();
            pilot_profile.buy_gun(c, pilot_profile.get_browsed_gun(c));
            play_ui_sound("cp_arm_habilitar", true);
        }
    }
    set_glow_goal(pilot_profile.owns_gun(gun_category, pilot_profile.get_browsed_gun(gun_category)));
}

void update_guns_page(f32 dt) {
    const f32 A = cockpit_text_alpha;
    const u32 c = gun_category < kGunCategoryCount ? gun_category : 0;
    const u32 g = pilot_profile.get_browsed_gun(c);
    draw_cockpit_sprite(0.0708316f, 0.6208333f, 256, 64, guns_window, 1.0f);
    draw_cockpit_sprite(0.5383206f, 0.5958333f, 32, 32, next_button, 1.0f);
    draw_cockpit_sprite(-0.521654f, 0.5958333f, 32, 32, previous_button, 1.0f);
    draw_cockpit_sprite(0.4f, 0.34225f, 128, 16, upgrade_button, upgrade_glow);
    draw_cockpit_sprite(1.0958058f, 0.3875f, 256, 256, ship_picture, 1.0f);
    move_toward(&upgrade_glow, upgrade_glow_goal, dt);
    draw_cockpit_text(0.17275f, -0.32451f, "UPGRADE", A * upgrade_glow * 0.7f + 0.5f);
    draw_cockpit_text(-0.28749f, -0.71097f, kCategoryTitles[c], A);
    const GunDescription& d = gun_descriptions[c][g < kGunsPerCategory ? g : 0];
    draw_cockpit_text(-0.329158f, -0.469307f, d.text[0], A);
    draw_cockpit_text(-0.329158f, -0.429307f, d.text[1], A);
    draw_cockpit_text(-0.329158f, -0.389307f, d.text[2], A);
    draw_depth_window(0.94364f, 1.33002f, -0.86711f, 0.98925f);
    update_gun_carousel(dt, gun_scroll_goal);
    // Indexed by category, in sprite coordinates. Entry 1 lands near (1.389, 1.006), inside the
    // GUN_ADVANCED box of kShipGuns; moving a spot means moving that box too.
    const f32 spots[4][2] = {{0.91562f, 0.75686f}, {0.7017f, 0.53427f}, {1.13065f, 0.55407f}, {0.92088f, 0.41451f}};
    for (u32 k = 0; k < 4; ++k) draw_gun_icon(spots[k][0], spots[k][1], pilot_profile.get_current_gun(k), k);
    click_guns_page();
}
