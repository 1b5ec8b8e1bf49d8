// The cockpit's folder "Menus\Cockpit": the hangar background with the two-player station, the
// glass, the top panel with START and BACK, the ship on show, the pages' windows, sprites and
// sheets, and their sounds.
//
// Everything is laid out on the screen the cockpit sets up: the background's 640 x 480 layout
// pixels over the view of its camera. The sprites are drawn centred on their places at 1.024
// layout pixels per texture pixel, so a picture only holds art where the screen shows it (the
// right-hand windows run past the screen's edge and keep their art to the left of it). The flat
// sprites map their textures upside down, the strips' cards and the bars turned half round:
// each picture is drawn upright here and turned as its draw needs.
#include <cmath>
#include <string>

#include "content/image_writers.h"
#include "demo/demo_art.h"
#include "demo/demo_drawing.h"
#include "demo/demo_menus.h"
#include "demo/demo_text.h"

namespace demo {

namespace {

using content::Image;

// ---- the screen's layout ------------------------------------------------------------------

constexpr f32 kUnit = 122.894f;  // layout pixels per world unit at height 0
constexpr f32 kHalfWidth = 2.603882f, kHalfHeight = 1.95296f;

Point layout_of_world(f32 X, f32 Z, f32 height = 0.0f) {
    const f32 s = 6.0f / (6.0f - height);
    return {(X * s + kHalfWidth) * kUnit, (kHalfHeight - Z * s) * kUnit};
}
Point layout_of_text(f32 u, f32 v) { return {(u + 1.0f) * 320.0f, (v + 1.0f) * 240.0f}; }
// Sprite units (the pages' places) at height 0.
Point layout_of_sprite(f32 x, f32 y) { return layout_of_world(1.94352f * x + 0.02497f, 2.09711f * y - 0.11468f); }

// A flat sprite: its place in sprite units and its size in layout pixels of the draw.
struct Sprite {
    f32 x, y;
    u32 width, height;
    // The layout point of its top-left corner and its extent.
    Point top_left() const {
        return layout_of_world(1.94352f * x + 0.02497f - static_cast<f32>(width) * 0.0041666664f,
                               2.09711f * y - 0.11468f + static_cast<f32>(height) * 0.004166667f);
    }
    static constexpr f32 scale() { return 0.0083333328f * kUnit; }  // layout pixels per texel
    // The texture pixel (upright) under a layout point, for a texture of the sprite's size.
    Point texel(Point p) const {
        const Point o = top_left();
        return {(p.x - o.x) / scale(), (p.y - o.y) / scale()};
    }
    // The texture's right-hand limit of what the screen shows.
    f32 visible_width() const { return texel({static_cast<f32>(kLayoutWidth) - 2.0f, 0}).x; }
};

constexpr Sprite kPhotoCard{-1.04164f, 0.620833f, 128, 128};
constexpr Sprite kNameStrip{-0.816646f, 0.474917f, 256, 16};
constexpr Sprite kTabStrip{-0.816646f, 0.391667f, 256, 16};
constexpr Sprite kResources{-0.687483f, 0.7625f, 128, 32};
constexpr Sprite kControlsWindow{0.0041666f, 0.5458333f, 256, 128};
constexpr Sprite kMouseWindow{1.0583068f, 0.7083333f, 256, 32};
constexpr Sprite kJoystickWindow{1.0583068f, 0.475f, 256, 64};
constexpr Sprite kShipsWindow{0.070832f, 0.516666f, 256, 128};
constexpr Sprite kGunsWindow{0.0708316f, 0.6208333f, 256, 64};
constexpr Sprite kUpgradeButton{0.4f, 0.34225f, 128, 16};
constexpr Sprite kShipPicture{1.0958058f, 0.3875f, 256, 256};

// ---- colours and lettering ----------------------------------------------------------------

constexpr u32 kPanelFill = 0xD80E1A1Cu, kPanelEdge = 0xFF5FD3B0u, kDim = 0xFF2F6B5Eu;
constexpr u32 kAmber = 0xFFFFC857u, kInk = 0xFFE8FFF6u, kShadow = 0xC0000000u;

TextStyle style(u32 pixels, u32 colour = kInk, TextFace face = TextFace::SansBold) {
    return TextStyle{face, pixels, colour, kShadow};
}

void label(Image& image, const std::string& text, f32 x, f32 y, f32 w, f32 h, TextStyle s,
           TextAlign align = TextAlign::Centre) {
    draw_text_fitted(image, text, static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(w), static_cast<i32>(h), s,
                     align);
}

// A texture and its material "m_" + name, lit at full strength: the menu light falls on the
// cockpit's flat pieces at 45 degrees, which would dim the default material's colour by half.
void full_lit(DemoWriter& w, const std::string& folder, const std::string& name, const Image& image, u32 blend) {
    w.texture(folder, name, image);
    w.material(folder, "m_" + name, {name}, blend, 0x00FFFFFFu);
}

// A sprite's picture: drawn upright, written the way the flat sprite maps it.
void sprite_texture(DemoWriter& w, const std::string& folder, const std::string& name, const Image& upright) {
    w.texture(folder, name, flipped_vertically(upright));
}

// ---- the background -----------------------------------------------------------------------

// The two-player station's place on the layout, inside both its click area and the lit overlay.
constexpr f32 kStationLeft = 372, kStationTop = 206, kStationRight = 552, kStationBottom = 420;
// The overlay lays the background's texels (768..1024, 0..256) over this layout corner.
constexpr f32 kOverlayLeft = 303.3f, kOverlayTop = 174.0f;

Image hangar_layout() {
    Image image = blank_image(kLayoutWidth, kLayoutHeight, 0xFF0A1316u);
    fill_gradient_rect(image, 0, 0, 640, 300, 0xFF0C1A1Eu, 0xFF12262Au);
    fill_gradient_rect(image, 0, 300, 640, 480, 0xFF142628u, 0xFF0A1416u);
    // Wall plates with rivets, and the floor's seams running toward the bay.
    for (f32 y = 24; y < 300; y += 56) fill_rect(image, 0, y, 640, y + 2, 0x40000000u);
    for (f32 x = 0; x < 640; x += 80) fill_rect(image, x, 0, x + 2, 300, 0x30000000u);
    for (f32 y = 28; y < 300; y += 56)
        for (f32 x = 8; x < 640; x += 40) fill_ellipse(image, x, y, 1.5f, 1.5f, 0x40FFFFFFu);
    fill_rect(image, 0, 300, 640, 303, 0x60000000u);
    for (int k = -6; k <= 6; ++k)
        draw_line(image, {320.0f + 30.0f * static_cast<f32>(k), 303}, {320.0f + 90.0f * static_cast<f32>(k), 480}, 1.5f,
                  0x30A0FFE0u);

    // The backdrops of the pages' windows and of the ships' details at the right.
    draw_panel(image, 202, 44, 478, 194, 0x900A1416u, 0x60305850u, 2, 8);
    draw_panel(image, 444, 38, 636, 176, 0x900A1416u, 0x60305850u, 2, 8);

    // The bay under the ship on show.
    const Point bay = layout_of_world(0.0f, -0.25f, 0.5f);
    fill_ellipse(image, bay.x, bay.y, 62, 62, 0xFF16282Au);
    draw_ring(image, bay.x, bay.y, 62, 62, 4, 0xFF2C5550u);
    for (int k = 0; k < 16; ++k) {
        const f32 a = static_cast<f32>(k) * 0.3926991f;
        draw_line(image, {bay.x + 50 * std::cos(a), bay.y + 50 * std::sin(a)},
                  {bay.x + 58 * std::cos(a), bay.y + 58 * std::sin(a)}, 4, k % 2 ? 0xFF1A1A1Au : 0xFFD8A830u);
    }
    draw_ring(image, bay.x, bay.y, 36, 36, 1.5f, 0x6080FFE0u);

    // What the hangar offers, for a player who has not been here before.
    draw_panel(image, 8, 212, 232, 352, kPanelFill, kDim, 2, 6);
    label(image, "HANGAR", 16, 218, 208, 18, style(14, kAmber));
    const char* help[] = {"TABS: CONTROLS, SHIPS, GUNS", "TOP EDGE: START AND BACK", "ESC: BACK TO THE MAIN MENU",
                          "TYPE TO RENAME THE CREW", "PHOTO: LEFT OR RIGHT CLICK", "TWO PLAYERS: PANEL AT RIGHT"};
    for (int i = 0; i < 6; ++i)
        label(image, help[i], 18, 240 + 18.0f * static_cast<f32>(i), 206, 16, style(11, kInk, TextFace::Sans),
              TextAlign::Left);

    // The two-player station: switched off, its lamp dark. The overlay lights it.
    draw_panel(image, kStationLeft, kStationTop, kStationRight, kStationBottom, kPanelFill, kDim, 2, 8);
    label(image, "TWO PLAYERS", kStationLeft + 8, kStationTop + 6, 164, 20, style(15, kAmber));
    draw_fighter_from_above(image, 430, 300, 70, 0xFF3A4A4Cu, 0xFF2A3436u);
    draw_fighter_from_above(image, 494, 316, 70, 0xFF2A3436u, 0xFF20282Au);
    fill_ellipse(image, kStationLeft + 90, kStationTop + 164, 9, 9, 0xFF203030u);
    draw_ring(image, kStationLeft + 90, kStationTop + 164, 9, 9, 2, 0xFF40605Au);
    label(image, "CLICK HERE TO SWITCH", kStationLeft + 8, kStationBottom - 30, 164, 18, style(11, kInk, TextFace::Sans));
    return image;
}

// The lit station: added over the background while a co-pilot flies along.
Image overlay_picture() {
    Image image = blank_image(256, 256, 0x00000000u);
    const f32 l = kStationLeft - kOverlayLeft, t = kStationTop - kOverlayTop;
    const f32 r = kStationRight - kOverlayLeft, b = kStationBottom - kOverlayTop;
    draw_panel(image, l - 2, t - 2, r + 2, b + 2, 0x00000000u, 0xFF40FFC0u, 4, 10);
    fill_ellipse(image, l + 90, t + 164, 9, 9, 0xFF60FF90u);
    fill_ellipse(image, l + 90, t + 164, 16, 16, 0x5060FF90u);
    label(image, "CO-PILOT ON BOARD", l + 8, t + 28, 164, 18, style(13, 0xFF80FFC0u));
    return image;
}

Image cockpit_background() {
    Image texture = full_screen_texture(hangar_layout());
    paste(texture, overlay_picture(), 768, 0);
    return texture;
}

// ---- ships and guns drawn in the pictures -------------------------------------------------

// A gun's sign: bolts, a storm of ions, a missile, a scout drone or a blaster, by category.
void draw_gun_sign(Image& image, f32 cx, f32 cy, f32 size, u32 category, u32 gun, u32 colour) {
    const f32 s = size;
    switch (category) {
    case 0:  // twin bolts
        fill_rounded_rect(image, cx - 0.3f * s, cy - 0.4f * s, cx - 0.12f * s, cy + 0.4f * s, 0.09f * s, colour);
        fill_rounded_rect(image, cx + 0.12f * s, cy - 0.4f * s, cx + 0.3f * s, cy + 0.4f * s, 0.09f * s, colour);
        break;
    case 1:  // a storm of ions
        for (int k = 0; k < 3; ++k)
            draw_ring(image, cx, cy, (0.15f + 0.14f * static_cast<f32>(k)) * s, (0.15f + 0.14f * static_cast<f32>(k)) * s,
                      0.06f * s, colour);
        break;
    case 2:
        if (gun == 1) {  // the scout drone
            fill_ellipse(image, cx, cy, 0.22f * s, 0.22f * s, colour);
            draw_line(image, {cx - 0.42f * s, cy}, {cx + 0.42f * s, cy}, 0.08f * s, colour);
            draw_line(image, {cx, cy - 0.42f * s}, {cx, cy + 0.42f * s}, 0.08f * s, colour);
        } else {  // a missile
            fill_polygon(image, {{cx, cy - 0.45f * s}, {cx + 0.1f * s, cy - 0.25f * s}, {cx + 0.1f * s, cy + 0.2f * s},
                                 {cx + 0.25f * s, cy + 0.42f * s}, {cx - 0.25f * s, cy + 0.42f * s},
                                 {cx - 0.1f * s, cy + 0.2f * s}, {cx - 0.1f * s, cy - 0.25f * s}},
                         colour);
        }
        break;
    default:  // the blaster's burst
        for (int k = 0; k < 8; ++k) {
            const f32 a = static_cast<f32>(k) * 0.7853982f;
            draw_line(image, {cx + 0.12f * s * std::cos(a), cy + 0.12f * s * std::sin(a)},
                      {cx + 0.45f * s * std::cos(a), cy + 0.45f * s * std::sin(a)}, 0.08f * s, colour);
        }
        fill_ellipse(image, cx, cy, 0.16f * s, 0.16f * s, colour);
        break;
    }
}

void draw_padlock(Image& image, f32 cx, f32 cy, f32 size, u32 colour) {
    draw_ring(image, cx, cy - 0.12f * size, 0.18f * size, 0.2f * size, 0.07f * size, colour);
    fill_rounded_rect(image, cx - 0.26f * size, cy - 0.08f * size, cx + 0.26f * size, cy + 0.3f * size, 0.05f * size,
                      colour);
}

// ---- the header ---------------------------------------------------------------------------

Image photo_card() {
    const Sprite& s = kPhotoCard;
    Image image = blank_image(128, 128);
    draw_panel(image, 1, 1, 127, 127, kPanelFill, kPanelEdge, 2, 6);
    // The crew tab, under "PILOT" / "CO-PILOT".
    const Point tab0 = s.texel(layout_of_text(-0.95f, -0.85f)), tab1 = s.texel(layout_of_text(-0.69f, -0.765f));
    draw_panel(image, tab0.x, tab0.y, tab1.x, tab1.y, 0xFF183A34u, kPanelEdge, 1, 3);
    // The photo's window (the photo is drawn over it a little translucent).
    const Point p0 = s.texel(layout_of_world(-2.46773f, 1.53944f)), p1 = s.texel(layout_of_world(-1.9454f, 1.01979f));
    draw_panel(image, p0.x - 2, p0.y - 2, p1.x + 2, p1.y + 2, 0xFF000000u, kPanelEdge, 1, 2);
    // How to change the photo, in the corner the resources box leaves free.
    label(image, "PHOTO", p1.x + 4, p1.y - 36, 46, 10, style(8, kAmber));
    label(image, "LEFT: NEXT", p1.x + 4, p1.y - 24, 46, 10, style(8, kInk, TextFace::Sans));
    label(image, "RIGHT: BACK", p1.x + 4, p1.y - 13, 46, 10, style(8, kInk, TextFace::Sans));
    return image;
}

Image name_strip() {
    Image image = blank_image(256, 16);
    draw_panel(image, 4, 1, 252, 15, 0xE0081210u, kPanelEdge, 1, 3);
    return image;
}

Image tab_strip(u32 active) {
    const Sprite& s = kTabStrip;
    Image image = blank_image(256, 16);
    // The three tabs under the words, where their presses land.
    const f32 edges[4] = {-2.58722f, -1.93094f, -1.54627f, -1.07709f};
    for (u32 i = 0; i < 3; ++i) {
        const f32 x0 = s.texel(layout_of_world(edges[i] + 0.0456f, 0)).x + 1;
        const f32 x1 = s.texel(layout_of_world(edges[i + 1] + 0.0456f, 0)).x - 1;
        if (i == active) draw_panel(image, x0, 0, x1, 16, 0xFF1E7A66u, 0xFF9CFFE0u, 1, 4);
        else draw_panel(image, x0, 1, x1, 15, 0xE0101C1Cu, kDim, 1, 4);
    }
    return image;
}

Image resources_box() {
    const Sprite& s = kResources;
    Image image = blank_image(128, 32);
    draw_panel(image, 1, 1, 127, 31, kPanelFill, kPanelEdge, 2, 5);
    // The digits' well under the credits.
    const Point d = s.texel(layout_of_text(-0.665f, -0.756f));
    draw_panel(image, d.x, d.y, d.x + 64, 30, 0xFF000000u, kDim, 1, 2);
    return image;
}

// ---- the controls page --------------------------------------------------------------------

Image controls_window() {
    const Sprite& s = kControlsWindow;
    Image image = blank_image(256, 128);
    draw_panel(image, 1, 1, 255, 127, kPanelFill, kPanelEdge, 2, 6);
    const Point title = s.texel(layout_of_text(0, -0.7755f));
    fill_rect(image, 6, 4, 250, title.y + 14, 0x60307060u);
    // A faint band under every other row, so that a row reads across to its binding.
    for (int row = 0; row < 10; row += 2) {
        const f32 v = -0.7041666f + 0.0398148f * static_cast<f32>(row);
        const f32 y0 = s.texel(layout_of_text(0, v - 0.004f)).y, y1 = s.texel(layout_of_text(0, v + 0.0358f)).y;
        fill_rect(image, 6, y0, 250, y1, 0x40408070u);
    }
    const f32 split = s.texel(layout_of_text(-0.03f, 0)).x;
    fill_rect(image, split, title.y + 16, split + 1, 124, 0x80408070u);
    return image;
}

// A window at the screen's right edge: its panel ends where the screen does.
Image right_window(const Sprite& s) {
    Image image = blank_image(s.width, s.height);
    draw_panel(image, 1, 1, s.visible_width() - 2, static_cast<f32>(s.height) - 1, kPanelFill, kPanelEdge, 2, 5);
    return image;
}

Image mouse_window() {
    const Sprite& s = kMouseWindow;
    Image image = right_window(s);
    // The knob's track from speed 0 to speed 1.
    const Point a = s.texel(layout_of_sprite(0.603f, 0.683f)), b = s.texel(layout_of_sprite(1.2f, 0.683f));
    fill_rounded_rect(image, a.x, a.y - 1.5f, b.x, a.y + 1.5f, 1.5f, 0xFF6FA898u);
    for (int k = 0; k <= 4; ++k) {
        const f32 x = a.x + (b.x - a.x) * static_cast<f32>(k) * 0.25f;
        fill_rect(image, x - 0.5f, a.y + 3, x + 0.5f, a.y + 6, 0xFF6FA898u);
    }
    label(image, "-", a.x - 14, a.y - 6, 10, 12, style(11, kAmber));
    label(image, "+", b.x + 4, a.y - 6, 10, 12, style(11, kAmber));
    return image;
}

Image joystick_window() {
    const Sprite& s = kJoystickWindow;
    Image image = right_window(s);
    const f32 right = s.visible_width() - 2;
    const char* lines[] = {"CLICK A CONTROL AT LEFT, THEN", "PRESS A KEY OR A BUTTON, OR", "MOVE THE MOUSE OR JOYSTICK.",
                           "ESC CANCELS."};
    for (int i = 0; i < 4; ++i)
        label(image, lines[i], 8, 20 + 10.0f * static_cast<f32>(i), right - 14, 10, style(9, kInk, TextFace::Sans),
              TextAlign::Left);
    return image;
}

Image slider_knob() {
    Image image = blank_image(32, 16);
    fill_rounded_rect(image, 9, 1, 23, 15, 4, 0xFF0A1412u);
    fill_rounded_rect(image, 10, 2, 22, 14, 3, kAmber);
    fill_rect(image, 15.5f, 4, 16.5f, 12, 0xFF6A4A10u);
    return image;
}

// ---- the ships page -----------------------------------------------------------------------

// The inset of a strip's window: where its cards scroll.
void strip_inset(Image& image, const Sprite& s, f32 x1, f32 z1, f32 x2, f32 z2) {
    const Point a = s.texel(layout_of_world(x2, z1)), b = s.texel(layout_of_world(x1, z2));
    draw_panel(image, a.x - 2, a.y - 2, b.x + 2, b.y + 2, 0xF0040A0Au, kDim, 1, 3);
}

Image ships_window() {
    const Sprite& s = kShipsWindow;
    Image image = blank_image(256, 128);
    draw_panel(image, 1, 1, 255, 127, kPanelFill, kPanelEdge, 2, 6);
    fill_rect(image, 6, 4, 250, 18, 0x60307060u);
    strip_inset(image, s, 0.95309f, 1.37277f, -0.87491f, 0.74591f);
    label(image, "CLICK A SHIP TO CHOOSE IT", 8, 107, 128, 12, style(8, kInk, TextFace::Sans), TextAlign::Left);
    return image;
}

Image arrow_button(bool next) {
    Image image = blank_image(32, 32);
    fill_ellipse(image, 16, 16, 15, 15, 0xFF0A1412u);
    fill_ellipse(image, 16, 16, 13, 13, 0xFF1E7A66u);
    draw_ring(image, 16, 16, 13, 13, 1.5f, 0xFF9CFFE0u);
    const f32 d = next ? 1.0f : -1.0f;
    fill_polygon(image, {{16 + 6 * d, 16}, {16 - 4 * d, 8}, {16 - 4 * d, 24}}, kInk);
    return image;
}

Image upgrade_button() {
    Image image = blank_image(128, 16);
    draw_panel(image, 1, 1, 127, 15, 0xFF6A4A10u, kAmber, 1, 4);
    // A plus sign left of the word, which the screen writes.
    fill_rect(image, 6, 7, 16, 9, kInk);
    fill_rect(image, 10, 3, 12, 13, kInk);
    return image;
}

// A frame around the card that is browsed: upright, for the strips' raised frames.
Image card_frame(u32 size, u32 colour) {
    Image image = blank_image(size, size);
    const f32 e = static_cast<f32>(size);
    draw_panel(image, 0, 0, e, e, 0x00000000u, colour, e * 0.07f, e * 0.12f);
    return image;
}

std::string price_text(u32 price) { return "PRICE " + std::to_string(price); }

// A ship's card, upright: its picture, its name and its price.
Image ship_card(u32 ship) {
    Image image = blank_image(128, 128);
    const bool offered = ship < 2;
    draw_panel(image, 2, 2, 126, 126, offered ? 0xFF10302Cu : 0xFF1A1E20u, offered ? kPanelEdge : 0xFF505A5Cu, 3, 10);
    draw_fighter_from_above(image, 64, 48, 70, offered ? 0xFFB8C4C8u : 0xFF5A6468u, offered ? 0xFF3A7AC0u : 0xFF383E40u);
    if (!offered) draw_padlock(image, 96, 30, 30, 0xFFFFC857u);
    label(image, offered ? (ship == 0 ? "QZ025" : "QZ025-A") : "NOT AVAILABLE", 8, 86, 112, 18, style(16));
    label(image, price_text(offered ? 0 : 9999999), 8, 104, 112, 16, style(13, kAmber));
    return image;
}

// The sheet of eight ship cards: cards 0 to 3 in the lower half, 4 to 7 in the upper, each
// turned half round as the strip maps it.
Image ships_sheet() {
    Image image = blank_image(512, 256);
    for (u32 ship = 0; ship < 8; ++ship) {
        const i32 x = static_cast<i32>(ship % 4) * 128, y = ship < 4 ? 128 : 0;
        paste(image, turned_half_round(ship_card(ship)), x, y);
    }
    return image;
}

Image stat_bar() {
    Image image = blank_image(128, 16);
    fill_gradient_rect(image, 0, 2, 128, 14, 0xFFB8FFD0u, 0xFF1E8A50u);
    fill_rect(image, 0, 2, 128, 4, 0x80FFFFFFu);
    return turned_half_round(image);
}

// ---- the guns page ------------------------------------------------------------------------

Image guns_window() {
    const Sprite& s = kGunsWindow;
    Image image = blank_image(256, 64);
    draw_panel(image, 1, 1, 255, 63, kPanelFill, kPanelEdge, 2, 6);
    fill_rect(image, 6, 4, 250, 18, 0x60307060u);
    // Right of the longest title and clear of the next button.
    label(image, "CLICK: NEXT KIND", 146, 5, 66, 12, style(8, kAmber, TextFace::Sans), TextAlign::Right);
    strip_inset(image, s, 0.94364f, 1.33002f, -0.86711f, 0.98925f);
    return image;
}

// A gun's icon, upright: its sign, and its price while it is not offered.
Image gun_icon(u32 category, u32 gun) {
    Image image = blank_image(64, 64);
    const bool offered = gun == 0 || (category == 2 && gun == 1);
    draw_panel(image, 1, 1, 63, 63, offered ? 0xFF10302Cu : 0xFF1A1E20u, offered ? kPanelEdge : 0xFF505A5Cu, 2, 8);
    if (offered) {
        draw_gun_sign(image, 32, 27, 36, category, gun, 0xFFFFE080u);
        const char* names[4] = {"LASER", "IONS", gun == 1 ? "SCOUT" : "MISSILE", "HUGHO"};
        label(image, names[category], 4, 48, 56, 13, style(11));
    } else {
        draw_gun_sign(image, 26, 16, 20, category, gun, 0xFF4A5456u);
        draw_padlock(image, 50, 13, 16, kAmber);
        // The card shows 64 pixels at about 40 on the screen, dimmed to half while the gun is not
        // owned: the price takes the card's width in narrowed light digits as tall as the lower
        // part allows, to stay legible there.
        TextStyle price = style(30, 0xFFFFF0B0u, TextFace::MonoBold);
        price.pixel_width = fitting_pixel_width("9999999", 58, price);
        draw_text_in_box(image, "9999999", 3, 29, 58, 34, price);
    }
    return image;
}

// The sheet of 8 x 4 gun icons, frontal guns in the bottom row and extreme guns in the top one,
// each turned half round.
Image guns_sheet() {
    Image image = blank_image(512, 256);
    for (u32 category = 0; category < 4; ++category)
        for (u32 gun = 0; gun < 8; ++gun)
            paste(image, turned_half_round(gun_icon(category, gun)), static_cast<i32>(gun) * 64,
                  static_cast<i32>(3 - category) * 64);
    return image;
}

// The ship with its four gun places, where the selected guns' icons are drawn.
Image ship_picture() {
    const Sprite& s = kShipPicture;
    Image image = blank_image(256, 256);
    const f32 right = s.visible_width() - 2;
    draw_panel(image, 1, 1, right, 176, kPanelFill, kPanelEdge, 2, 8);
    const f32 spots[4][2] = {{0.91562f, 0.75686f}, {0.7017f, 0.53427f}, {1.13065f, 0.55407f}, {0.92088f, 0.41451f}};
    Point at[4];
    for (int k = 0; k < 4; ++k) at[k] = s.texel(layout_of_sprite(spots[k][0], spots[k][1]));
    // Nose a little above the frontal place, wings through the advanced and special places.
    const f32 wings = 0.5f * (at[1].y + at[2].y), size = (wings - (at[0].y - 16.0f)) / 0.7f;
    draw_fighter_from_above(image, at[0].x, wings - 0.2f * size, size, 0xFF7E8C90u, 0xFF3A7AC0u);
    const char* names[4] = {"FRONTAL", "ADVANCED", "SPECIAL", "EXTREME"};
    for (int k = 0; k < 4; ++k) {
        draw_panel(image, at[k].x - 17, at[k].y - 17, at[k].x + 17, at[k].y + 17, 0xC0000000u, kAmber, 1.5f, 4);
        const f32 y = k == 0 ? at[k].y - 30 : at[k].y + 18;
        label(image, names[k], at[k].x - 28, y, 56, 11, style(9, kAmber));
    }
    label(image, "CLICK A GUN TO SEE ITS KIND", 8, 160, right - 14, 12, style(9, kInk, TextFace::Sans));
    return image;
}

// ---- the objects --------------------------------------------------------------------------

// The glass: one pane hinged at its top edge, lying just under the pages' icons and bars but
// over the strips' cards, so that the cards show only inside their windows.
Image glass_picture() {
    Image image = blank_image(256, 256, 0x2060C0B0u);
    for (int k = 0; k < 3; ++k) {
        const f32 x = 40.0f + 70.0f * static_cast<f32>(k);
        fill_polygon(image, {{x, 0}, {x + 18, 0}, {x - 60, 256}, {x - 78, 256}}, 0x18FFFFFFu);
    }
    fill_rect(image, 0, 0, 256, 2, 0x90B0FFF0u);
    fill_gradient_rect(image, 0, 2, 256, 12, 0x3080FFE0u, 0x0080FFE0u);
    return image;
}

std::vector<BuiltPart> glass_parts() {
    BuiltPart pane{"m_vidro"};
    // At the object's scale of 2.72991 the pane is 0.02 below the icons' height and spans the
    // view's width, from its hinge down past the bottom edge.
    pane.add_flat(-1.0f, -1.4f, 1.0f, 0.0f, -0.0073f);
    return {pane};
}

// The top panel, hinged at the top edge of the screen. Part 0 is its header, a mesh of two
// keys: flat on the panel when it is open, turned a quarter round when it is folded, so that
// the folded panel shows the header as a tab while the rest stands edge-on. Part 1 is the face
// with START and BACK, part 2 its rim, part 3 the light around START that blinks.
// In the panel's frame (before its scale of 1.66216) the hover area is x -0.364 .. 0.484 and
// z -0.35 .. 0.04; START's press area x -0.356 .. 0.031 and BACK's 0.038 .. 0.429, both over
// z -0.324 .. -0.181, of which the crew name's own press area takes everything below z -0.28.
constexpr f32 kPanelLeft = -0.36f, kPanelRight = 0.48f, kHeaderBottom = -0.11f, kPanelBottom = -0.35f;
constexpr f32 kButtonTop = -0.186f, kButtonBottom = -0.276f;
constexpr f32 kStartLeft = -0.346f, kStartRight = 0.022f, kBackLeft = 0.048f, kBackRight = 0.42f;
constexpr f32 kHalo = 0.017f;  // how far START's light reaches past its button

std::vector<BuiltPart> top_panel_parts() {
    BuiltPart header{"m_paineltop_aba"};
    {
        const f32 up[3] = {0, 1, 0}, back[3] = {0, 0, 1};
        auto at = [&](f32 x, f32 z, f32 u, f32 v) {
            MeshCorner c{};
            c.position[0] = c.morph_position[0] = x;
            c.position[2] = z;
            c.morph_position[1] = -z;  // the folded key stands in the x-y plane
            for (int k = 0; k < 3; ++k) c.normal[k] = up[k], c.morph_normal[k] = back[k];
            c.uv[0] = u, c.uv[1] = v;
            return c;
        };
        header.add_face(at(kPanelLeft, 0, 0, 0), at(kPanelRight, 0, 1, 0), at(kPanelRight, kHeaderBottom, 1, 1),
                        at(kPanelLeft, kHeaderBottom, 0, 1));
    }
    BuiltPart face{"m_paineltop"};
    face.add_flat(kPanelLeft, kPanelBottom, kPanelRight, kHeaderBottom, 0.0f);
    BuiltPart rim{"m_paineltop_borda"};
    rim.add_flat(kPanelLeft - 0.012f, kPanelBottom - 0.012f, kPanelRight + 0.012f, kHeaderBottom, -0.004f);
    BuiltPart light{"m_paineltop_luz"};
    light.add_flat(kStartLeft - kHalo, kButtonBottom - kHalo, kStartRight + kHalo, kButtonTop + kHalo, 0.004f);
    return {header, face, rim, light};
}

// The panel's face: START and BACK over their press areas.
Image top_panel_face() {
    Image image = blank_image(512, 160);
    draw_panel(image, 0, 0, 512, 160, 0xF0101C1Cu, kPanelEdge, 3, 10);
    // Press areas in the face's texels: x from the panel's left edge, y from the header down.
    auto tx = [](f32 x) { return (x - kPanelLeft) / (kPanelRight - kPanelLeft) * 512.0f; };
    auto ty = [](f32 z) { return (kHeaderBottom - z) / (kHeaderBottom - kPanelBottom) * 160.0f; };
    const f32 top = ty(kButtonTop), bottom = ty(kButtonBottom), below = ty(kButtonBottom - 0.01f);
    draw_panel(image, tx(kStartLeft), top, tx(kStartRight), bottom, 0xFF1E7A4Au, 0xFF9CFFC0u, 3, 10);
    draw_panel(image, tx(kBackLeft), top, tx(kBackRight), bottom, 0xFF7A2E1Eu, 0xFFFFB09Cu, 3, 10);
    const f32 start_width = tx(kStartRight) - tx(kStartLeft), back_width = tx(kBackRight) - tx(kBackLeft);
    label(image, "START", tx(kStartLeft) + 8, top + 4, start_width - 16, bottom - top - 8, style(48));
    label(image, "BACK", tx(kBackLeft) + 8, top + 4, back_width - 16, bottom - top - 8, style(48));
    label(image, "PLAY THE LEVEL", tx(kStartLeft), below, start_width, 22, style(17, kAmber, TextFace::Sans));
    label(image, "MAIN MENU", tx(kBackLeft), below, back_width, 22, style(17, kAmber, TextFace::Sans));
    return image;
}

Image top_panel_header() {
    Image image = blank_image(512, 64);
    draw_panel(image, 0, 0, 512, 64, 0xFF183A34u, kPanelEdge, 3, 8);
    label(image, "\u25BC START  \u00B7  BACK \u25BC", 16, 8, 480, 48, style(34, kInk));
    return image;
}

// A halo that lights up around START's button: brightest at the button's edge, fading outward.
Image top_panel_light() {
    const u32 w = 256, h = 128;
    Image image = blank_image(w, h);
    const f32 across = kStartRight - kStartLeft + 2 * kHalo, down = kButtonTop - kButtonBottom + 2 * kHalo;
    const f32 reach_x = kHalo / across * static_cast<f32>(w), reach_y = kHalo / down * static_cast<f32>(h);
    for (int k = 0; k <= 10; ++k) {
        const f32 t = static_cast<f32>(k) / 10.0f, alpha = 1.0f - t * 0.9f;
        const u32 colour = (static_cast<u32>(alpha * alpha * 200.0f) << 24) | 0x00B0FFC8u;
        draw_panel(image, reach_x * (1 - t), reach_y * (1 - t), static_cast<f32>(w) - reach_x * (1 - t),
                   static_cast<f32>(h) - reach_y * (1 - t), 0x00000000u, colour, 1.5f, 12 + 10 * t);
    }
    return image;
}

// A fighter built from boxes, nose along +z and its top toward +y: part 0 the hull with the
// wings (the screen tints it), part 1 the canopy, part 2 the engines' glow, part 3 the fins.
std::vector<BuiltPart> fighter_parts(const std::string& hull, const std::string& canopy, const std::string& glow,
                                     const std::string& fins) {
    BuiltPart body{hull};
    body.add_box(0, 0, -0.05f, 0.32f, 0.24f, 1.9f);      // fuselage
    body.add_box(0, 0, 1.02f, 0.2f, 0.16f, 0.28f);       // nose
    body.add_box(0, -0.02f, -0.25f, 1.9f, 0.07f, 0.6f);  // wings
    body.add_box(0, -0.02f, 0.2f, 0.9f, 0.06f, 0.3f);    // wing roots
    body.add_box(-0.25f, -0.02f, -0.8f, 0.18f, 0.18f, 0.6f);
    body.add_box(0.25f, -0.02f, -0.8f, 0.18f, 0.18f, 0.6f);
    BuiltPart cockpit{canopy};
    cockpit.add_box(0, 0.15f, 0.42f, 0.18f, 0.1f, 0.46f);
    BuiltPart engines{glow};
    engines.add_box(-0.25f, -0.02f, -1.12f, 0.13f, 0.13f, 0.05f);
    engines.add_box(0.25f, -0.02f, -1.12f, 0.13f, 0.13f, 0.05f);
    BuiltPart tails{fins};
    tails.add_box(-0.92f, 0.1f, -0.35f, 0.06f, 0.26f, 0.36f);
    tails.add_box(0.92f, 0.1f, -0.35f, 0.06f, 0.26f, 0.36f);
    tails.add_box(0, 0.24f, -0.8f, 0.05f, 0.3f, 0.42f);
    return {body, cockpit, engines, tails};
}

// Normals bent away from the ship's long axis, as on a rounded hull: the ship on show rolls under
// a single light with no ambient light, and flat faces turned from it would go black.
void round_normals(std::vector<BuiltPart>& parts) {
    for (BuiltPart& part : parts)
        for (MeshCorner& c : part.corners) {
            const f32 r = std::hypot(c.position[0], c.position[1]);
            f32 n[3] = {c.normal[0], c.normal[1], c.normal[2]};
            if (r > 0.0f) n[0] += 2.0f * c.position[0] / r, n[1] += 2.0f * c.position[1] / r;
            const f32 length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (int k = 0; k < 3; ++k) c.normal[k] = c.morph_normal[k] = n[k] / length;
        }
}

}  // namespace

void write_cockpit_folder(DemoWriter& w, const std::vector<u8>& music) {
    const std::string f = kMenus + "/Cockpit";
    const Image background = cockpit_background();
    menu_screen(w, "Cockpit", 0xFF0C1A1Eu, 0xFF0A1416u, 17, music, &background);

    w.textured(f, "vidro", glass_picture(), 1);
    w.built_object(f + "/Objetos/vidro_cockpit.QZO", glass_parts());
    full_lit(w, f, "paineltop", top_panel_face(), 1);
    full_lit(w, f, "paineltop_aba", top_panel_header(), 1);
    full_lit(w, f, "paineltop_borda", blank_image(4, 4, 0xFF0A1412u), 0);
    full_lit(w, f, "paineltop_luz", top_panel_light(), 2);
    w.built_object(f + "/Objetos/cp_paineltop.QZO", top_panel_parts(), true);
    w.textured(f, "casco", gradient_image(32, 32, 0xFFF4F4F4u, 0xFFC8C8C8u, 5));
    w.textured(f, "cabine", gradient_image(32, 32, 0xFF80C8FFu, 0xFF102040u, 9));
    w.textured(f, "motor", spot_image(32, 0xFFFF9030u), 2);
    w.textured(f, "aletas", hull_image(32, 0xFFD8A830u));
    std::vector<BuiltPart> ship = fighter_parts("m_casco", "m_cabine", "m_motor", "m_aletas");
    round_normals(ship);
    w.built_object(f + "/Objetos/nave_principal.QZO", ship);

    sprite_texture(w, f, "cp_fotopiloto", photo_card());
    sprite_texture(w, f, "cp_nomepiloto", name_strip());
    for (u32 page = 0; page < 3; ++page) sprite_texture(w, f, "cp_botaotabtriplo" + std::to_string(page), tab_strip(page));
    sprite_texture(w, f, "cp_recursos", resources_box());
    sprite_texture(w, f, "cp_janelacontrole", controls_window());
    sprite_texture(w, f, "cp_janelamouse", mouse_window());
    sprite_texture(w, f, "cp_janelajoy", joystick_window());
    sprite_texture(w, f, "cp_mouse01", slider_knob());
    sprite_texture(w, f, "cp_janelanaves", ships_window());
    sprite_texture(w, f, "cp_botaonext", arrow_button(true));
    sprite_texture(w, f, "cp_botaoprev", arrow_button(false));
    sprite_texture(w, f, "cp_botaohabilitar", upgrade_button());
    sprite_texture(w, f, "cp_janelaarmas", guns_window());
    sprite_texture(w, f, "cp_nave_armas", ship_picture());
    w.texture(f, "cp_naveselect", card_frame(64, 0xFF9CFFE0u));
    w.texture(f, "cp_armaselect", card_frame(32, 0xFF9CFFE0u));
    w.texture(f, "cp_armaply", card_frame(32, 0xFFFF9040u));
    w.texture(f, "cp_naves", ships_sheet());
    w.texture(f, "cp_armas", guns_sheet());
    w.texture(f, "cp_barra", stat_bar());

    const char* clicks[] = {"cp_nav_esq",       "cp_nav_dir",       "cp_nav_janela",   "cp_nav_habilitar",
                            "cp_arm_esq",       "cp_arm_dir",       "cp_arm_fotonave", "cp_arm_titulo",
                            "cp_arm_janela",    "cp_arm_habilitar", "cp_tripo_click",  "cp_multiplay_click",
                            "cp_copiloto_click", "cp_foto_click"};
    f32 pitch = 500.0f;
    for (const char* c : clicks) {
        w.sound(f, c, chirp(0.1f, pitch, pitch * 0.7f, 0.4f));
        pitch += 40.0f;
    }
}

void add_cockpit_names(std::vector<NamedResource>& names) {
    const char* f = "Menus/Cockpit";
    names.insert(names.end(), {
        {f, "Objetos", "vidro_cockpit", 1},
        {f, "Objetos", "mouse", 0},
        {f, "Objetos", "cp_paineltop", 4},
        {f, "Objetos", "nave_principal", 1},
    });
    for (const char* texture :
         {"fundo", "cp_fotopiloto", "cp_nomepiloto", "cp_botaotabtriplo0", "cp_botaotabtriplo1", "cp_botaotabtriplo2",
          "cp_recursos", "cp_janelacontrole", "cp_janelamouse", "cp_janelajoy", "cp_mouse01", "cp_janelanaves",
          "cp_botaonext", "cp_botaoprev", "cp_naveselect", "cp_botaohabilitar", "cp_naves", "cp_barra",
          "cp_janelaarmas", "cp_armaselect", "cp_nave_armas", "cp_armas", "cp_armaply"})
        names.push_back({f, "texturas", texture, 0});
    for (const char* sound : {"menu", "cp_nav_esq", "cp_nav_dir", "cp_nav_janela", "cp_nav_habilitar", "cp_arm_esq",
                              "cp_arm_dir", "cp_arm_fotonave", "cp_arm_titulo", "cp_arm_janela", "cp_arm_habilitar",
                              "cp_tripo_click", "cp_multiplay_click", "cp_copiloto_click", "cp_foto_click"})
        names.push_back({f, "sons", sound, 0});
}

}  // namespace demo
