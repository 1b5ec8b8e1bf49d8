// The start, end, scores and credits screens' folders, and the pieces every menu screen shares.
#include <algorithm>
#include <cmath>

#include "content/image_writers.h"
#include "demo/demo_art.h"
#include "demo/demo_menus.h"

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
                 const std::vector<u8>& music) {
    const std::string folder = kMenus + "/" + screen;
    w.file(folder + "/loading.tga", content::write_tga(loading_image(0xFF000000u, top, 0xFF40C8FFu, seed)));
    w.texture(folder, "fundo", gradient_image(256, 256, top, bottom, seed));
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

void write_other_menu_folders(DemoWriter& w, const std::vector<u8>& music) {
    menu_screen(w, "Inicio", 0xFF000000u, 0xFF203060u, 3, music);
    menu_screen(w, "Fim", 0xFF200000u, 0xFF000000u, 5, music);
    menu_screen(w, "Pontos", 0xFF202010u, 0xFF605020u, 7, music);
    menu_screen(w, "Creditos", 0xFF100818u, 0xFF402060u, 9, music);
    w.texture(kMenus + "/Creditos", "tela_credito", frame_image(256, 256, 0xC0100818u, 0xFFE0C0FFu));
}

void add_other_menu_names(std::vector<NamedResource>& names) {
    names.insert(names.end(), {
        {"Menus/Inicio", "texturas", "fundo", 0},
        {"Menus/Fim", "texturas", "fundo", 0},
        {"Menus/Pontos", "Objetos", "mouse", 0},
        {"Menus/Creditos", "texturas", "tela_credito", 0},
        {"Menus/Creditos", "Objetos", "mouse", 0},
    });
}

}  // namespace demo
