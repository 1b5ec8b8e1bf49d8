// The main menu's folder "Menus\Principal": the six buttons, the pilot panel and the options
// panel, their textures and their sounds.
//
// The menu camera looks straight down on the plane y = 0, so every piece here is a thin flat box
// laid out in world units (x to the right, z up the screen) and drawn to the scale of the view:
// one world unit is about a third of the screen's height. Each picture is painted in those world
// units, so words, boxes and ticks land where the screens draw their texts and take their clicks.
#include <algorithm>
#include <cmath>

#include "demo/demo_art.h"
#include "demo/demo_menus.h"
#include "demo/demo_text.h"

#include "content/image_writers.h"

namespace demo {

namespace {

constexpr u32 kAlphaBlend = 1, kAddBlend = 2;

// A rectangle of the plane in world units: left, right, bottom, top.
struct Area {
    f32 x0, x1, z0, z1;
};

u32 lighten(u32 colour, f32 t) {
    u32 out = colour & 0xFF000000u;
    for (u32 shift : {0u, 8u, 16u}) {
        const f32 c = static_cast<f32>((colour >> shift) & 0xFF);
        out |= static_cast<u32>(std::lround(c + (255.0f - c) * t)) << shift;
    }
    return out;
}

u32 opacity(u32 colour, f32 alpha) {
    return (colour & 0x00FFFFFFu) | static_cast<u32>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)) << 24;
}

// A picture of an area: painting takes world coordinates.
struct Canvas {
    content::Image image;
    Area area;

    Canvas(u32 width, u32 height, Area a) : area(a) {
        image.width = width;
        image.height = height;
        image.pixels.assign(static_cast<size_t>(width) * height, 0);
    }
    f32 px(f32 x) const { return (x - area.x0) / (area.x1 - area.x0) * static_cast<f32>(image.width); }
    f32 py(f32 z) const { return (area.z1 - z) / (area.z1 - area.z0) * static_cast<f32>(image.height); }
    f32 per_unit() const { return static_cast<f32>(image.width) / (area.x1 - area.x0); }

    // Source-over blending of the colour with the coverage.
    void blend(i32 x, i32 y, u32 colour, f32 coverage) {
        if (x < 0 || y < 0 || x >= static_cast<i32>(image.width) || y >= static_cast<i32>(image.height)) return;
        const f32 a = std::clamp(coverage, 0.0f, 1.0f) * static_cast<f32>(colour >> 24) / 255.0f;
        if (a <= 0.0f) return;
        u32& d = image.pixels[static_cast<size_t>(y) * image.width + x];
        const f32 da = static_cast<f32>(d >> 24) / 255.0f;
        const f32 oa = a + da * (1.0f - a);
        u32 out = static_cast<u32>(std::lround(oa * 255.0f)) << 24;
        for (u32 shift : {0u, 8u, 16u}) {
            const f32 s = static_cast<f32>((colour >> shift) & 0xFF), t = static_cast<f32>((d >> shift) & 0xFF);
            const f32 v = oa > 0.0f ? (s * a + t * da * (1.0f - a)) / oa : 0.0f;
            out |= static_cast<u32>(std::lround(std::clamp(v, 0.0f, 255.0f))) << shift;
        }
        d = out;
    }

    // Paints every pixel by its signed distance in pixels from a shape (negative inside).
    template <typename Distance>
    void shape(u32 colour, Distance distance) {
        for (u32 y = 0; y < image.height; ++y)
            for (u32 x = 0; x < image.width; ++x) {
                const f32 d = distance(static_cast<f32>(x) + 0.5f, static_cast<f32>(y) + 0.5f);
                if (d < 0.5f) blend(static_cast<i32>(x), static_cast<i32>(y), colour, 0.5f - d);
            }
    }

    // A rounded rectangle, filled, or only its rim of `rim` world units when rim > 0. A radius
    // past half the shorter side makes the round end of that side (a lamp becomes a disc).
    void round_rect(const Area& r, f32 radius, u32 colour, f32 rim = 0.0f) {
        const f32 k = per_unit(), x0 = px(r.x0), x1 = px(r.x1), y0 = py(r.z1), y1 = py(r.z0);
        const f32 rad = std::min(radius * k, 0.5f * std::min(x1 - x0, y1 - y0)), w = rim * k;
        shape(colour, [&](f32 x, f32 y) {
            const f32 cx = std::clamp(x, x0 + rad, x1 - rad), cy = std::clamp(y, y0 + rad, y1 - rad);
            const f32 outside = std::hypot(x - cx, y - cy) - rad;
            return w > 0.0f ? std::fabs(outside + 0.5f * w) - 0.5f * w : outside;
        });
    }

    // A stroke through the points, `width` world units wide.
    void stroke(std::initializer_list<std::pair<f32, f32>> points, f32 width, u32 colour) {
        std::vector<std::pair<f32, f32>> p;
        for (const auto& [x, z] : points) p.emplace_back(px(x), py(z));
        const f32 half = 0.5f * width * per_unit();
        shape(colour, [&](f32 x, f32 y) {
            f32 best = 1e9f;
            for (size_t i = 0; i + 1 < p.size(); ++i) {
                const f32 ax = p[i].first, ay = p[i].second, bx = p[i + 1].first - ax, by = p[i + 1].second - ay;
                const f32 t = std::clamp(((x - ax) * bx + (y - ay) * by) / (bx * bx + by * by), 0.0f, 1.0f);
                best = std::min(best, std::hypot(x - ax - t * bx, y - ay - t * by));
            }
            return best - half;
        });
    }

    void text(const std::string& words, const Area& box, u32 colour, TextFace face = TextFace::SansBold,
              TextAlign align = TextAlign::Centre) {
        const i32 x = static_cast<i32>(px(box.x0)), y = static_cast<i32>(py(box.z1));
        const i32 w = static_cast<i32>(px(box.x1)) - x, h = static_cast<i32>(py(box.z0)) - y;
        TextStyle style;
        style.face = face;
        style.colour = colour;
        style.pixel_height = static_cast<u32>(std::max(8, h * 3 / 4));
        style.pixel_height = fitting_pixel_height(words, w, style);
        draw_text_in_box(image, words, x, y, w, h, style, align);
    }

    // The screens' textured rectangles show the top row of a picture at their near edge (v grows
    // up the screen): for them the rows are stored bottom first. The objects' flat quads show
    // the picture as painted.
    content::Image upright() const {
        content::Image flipped = image;
        for (u32 y = 0; y < image.height; ++y)
            std::copy_n(&image.pixels[static_cast<size_t>(y) * image.width], image.width,
                        &flipped.pixels[static_cast<size_t>(image.height - 1 - y) * image.width]);
        return flipped;
    }
};

// A flat piece covering the world area at the given height, for an object placed at (ox, oz)
// with uniform scale s. A part's own position and turn apply after the object's placement, in
// world units; `pivot_z` is a part position along z that the screen sets itself, and the
// geometry makes up for it.
PartShape flat_piece(const std::string& material, const Area& a, f32 height, f32 ox, f32 oz, f32 s,
                     f32 pivot_z = 0.0f) {
    PartShape p{material};
    p.scale[0] = (a.x1 - a.x0) / s;
    p.scale[1] = 0.0005f / s;
    p.scale[2] = (a.z1 - a.z0) / s;
    p.offset[0] = (0.5f * (a.x0 + a.x1) - ox) / s;
    p.offset[1] = height / s;
    p.offset[2] = (0.5f * (a.z0 + a.z1) - oz - pivot_z) / s;
    p.position[2] = pivot_z;
    return p;
}

Area mirror(const Area& a, bool mirrored) { return mirrored ? Area{-a.x1, -a.x0, a.z0, a.z1} : a; }

// ---- the six buttons ---------------------------------------------------------------------

struct ButtonLook {
    const char* label;
    u32 colour;
    f32 scale;  // the object's scale on the screen; 1 where the screen keeps the file's
    bool mirrored;
};
const ButtonLook kButtonLooks[6] = {
    {"PILOTS", 0xFF1E6B2Au, 0.87705f, false}, {"OPTIONS", 0xFF1A4E96u, 1.0f, false},
    {"SCORES", 0xFF8A5A00u, 0.87705f, false}, {"CREDITS", 0xFF5A2280u, 1.0f, false},
    {"EXIT", 0xFF9A1E1Eu, 0.87705f, false},   {"BACK", 0xFF006C78u, 1.0f, true},
};

// In world units from the button's origin, its hinge: the face takes the clicks the screen
// tests (a body with a grip at the hinge and a tab pointing away from it).
constexpr Area kFace{-0.20f, 0.48f, -0.095f, 0.135f};
constexpr Area kWord{-0.12f, 0.34f, -0.075f, 0.115f};
constexpr Area kMount{-0.245f, -0.185f, -0.15f, 0.19f};
constexpr Area kLamp{-0.168f, -0.138f, -0.035f, -0.005f};
constexpr Area kLampHalo{-0.176f, -0.130f, -0.043f, 0.003f};
// The face's morph weight while the button is open; folded it shrinks into its hinge.
constexpr f32 kOpenMorph = 50.0f / 512.0f;
// Radians: folded, the swing turns the parts by 1.3816; with this lean a lamp passes edge-on
// (and out of view) at about 80 percent of the fold.
constexpr f32 kLampLean = 0.35f;

void write_button(DemoWriter& w, const std::string& folder, u32 index) {
    const ButtonLook& look = kButtonLooks[index];
    const std::string n = "botao" + std::to_string(index + 1);
    const bool m = look.mirrored;
    const Area face = mirror(kFace, m), word = mirror(kWord, m), mount = mirror(kMount, m);
    const Area lamp = mirror(kLamp, m), halo = mirror(kLampHalo, m);

    Canvas body(384, 128, face);
    body.round_rect(face, 0.03f, look.colour);
    body.round_rect(face, 0.03f, lighten(look.colour, 0.6f), 0.012f);
    // The tab: a chevron pointing away from the hinge; the grip holds the lamp.
    const f32 d = m ? -1.0f : 1.0f;
    body.stroke({{d * 0.385f, 0.09f}, {d * 0.44f, 0.02f}, {d * 0.385f, -0.05f}}, 0.028f, lighten(look.colour, 0.7f));
    body.round_rect(lamp, 0.025f, 0xFF101010u);
    body.text(look.label, word, 0xFFFFFFFFu);
    w.textured(folder, n, body.image, kAlphaBlend, false);

    Canvas light(32, 32, lamp);
    light.round_rect(lamp, 0.025f, 0xFFFFF8D0u);
    w.textured(folder, n + "_luz", light.image, kAddBlend, false);
    Canvas glow(32, 32, halo);
    glow.round_rect(halo, 0.04f, opacity(lighten(look.colour, 0.6f), 0.8f));
    w.textured(folder, n + "_brilho", glow.image, kAddBlend, false);

    Canvas rail(16, 96, mount);
    rail.round_rect(mount, 0.015f, 0xFF30363Cu);
    rail.round_rect(mount, 0.015f, 0xFF8090A0u, 0.006f);
    w.textured(folder, n + "_suporte", rail.image, kAlphaBlend, false);

    // Part 0 stays put (the mount); 1 turns and folds into the hinge (the face and its word);
    // 2 blinks as the button opens (the lamp on the grip) and 3 glows with it.
    const f32 s = look.scale;
    std::vector<PartShape> parts = {flat_piece("m_" + n + "_suporte", mount, -0.006f, 0, 0, s),
                                    flat_piece("m_" + n, face, 0.0f, 0, 0, s),
                                    flat_piece("m_" + n + "_luz", lamp, 0.012f, 0, 0, s),
                                    flat_piece("m_" + n + "_brilho", halo, 0.008f, 0, 0, s)};
    parts[1].collapse_weight = kOpenMorph;
    // The swing turns the parts about the screen's upright axis through the world origin, so a
    // folded button lies near the middle of the screen, seen edge-on. The face shrinks to nothing
    // there; the lamp and its glow, which do not shrink, lean a little further the way the fold
    // turns, so that folded they face away and are culled instead of showing as slivers.
    for (PartShape* light : {&parts[2], &parts[3]}) light->roll = m ? -kLampLean : kLampLean;
    // Flat quads, as every piece of this folder: a box's thin sides would show single rows of
    // its picture beside the face.
    w.object(folder + "/Objetos/frame_" + n + ".QZO", parts);
}

// ---- the pilot panel ---------------------------------------------------------------------

constexpr f32 kPilotX = -0.45f, kPilotZ = -0.195f, kPilotScale = 1.45f;
constexpr Area kPilotArea{-0.17f, 0.97f, -0.62f, 1.07f};

void write_pilot_panel(DemoWriter& w, const std::string& folder) {
    const u32 edge = 0xFF6FD08Cu;
    Canvas panel(384, 576, kPilotArea);
    panel.round_rect(kPilotArea, 0.05f, 0xE00C1A14u);
    panel.text("PILOT", {-0.10f, 0.60f, 0.93f, 1.05f}, 0xFFB8F0C8u, TextFace::SansBold, TextAlign::Left);
    panel.round_rect({-0.10f, 0.87f, 0.725f, 0.90f}, 0.02f, 0xFF050A08u);      // the name
    panel.round_rect({-0.10f, 0.87f, 0.725f, 0.90f}, 0.02f, edge, 0.008f);
    panel.round_rect({-0.07f, 0.86f, -0.165f, 0.672f}, 0.02f, 0xFF050A08u);    // the list's eight rows
    panel.round_rect({-0.07f, 0.86f, -0.165f, 0.672f}, 0.02f, opacity(edge, 0.7f), 0.006f);
    for (int r = 1; r < 8; ++r) {
        const f32 z = 0.661673f - 0.1021045f * static_cast<f32>(r);
        panel.stroke({{-0.05f, z}, {0.84f, z}}, 0.003f, 0x40FFFFFFu);
    }
    w.textured(folder, "piloto", panel.image, kAlphaBlend, false);

    Canvas rim(384, 576, kPilotArea);
    rim.round_rect(kPilotArea, 0.05f, edge, 0.02f);
    w.textured(folder, "piloto_borda", rim.image, kAddBlend, false);

    w.object(folder + "/Objetos/frame_piloto.QZO",
             {flat_piece("m_piloto", kPilotArea, 0.0f, kPilotX, kPilotZ, kPilotScale),
              flat_piece("m_piloto_borda", kPilotArea, 0.004f, kPilotX, kPilotZ, kPilotScale)});

    // The three buttons, drawn over the areas the panel takes their clicks in; the panel writes
    // their words.
    const struct {
        const char* name;
        Area drawn;   // the rectangle the panel draws the picture into
        Area button;  // the button inside it
        u32 colour;
    } buttons[] = {
        {"pil_apagar", {-0.08833f, 0.40206f, -0.4132f, -0.16515f}, {-0.03f, 0.39f, -0.352f, -0.208f}, 0xFF8A2020u},
        {"pil_novo", {0.34366f, 0.88863f, -0.4132f, -0.16515f}, {0.40f, 0.81f, -0.352f, -0.208f}, 0xFF1D5AA0u},
        {"pil_ok", {0.13226f, 0.79345f, -0.5474f, -0.35462f}, {0.245f, 0.685f, -0.535f, -0.362f}, 0xFF1E7A34u},
    };
    for (const auto& b : buttons) {
        Canvas c(256, 128, b.drawn);
        c.round_rect(b.button, 0.025f, b.colour);
        c.round_rect(b.button, 0.025f, lighten(b.colour, 0.6f), 0.01f);
        w.texture(folder, b.name, c.upright());
    }
}

// ---- the options panel -------------------------------------------------------------------

constexpr f32 kOptionsX = 1.31927f, kOptionsZ = 0.24355f, kOptionsScale = 1.72771f;
constexpr Area kOptionsArea{-0.01f, 1.27f, -0.72f, 1.10f};

// The tick boxes beside their labels, and the four sliders' tracks (left end, right end, height).
constexpr Area kTickBoxes[6] = {
    {0.19f, 0.29f, 0.713f, 0.778f},    // dynamic lights
    {0.19f, 0.29f, 0.625f, 0.690f},    // dynamic shadows
    {0.19f, 0.29f, 0.537f, 0.602f},    // effects
    {0.19f, 0.29f, 0.447f, 0.512f},    // reduced textures
    {0.19f, 0.29f, 0.187f, 0.252f},    // full screen
    {0.19f, 0.29f, -0.076f, -0.011f},  // 3D audio
};
constexpr u32 kTickParts[6] = {16, 13, 14, 15, 5, 7};
struct Track {
    f32 x0, x1, z;
    u32 part;
};
// A knob moves 0.53665 (qualities) or 0.4 (volumes) world units over its range, while the drag
// reads the pointer across the slider's click area: the track is the knob's path, centred on it.
constexpr Track kTracks[4] = {
    {0.352f, 0.889f, 0.834f, 6},     // graphics quality
    {0.352f, 0.889f, 0.044f, 10},    // sound quality
    {0.3025f, 0.7025f, -0.2175f, 8}, // music volume
    {0.3795f, 0.7795f, -0.305f, 9},  // effects volume
};
constexpr Area kApply{0.12f, 0.495f, -0.637f, -0.546f};

void write_options_panel(DemoWriter& w, const std::string& folder) {
    const u32 edge = 0xFF70B8FFu;
    const f32 ox = kOptionsX, oz = kOptionsZ, s = kOptionsScale;
    Canvas panel(512, 768, kOptionsArea);
    panel.round_rect(kOptionsArea, 0.05f, 0xFF0A1424u);
    panel.round_rect(kOptionsArea, 0.05f, edge, 0.02f);
    panel.text("OPTIONS", {0.06f, 0.80f, 0.97f, 1.085f}, 0xFFC0DCFFu, TextFace::SansBold, TextAlign::Left);
    for (const Area& b : kTickBoxes) {
        panel.round_rect(b, 0.012f, 0xFF02040Au);
        panel.round_rect(b, 0.012f, edge, 0.008f);
    }
    for (const Track& t : kTracks) {
        panel.round_rect({t.x0 - 0.02f, t.x1 + 0.02f, t.z - 0.012f, t.z + 0.012f}, 0.012f, 0xFF02040Au);
        panel.round_rect({t.x0 - 0.02f, t.x1 + 0.02f, t.z - 0.012f, t.z + 0.012f}, 0.012f, opacity(edge, 0.8f),
                         0.005f);
    }
    panel.round_rect({0.19f, 0.60f, 0.283f, 0.36f}, 0.015f, opacity(edge, 0.6f), 0.006f);  // the resolution
    panel.round_rect(kApply, 0.02f, opacity(edge, 0.5f), 0.006f);
    w.textured(folder, "painel", panel.image, kAlphaBlend, false);

    Canvas rim(16, 16, {0, 1, 0, 1});
    rim.round_rect({0, 1, 0, 1}, 0.0f, edge);
    w.textured(folder, "painel_linha", rim.image, kAddBlend, false);

    Canvas tick(64, 64, {0, 1, 0, 1});
    tick.stroke({{0.18f, 0.52f}, {0.42f, 0.26f}, {0.84f, 0.80f}}, 0.16f, 0xFFFFF070u);
    w.textured(folder, "painel_marca", tick.image, kAddBlend, false);

    Canvas knob(32, 64, {0, 1, 0, 1});
    knob.round_rect({0.1f, 0.9f, 0.05f, 0.95f}, 0.3f, 0xFFFFFFFFu);
    knob.round_rect({0.1f, 0.9f, 0.05f, 0.95f}, 0.3f, 0xFF70B8FFu, 0.14f);
    w.textured(folder, "painel_cursor", knob.image, kAddBlend, false);

    Canvas apply(256, 64, kApply);
    apply.round_rect(kApply, 0.02f, 0xFF2A6ACCu);
    apply.round_rect(kApply, 0.02f, 0xFFB0D8FFu, 0.008f);
    w.textured(folder, "painel_aplicar", apply.image, kAddBlend, false);

    Canvas grooves(512, 768, kOptionsArea);
    for (const Track& t : kTracks) grooves.stroke({{t.x0, t.z}, {t.x1, t.z}}, 0.006f, 0xFF3070B0u);
    w.textured(folder, "painel_trilhos", grooves.image, kAddBlend, false);

    // Parts 0 and 1 swing: 1 is the body, which flickers in and fades with the panel, so that
    // nothing of it is left in view once it has swung away; 0 and 2 are hidden spares, since the
    // panel never fades them. The others stay flat and fade with the body: the knobs slide along
    // their tracks from the low end, and each tick shows while its option is on.
    std::vector<PartShape> parts(17);
    parts[0] = flat_piece("m_painel_linha", {1.2f, 1.21f, -0.7f, -0.69f}, 0.0f, ox, oz, s);
    parts[0].visible = 0;
    parts[1] = flat_piece("m_painel", kOptionsArea, 0.0f, ox, oz, s);
    parts[2] = parts[0];
    parts[3] = flat_piece("m_painel_trilhos", kOptionsArea, 0.006f, ox, oz, s);
    parts[4] = flat_piece("m_painel_aplicar", kApply, 0.008f, ox, oz, s);
    parts[11] = flat_piece("m_painel_linha", {0.19f, 0.60f, 0.281f, 0.285f}, 0.006f, ox, oz, s);
    parts[12] = flat_piece("m_painel_linha", {0.06f, 0.80f, 0.962f, 0.966f}, 0.006f, ox, oz, s);
    for (u32 i = 0; i < 6; ++i) {
        const f32 pivot = kTickParts[i] == 7 ? -0.00759f : 0.0f;
        parts[kTickParts[i]] = flat_piece("m_painel_marca", kTickBoxes[i], 0.01f, ox, oz, s, pivot);
    }
    for (const Track& t : kTracks) {
        const f32 pivot = t.part == 10 ? -0.00836f : 0.0f;
        parts[t.part] =
            flat_piece("m_painel_cursor", {t.x0 - 0.022f, t.x0 + 0.022f, t.z - 0.04f, t.z + 0.04f}, 0.012f, ox, oz, s, pivot);
    }
    w.object(folder + "/Objetos/frame_painel.QZO", parts);
}

}  // namespace

void write_main_menu_folder(DemoWriter& w, const std::vector<u8>& music) {
    const std::string f = kMenus + "/Principal";
    menu_screen(w, "Principal", 0xFF102040u, 0xFF4070A0u, 11, music);
    for (u32 i = 0; i < 6; ++i) write_button(w, f, i);
    write_pilot_panel(w, f);
    write_options_panel(w, f);
    const char* clicks[] = {"mp_botao_abrir", "mp_botao_recolher", "mp_piloto_abrir", "mp_piloto_recolher",
                            "mp_opcoes_abrir", "mp_opcoes_recolher", "mp_po_click", "mp_pp_lista_mov",
                            "mp_pp_tecla_incluida", "mp_pp_tecla_excluida", "mp_pp_lista_lim", "mp_pp_click"};
    f32 pitch = 300.0f;
    for (const char* c : clicks) {
        w.sound(f, c, chirp(0.12f, pitch, pitch * 1.5f, 0.4f));
        pitch += 60.0f;
    }
}

void add_main_menu_names(std::vector<NamedResource>& names) {
    names.insert(names.end(), {
        {"Menus/Principal", "texturas", "fundo", 0},
        {"Menus/Principal", "Objetos", "mouse", 0},
        {"Menus/Principal", "Objetos", "frame_botao1", 4},
        {"Menus/Principal", "Objetos", "frame_botao2", 4},
        {"Menus/Principal", "Objetos", "frame_botao3", 4},
        {"Menus/Principal", "Objetos", "frame_botao4", 4},
        {"Menus/Principal", "Objetos", "frame_botao5", 4},
        {"Menus/Principal", "Objetos", "frame_botao6", 4},
        {"Menus/Principal", "Objetos", "frame_painel", 17},
        {"Menus/Principal", "Objetos", "frame_piloto", 2},
        {"Menus/Principal", "texturas", "pil_ok", 0},
        {"Menus/Principal", "texturas", "pil_novo", 0},
        {"Menus/Principal", "texturas", "pil_apagar", 0},
        {"Menus/Principal", "sons", "menu", 0},
        {"Menus/Principal", "sons", "mp_botao_abrir", 0},
        {"Menus/Principal", "sons", "mp_botao_recolher", 0},
        {"Menus/Principal", "sons", "mp_piloto_abrir", 0},
        {"Menus/Principal", "sons", "mp_piloto_recolher", 0},
        {"Menus/Principal", "sons", "mp_opcoes_abrir", 0},
        {"Menus/Principal", "sons", "mp_opcoes_recolher", 0},
        {"Menus/Principal", "sons", "mp_po_click", 0},
        {"Menus/Principal", "sons", "mp_pp_lista_mov", 0},
        {"Menus/Principal", "sons", "mp_pp_tecla_incluida", 0},
        {"Menus/Principal", "sons", "mp_pp_tecla_excluida", 0},
        {"Menus/Principal", "sons", "mp_pp_lista_lim", 0},
        {"Menus/Principal", "sons", "mp_pp_click", 0},
    });
}

}  // namespace demo
