// The shared level folder "fases\geral": what Geral's behaviours and the game screen bind by name
// (the ships, the HUD and photo panels, the guns' shots and their explosions, their sounds).
#include <string>

#include "content/scene_writers.h"
#include "demo/demo_art.h"
#include "demo/demo_level.h"
#include "demo/demo_menus.h"
#include "plugin_api/scene_records.h"

namespace demo {

namespace {

const std::string kShared = "fases/geral";

// An effect or shot of one part that nothing collides with.
PartShape glow(const std::string& material) {
    PartShape p{material};
    p.collidable = 0;
    return p;
}

}  // namespace

void write_shared_level_folder(DemoWriter& w) {
    const std::string& f = kShared;
    w.texture(f, "particula", spot_image(32, 0xFFFFFFFFu));
    w.texture(f, "nobody", face_image(64, 0xFF909090u, 0xFF404040u, 0xFF202020u));
    w.textured(f, "casco_piloto", hull_image(64, 0xFFA3A3A3u));
    w.textured(f, "casco_copiloto", hull_image(64, 0xFF5E8DCDu));
    w.textured(f, "luz_motor", spot_image(32, 0xFF40C0FFu), 2);
    w.textured(f, "tiro_laser", spot_image(32, 0xFF60FF60u), 2);
    w.textured(f, "tiro_plasma", spot_image(32, 0xFF40A0FFu), 2);
    w.textured(f, "tiro_missil", spot_image(32, 0xFFFFB040u), 2);
    w.textured(f, "tiro_raio", spot_image(32, 0xFFFF60FFu), 2);
    w.textured(f, "explosao", spot_image(64, 0xFFFF6010u), 2);
    w.textured(f, "painel_hud", frame_image(128, 32, 0xA0101820u, 0xFF80C0FFu), 1);
    w.textured(f, "moldura_foto", frame_image(64, 64, 0x00000000u, 0xFF80C0FFu), 1);
    // The photo panel's part 1 shows the pilots' photos: the game puts them into stage 1.
    w.material(f, "foto", {"nobody"}, 1);

    content::ParticleRecipe hud;
    hud.second = content::minimal_particle_record(PARTICLE_HUD_PANEL);
    w.file(f + "/particulas/hud.QZP", content::write_particle_file(hud));

    std::vector<PartShape> pilot = ship_parts("m_casco_piloto");
    pilot[2].material = "m_luz_motor";
    std::vector<PartShape> copilot = ship_parts("m_casco_copiloto");
    copilot[2].material = "m_luz_motor";
    w.object(f + "/Objetos/nave_principal.QZO", pilot, true);
    w.object(f + "/Objetos/nave_copiloto.QZO", copilot, true);
    // The ghosts of a boosting ship.
    w.object(f + "/Objetos/nave_principal_fe.QZO", {glow("m_luz_motor")}, true);
    w.object(f + "/Objetos/nave_copiloto_fe.QZO", {glow("m_luz_motor")}, true);

    PartShape hud_part = glow("m_painel_hud");
    hud_part.particle_system = "hud";
    w.object(f + "/Objetos/painel.QZO", {hud_part});
    w.object(f + "/Objetos/geral_foto.QZO", {glow("m_moldura_foto"), glow("foto"), glow("m_moldura_foto")});

    // The guns' shots and their explosions.
    struct Effect {
        const char* name;
        const char* material;
    } effects[] = {
        {"geral_tiro1", "m_tiro_laser"},          {"geral_tiro2", "m_tiro_plasma"},
        {"geral_tiro3", "m_tiro_missil"},         {"geral_tiro4", "m_tiro_raio"},
        {"geral_tiro11", "m_tiro_missil"},        {"geral_tiro11_luz", "m_luz_motor"},
        {"geral_tiro1_explod", "m_explosao"},     {"geral_tiro2_explod", "m_explosao"},
        {"geral_tiro3_explod", "m_explosao"},     {"geral_tiro11_explod", "m_explosao"},
        {"nave_principal_explod", "m_explosao"},  {"explosao_fogo01", "m_explosao"},
        {"explosao_geral", "m_explosao"},         {"geral_area_impacto", "m_explosao"},
    };
    // Geral drives several parts of some shots: the missile's trail, head and flare, the extreme
    // beam's beam, glow and hit area, the drone's body and trail.
    auto parts_of = [](const std::string& name) -> u32 {
        return name == "geral_tiro3" || name == "geral_tiro4" ? 3 : name == "geral_tiro11" ? 2 : 1;
    };
    for (const Effect& e : effects) {
        std::vector<PartShape> parts(parts_of(e.name), glow(e.material));
        const bool shot = std::string(e.name).find("geral_tiro") == 0 && std::string(e.name).find('_', 6) == std::string::npos;
        for (size_t k = 0; k < parts.size(); ++k) {
            parts[k].collidable = shot ? 1 : 0;
            parts[k].scale[0] = parts[k].scale[2] = 1.0f - 0.25f * static_cast<f32>(k);
        }
        w.object(f + "/Objetos/" + e.name + ".QZO", parts);
    }

    struct Sound {
        const char* name;
        std::vector<i16> samples;
    };
    const Sound sounds[] = {
        {"geral_recusa", chirp(0.15f, 220.0f, 180.0f, 0.4f)},
        {"geral_tiro1", chirp(0.12f, 1600.0f, 500.0f, 0.3f)},
        {"geral_tiro1_explod", burst(0.2f, 0.5f, 0.4f, 1)},
        {"geral_tiro2", chirp(0.25f, 300.0f, 900.0f, 0.35f)},
        {"geral_tiro2_loop", hum(0.5f, 180.0f, 0.2f)},
        {"geral_tiro2_sair", chirp(0.3f, 900.0f, 200.0f, 0.4f)},
        {"geral_tiro2_explod", burst(0.5f, 0.3f, 0.5f, 2)},
        {"geral_tiro3", burst(0.4f, 0.6f, 0.3f, 3)},
        {"geral_tiro3_explod", burst(0.6f, 0.2f, 0.6f, 4)},
        {"geral_tiro4", chirp(0.6f, 120.0f, 1200.0f, 0.4f)},
        {"geral_tiro11", chirp(0.3f, 700.0f, 400.0f, 0.3f)},
        {"geral_tiro11_explod", burst(0.4f, 0.4f, 0.4f, 5)},
        {"geral_tiro11_loop", hum(0.5f, 300.0f, 0.15f)},
        {"nave_principal_explod", burst(1.2f, 0.1f, 0.7f, 6)},
        {"nave_principal_decolagem", chirp(1.5f, 80.0f, 400.0f, 0.4f)},
        {"explosao_fogo01", burst(0.8f, 0.15f, 0.6f, 7)},
        {"explosao_fogo02", burst(0.8f, 0.12f, 0.6f, 8)},
        {"explosao_fogo03", burst(0.9f, 0.18f, 0.6f, 9)},
        {"explosao_fogo04", burst(1.0f, 0.1f, 0.6f, 10)},
        {"fastescape01", burst(0.4f, 0.8f, 0.3f, 11)},
        {"fastescape02", burst(0.4f, 0.7f, 0.3f, 12)},
    };
    for (const Sound& s : sounds) w.sound(f, s.name, s.samples);
}

void add_shared_level_names(std::vector<NamedResource>& names) {
    names.insert(names.end(), {
        {"fases/geral", "Objetos", "nave_principal", 3},
        {"fases/geral", "Objetos", "nave_copiloto", 3},
        {"fases/geral", "Objetos", "painel", 1},
        {"fases/geral", "Objetos", "geral_foto", 3},
        {"fases/geral", "Objetos", "geral_tiro1", 1},
        {"fases/geral", "Objetos", "geral_tiro2", 1},
        {"fases/geral", "Objetos", "geral_tiro3", 3},
        {"fases/geral", "Objetos", "geral_tiro4", 3},
        {"fases/geral", "Objetos", "geral_tiro11", 2},
        {"fases/geral", "Objetos", "geral_tiro1_explod", 1},
        {"fases/geral", "Objetos", "nave_principal_explod", 1},
        {"fases/geral", "sons", "geral_recusa", 0},
    });
}

}  // namespace demo
