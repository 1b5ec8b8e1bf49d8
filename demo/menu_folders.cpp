// The start, end, scores and credits screens' folders, and the pieces every menu screen shares.
#include "demo/demo_art.h"
#include "demo/demo_menus.h"

#include "content/image_writers.h"

namespace demo {

// See demo_menus.h.
void menu_screen(DemoWriter& w, const std::string& screen, u32 top, u32 bottom, u32 seed,
                 const std::vector<u8>& music) {
    const std::string folder = kMenus + "/" + screen;
    w.file(folder + "/loading.tga", content::write_tga(loading_image(0xFF000000u, top, 0xFF40C8FFu, seed)));
    w.texture(folder, "fundo", gradient_image(256, 256, top, bottom, seed));
    if (screen != "Inicio" && screen != "Fim") {
        w.file(folder + "/musicas/menu.ogg", music);
        w.sound(folder, "menu", hum(2.0f, 55.0f, 0.08f));
        w.textured(folder, "mouse", spot_image(32, 0xFFFFE080u), 1);
        w.object(folder + "/Objetos/mouse.QZO", {PartShape{"m_mouse"}}, true);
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
