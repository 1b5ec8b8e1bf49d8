// The cockpit's folder "Menus\Cockpit": the glass, the top panel, the ship on show, the pages'
// sprites and sheets, and their sounds.
#include "demo/demo_art.h"
#include "demo/demo_menus.h"

#include "content/image_writers.h"

namespace demo {

void write_cockpit_folder(DemoWriter& w, const std::vector<u8>& music) {
    const std::string f = kMenus + "/Cockpit";
    menu_screen(w, "Cockpit", 0xFF101810u, 0xFF305030u, 17, music);
    w.textured(f, "vidro", spot_image(128, 0x4080FFC0u), 2);
    w.object(f + "/Objetos/vidro_cockpit.QZO", {PartShape{"m_vidro"}, PartShape{"m_vidro"}}, true);
    w.textured(f, "paineltop", frame_image(256, 64, 0xE0182818u, 0xFF80FF80u), 1);
    w.object(f + "/Objetos/cp_paineltop.QZO", row_of_parts(4, "m_paineltop", 0.45f), true);
    w.textured(f, "casco", hull_image(64, 0xFFA3A3A3u));
    w.object(f + "/Objetos/nave_principal.QZO", ship_parts("m_casco"), true);
    struct Sprite {
        const char* name;
        u32 width, height;
        u32 colour;
    } sprites[] = {
        {"cp_fotopiloto", 64, 64, 0xFF406040u},     {"cp_nomepiloto", 128, 32, 0xFF304830u},
        {"cp_botaotabtriplo0", 128, 32, 0xFF2E7D32u}, {"cp_botaotabtriplo1", 128, 32, 0xFF1565C0u},
        {"cp_botaotabtriplo2", 128, 32, 0xFFF9A825u}, {"cp_recursos", 128, 64, 0xFF3E2723u},
        {"cp_janelacontrole", 256, 128, 0xC0102010u}, {"cp_janelamouse", 128, 128, 0xC0102010u},
        {"cp_janelajoy", 128, 128, 0xC0102010u},      {"cp_janelanaves", 256, 128, 0xC0101820u},
        {"cp_botaonext", 32, 32, 0xFF2E7D32u},        {"cp_botaoprev", 32, 32, 0xFF2E7D32u},
        {"cp_naveselect", 64, 64, 0x8080FF80u},       {"cp_botaohabilitar", 64, 32, 0xFFF9A825u},
        {"cp_janelaarmas", 256, 128, 0xC0201010u},    {"cp_armaselect", 64, 64, 0x80FF8080u},
        {"cp_nave_armas", 128, 64, 0xFF606060u},      {"cp_armaply", 64, 64, 0x808080FFu},
    };
    for (const Sprite& s : sprites) w.texture(f, s.name, frame_image(s.width, s.height, s.colour, 0xFFC0FFC0u));
    w.texture(f, "cp_mouse01", spot_image(32, 0xFFFFFF80u));
    w.texture(f, "cp_naves", blocks_image(256, 64, 4, 0xFF90A4AEu));
    w.texture(f, "cp_armas", blocks_image(256, 64, 4, 0xFFFF7043u));
    w.texture(f, "cp_barra", blocks_image(128, 16, 8, 0xFF66BB6Au));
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
    names.insert(names.end(), {
        {"Menus/Cockpit", "Objetos", "vidro_cockpit", 1},
        {"Menus/Cockpit", "Objetos", "cp_paineltop", 4},
        {"Menus/Cockpit", "Objetos", "nave_principal", 1},
        {"Menus/Cockpit", "texturas", "cp_recursos", 0},
        {"Menus/Cockpit", "texturas", "cp_armaply", 0},
    });
}

}  // namespace demo
