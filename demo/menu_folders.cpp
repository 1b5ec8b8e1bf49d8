// The start, end, scores and credits screens' folders, and the pieces every menu screen shares.
#include <algorithm>
#include <cmath>

#include "content/image_writers.h"
#include "demo/demo_art.h"
#include "demo/demo_drawing.h"
#include "demo/demo_menus.h"
#include "demo/demo_text.h"

namespace demo {

namespace {

// The pointer's arrow in the object's units (the screens scale it by 0.03), tip first. The
// screens take a click where their panel coordinates put it, up and to the left of the object's
// origin; the tip is drawn there, so what the arrow points at is what is clicked.
constexpr f32 kTipX = -1.3f, kTipZ = 1.4f, kSize = 1.4f, kArrowWidth = 1.6f * kSize, kArrowHeight = 2.55f * kSize,
              kPad = 0.15f;

PartShape pointer_shape() {
    PartShape p{"m_mouse"};
    p.scale[0] = kArrowWidth + kPad;
    p.scale[1] = 0.1f;
    p.scale[2] = kArrowHeight + kPad;
    p.offset[0] = kTipX - kPad + 0.5f * p.scale[0];
    p.offset[2] = kTipZ + kPad - 0.5f * p.scale[2];
    return p;
}

// A white arrow with a black rim, seen on light and dark backgrounds alike; the tip is at the
// picture's top-left corner, one pad in. Rows are stored bottom first, as the flat box shows them.
content::Image pointer_image() {
    const u32 w = 64, h = 96;
    const f32 sx = static_cast<f32>(w) / (kArrowWidth + kPad), sy = static_cast<f32>(h) / (kArrowHeight + kPad);
    const f32 outline[][2] = {{0, 0}, {0, 2.2f}, {0.52f, 1.72f}, {0.9f, 2.5f}, {1.22f, 2.34f}, {0.86f, 1.6f}, {1.56f, 1.6f}};
    const int n = sizeof outline / sizeof outline[0];
    content::Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<size_t>(w) * h, 0);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            const f32 ux = ((static_cast<f32>(x) + 0.5f) / sx - kPad) / kSize;
            const f32 uy = ((static_cast<f32>(y) + 0.5f) / sy - kPad) / kSize;
            bool inside = false;
            f32 edge = 1e9f;
            for (int i = 0, j = n - 1; i < n; j = i++) {
                const f32 ax = outline[j][0], ay = outline[j][1], bx = outline[i][0], by = outline[i][1];
                if ((by > uy) != (ay > uy) && ux < (ax - bx) * (uy - by) / (ay - by) + bx) inside = !inside;
                const f32 dx = ax - bx, dy = ay - by;
                const f32 t = std::clamp(((ux - bx) * dx + (uy - by) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                edge = std::min(edge, std::hypot(ux - bx - t * dx, uy - by - t * dy));
            }
            u32 colour = 0;
            if (edge < 0.11f) colour = 0xFF000000u;
            else if (inside) colour = 0xFFFFFFFFu;
            image.pixels[static_cast<size_t>(h - 1 - y) * w + x] = colour;
        }
    return image;
}

}  // namespace

// See demo_menus.h.
void menu_screen(DemoWriter& w, const std::string& screen, u32 top, u32 bottom, u32 seed,
                 const std::vector<u8>& music, const content::Image* background) {
    const std::string folder = kMenus + "/" + screen;
    w.file(folder + "/loading.tga", content::write_tga(loading_image(0xFF000000u, top, 0xFF40C8FFu, seed)));
    w.texture(folder, "fundo", background ? *background : gradient_image(256, 256, top, bottom, seed));
    if (screen != "Inicio" && screen != "Fim") {
        w.file(folder + "/musicas/menu.ogg", music);
        w.sound(folder, "menu", hum(2.0f, 55.0f, 0.08f));
        w.textured(folder, "mouse", pointer_image(), 1, false);
        w.object(folder + "/Objetos/mouse.QZO", {pointer_shape()}, true);
    }
}

// A frame of `count` quad parts side by side, all of one material.
std::vector<PartShape> row_of_parts(u32 count, const std::string& material, f32 width) {
    std::vector<PartShape> parts;
    for (u32 i = 0; i < count; ++i) {
        PartShape p{material};
        p.position[0] = (static_cast<f32>(i) - 0.5f * static_cast<f32>(count - 1)) * width;
        p.scale[0] = width * 0.9f;
        p.scale[2] = width * 0.9f;
        p.scale[1] = 0.02f;  // flat tiles: the menus look straight down on them
        parts.push_back(p);
    }
    return parts;
}

content::Image full_screen_texture(const content::Image& layout) {
    content::Image texture = blank_image(1024, 512, 0xFF000000u);
    paste(texture, layout, 0, 0);
    return texture;
}

namespace {

using content::Image;

constexpr u32 kInk = 0xFFF2F4FFu, kGold = 0xFFFFD060u, kShadow = 0xC0000000u;

TextStyle style(u32 pixels, u32 colour = kInk, TextFace face = TextFace::SansBold) {
    return TextStyle{face, pixels, colour, kShadow};
}

// A sea under a sky, for the start and end screens.
Image sea_layout(u32 sky, u32 horizon) {
    Image image = blank_image(kLayoutWidth, kLayoutHeight, 0xFF000000u);
    fill_gradient_rect(image, 0, 0, 640, 300, sky, horizon);
    fill_gradient_rect(image, 0, 300, 640, 480, 0xFF0A3050u, 0xFF04101Cu);
    for (int k = 0; k < 14; ++k) {
        const f32 y = 306.0f + 12.0f * static_cast<f32>(k) + static_cast<f32>(k * k) * 0.6f;
        fill_rect(image, 40.0f * static_cast<f32>(k % 3), y, 640, y + 1.5f, 0x305AB0D8u);
    }
    return image;
}

Image start_layout() {
    Image image = sea_layout(0xFF02040Cu, 0xFF203060u);
    draw_fighter_from_above(image, 470, 330, 150, 0xFFB8C4C8u, 0xFF3A7AC0u);
    draw_text_in_box(image, "KORVAN", 0, 90, 640, 110, style(96));
    draw_text_in_box(image, "BETA", 0, 196, 640, 40, style(28, kGold));
    return image;
}

Image end_layout() {
    Image image = sea_layout(0xFF200000u, 0xFF502010u);
    draw_text_in_box(image, "KORVAN", 0, 120, 640, 100, style(80));
    draw_text_in_box(image, "THANK YOU FOR PLAYING", 0, 230, 640, 40, style(28, kGold));
    return image;
}

// The scores table: its title, the columns' headings above the rows the screen writes, a band
// and a photo frame per row, and the three buttons along the bottom edge.
Image scores_layout(bool single) {
    Image image = blank_image(kLayoutWidth, kLayoutHeight, 0xFF000000u);
    fill_gradient_rect(image, 0, 0, 640, 480, 0xFF1A1808u, 0xFF3A3010u);
    draw_text_in_box(image, "HIGH SCORES", 0, 4, 640, 38, style(32, kGold));
    draw_text_in_box(image, single ? "ONE PLAYER" : "TWO PLAYERS", 0, 40, 640, 20, style(16));
    // Columns in the text units of the screen: u from -1 to 1 over the width.
    auto x_of = [](f32 u) { return (u + 1.0f) * 320.0f; };
    const TextStyle heading = style(12, kGold);
    draw_text_fitted(image, "#", static_cast<i32>(x_of(-0.975f)), 64, 22, 16, heading, TextAlign::Right);
    draw_text_fitted(image, single ? "PILOT" : "PILOT / CO-PILOT", static_cast<i32>(x_of(-0.7433f)), 64, 240, 16, heading,
                     TextAlign::Left);
    if (!single)
        draw_text_fitted(image, "POINTS", static_cast<i32>(x_of(0.181f)), 64, static_cast<i32>(x_of(0.5267f) - x_of(0.181f)),
                         16, heading, TextAlign::Right);
    draw_text_fitted(image, single ? "SCORE" : "TOTAL", static_cast<i32>(x_of(0.593f)), 64,
                     static_cast<i32>(x_of(0.9387f) - x_of(0.593f)), 16, heading, TextAlign::Right);
    for (int row = 0; row < 10; ++row) {
        // The screen's rows start at v = row x 0.14407 - 0.61541; its photos are 0.26 units
        // square at world x -2.16829.
        const f32 top = (static_cast<f32>(row) * 0.14407f - 0.61541f + 1.0f) * 240.0f - 6.0f;
        if (row % 2 == 0) fill_rect(image, 4, top, 636, top + 34.5f, 0x30FFFFFFu);
        draw_panel(image, 35, top - 1, 72, top + 33, 0xFF000000u, 0xFF807040u, 1.5f, 3);
    }
    const char* buttons[3] = {"SEND SCORE ONLINE", single ? "SHOW TWO PLAYERS" : "SHOW ONE PLAYER", "BACK"};
    const f32 edges[3][2] = {{14, 220}, {232, 434}, {446, 638}};
    for (int i = 0; i < 3; ++i) {
        draw_panel(image, edges[i][0], 444, edges[i][1], 478, 0xFF3A3010u, kGold, 2, 6);
        draw_text_fitted(image, buttons[i], static_cast<i32>(edges[i][0]) + 6, 448,
                         static_cast<i32>(edges[i][1] - edges[i][0]) - 12, 26, style(16));
    }
    return image;
}

// The photo of a row without a pilot.
Image nobody_picture() {
    Image image = blank_image(64, 64, 0xFF202020u);
    fill_ellipse(image, 32, 26, 12, 14, 0xFF505050u);
    fill_ellipse(image, 32, 62, 24, 18, 0xFF505050u);
    draw_text_in_box(image, "?", 0, 12, 64, 30, style(22, 0xFF202020u));
    return image;
}

Image credits_layout() {
    Image image = blank_image(kLayoutWidth, kLayoutHeight, 0xFF000000u);
    fill_gradient_rect(image, 0, 0, 640, 480, 0xFF100818u, 0xFF2A1440u);
    draw_panel(image, 40, 24, 600, 456, 0xC0100818u, 0xFFE0C0FFu, 3, 14);
    draw_text_in_box(image, "CREDITS", 40, 36, 560, 44, style(36, kGold));
    struct Line {
        const char* text;
        u32 size;
        u32 colour;
    } lines[] = {
        {"KORVAN DEMO DATA", 20, kGold},
        {"Every picture, model, sound and tune of this set", 15, kInk},
        {"is made in code by the Korvan demo data recipe.", 15, kInk},
        {"", 8, kInk},
        {"FONTS", 20, kGold},
        {"DejaVu Sans and DejaVu Sans Mono", 15, kInk},
        {"from the DejaVu fonts", 15, kInk},
        {"", 8, kInk},
        {"MADE WITH", 20, kGold},
        {"SDL2, OpenGL (Mesa), OpenAL Soft, FreeType,", 15, kInk},
        {"libvorbis, libogg, libjpeg, libpng and zlib", 15, kInk},
    };
    f32 y = 96;
    for (const Line& line : lines) {
        draw_text_fitted(image, line.text, 60, static_cast<i32>(y), 520, static_cast<i32>(line.size) + 8,
                         style(line.size, line.colour, line.colour == kInk ? TextFace::Sans : TextFace::SansBold));
        y += static_cast<f32>(line.size) + 9.0f;
    }
    draw_text_in_box(image, "CLICK OR PRESS ESC TO RETURN", 40, 412, 560, 26, style(14, 0xFFC0B0E0u, TextFace::Sans));
    return image;
}

}  // namespace

void write_other_menu_folders(DemoWriter& w, const std::vector<u8>& music) {
    const Image start = full_screen_texture(start_layout()), end = full_screen_texture(end_layout());
    menu_screen(w, "Inicio", 0xFF000000u, 0xFF203060u, 3, music, &start);
    menu_screen(w, "Fim", 0xFF200000u, 0xFF000000u, 5, music, &end);
    menu_screen(w, "Pontos", 0xFF202010u, 0xFF605020u, 7, music);
    w.texture(kMenus + "/Pontos", "Singleplayer", full_screen_texture(scores_layout(true)));
    w.texture(kMenus + "/Pontos", "Multiplayer", full_screen_texture(scores_layout(false)));
    w.texture(kMenus + "/Pontos", "nobody", nobody_picture());
    menu_screen(w, "Creditos", 0xFF100818u, 0xFF402060u, 9, music);
    w.texture(kMenus + "/Creditos", "tela_credito", full_screen_texture(credits_layout()));
}

void add_other_menu_names(std::vector<NamedResource>& names) {
    names.insert(names.end(), {
        {"Menus/Inicio", "texturas", "fundo", 0},
        {"Menus/Fim", "texturas", "fundo", 0},
        {"Menus/Pontos", "texturas", "Singleplayer", 0},
        {"Menus/Pontos", "texturas", "Multiplayer", 0},
        {"Menus/Pontos", "texturas", "nobody", 0},
        {"Menus/Pontos", "Objetos", "mouse", 0},
        {"Menus/Creditos", "texturas", "tela_credito", 0},
        {"Menus/Creditos", "Objetos", "mouse", 0},
    });
}

}  // namespace demo
