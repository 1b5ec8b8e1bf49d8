// The main menu's folder "Menus\Principal": the six buttons, the pilot panel and the options
// panel, their textures and their sounds.
#include "demo/demo_art.h"
#include "demo/demo_menus.h"

#include "content/image_writers.h"

namespace demo {

void write_main_menu_folder(DemoWriter& w, const std::vector<u8>& music) {
    const std::string f = kMenus + "/Principal";
    menu_screen(w, "Principal", 0xFF102040u, 0xFF4070A0u, 11, music);
    // The six buttons: face, label, glow and frame.
    const u32 colours[6] = {0xFF2E7D32u, 0xFF1565C0u, 0xFFF9A825u, 0xFF6A1B9Au, 0xFFC62828u, 0xFF00838Fu};
    for (u32 i = 0; i < 6; ++i) {
        const std::string n = "botao" + std::to_string(i + 1);
        w.textured(f, n, frame_image(128, 64, colours[i], 0xFFFFFFFFu), 1);
        std::vector<PartShape> parts(4, PartShape{"m_" + n});
        for (PartShape& p : parts) p.scale[1] = 0.02f;
        parts[0].scale[0] = 0.6f;
        parts[0].scale[2] = 0.25f;
        for (u32 k = 1; k < 4; ++k) {
            parts[k].scale[0] = 0.6f - 0.1f * static_cast<f32>(k);
            parts[k].scale[2] = 0.2f;
            parts[k].position[1] = 0.01f * static_cast<f32>(k);
        }
        w.object(f + "/Objetos/frame_" + n + ".QZO", parts, true);
    }
    // The options panel drives seventeen parts; the pilot panel two.
    w.textured(f, "painel", frame_image(256, 256, 0xC0102030u, 0xFF80C0FFu), 1);
    w.object(f + "/Objetos/frame_painel.QZO", row_of_parts(17, "m_painel", 0.12f), true);
    w.textured(f, "piloto", frame_image(256, 128, 0xC0201810u, 0xFFFFC080u), 1);
    w.object(f + "/Objetos/frame_piloto.QZO", row_of_parts(2, "m_piloto", 0.6f), true);
    w.texture(f, "pil_ok", frame_image(64, 32, 0xFF2E7D32u, 0xFFFFFFFFu));
    w.texture(f, "pil_novo", frame_image(64, 32, 0xFF1565C0u, 0xFFFFFFFFu));
    w.texture(f, "pil_apagar", frame_image(64, 32, 0xFFC62828u, 0xFFFFFFFFu));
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
        {"Menus/Principal", "Objetos", "frame_botao6", 4},
        {"Menus/Principal", "Objetos", "frame_painel", 17},
        {"Menus/Principal", "Objetos", "frame_piloto", 2},
        {"Menus/Principal", "texturas", "pil_ok", 0},
    });
}

}  // namespace demo
