// The demo data set, folder by folder: the six menu screens, the shared level resources of
// Geral, the one level "Fase1", the fonts and the pilots' photos.
#include "demo/demo_data.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include "content/image_writers.h"
#include "content/level_file_writer.h"
#include "content/scene_writers.h"
#include "demo/demo_art.h"
#include "demo/demo_level.h"
#include <algorithm>
#include <cstring>
#include "plugin_api/scene_records.h"

namespace demo {

namespace fs = std::filesystem;

bool DemoWriter::file(const std::string& relative, const std::vector<u8>& bytes) {
    if (!ok) return false;
    const fs::path path = root / relative;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out || bytes.empty()) {
        ok = false;
        failure = "Impossivel escrever " + path.string();
        return false;
    }
    written.push_back(relative);
    return true;
}

bool DemoWriter::copy(const std::string& relative, const std::string& source) {
    std::ifstream in(source, std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        ok = false;
        failure = "Impossivel ler " + source;
        return false;
    }
    return file(relative, bytes);
}

void DemoWriter::texture(const std::string& folder, const std::string& name, const content::Image& image) {
    file(folder + "/texturas/" + name + ".tga", content::write_tga(image));
}

void DemoWriter::material(const std::string& folder, const std::string& name, const std::vector<std::string>& textures,
                          u32 blend, u32 diffuse) {
    content::MaterialRecipe recipe;
    // Shading model 3 (a lit base texture): the base texture is the material's stage 1; stage 0
    // would hold a normal map. The default flags (model 1) draw the part colour alone, flat.
    recipe.render_flags = (3u << 3) | 1u;
    recipe.blend_mode = blend;
    // Opaque lighting colours: the alpha of the diffuse colour is the part's opacity.
    recipe.diffuse = diffuse | 0xFF000000u;
    recipe.ambient |= 0xFF000000u;
    recipe.stages[1] = content::textured_stage(textures, 8.0f);
    // The stage colours are Direct3D words with alpha on top; stage 1's is the part colour, a
    // tint whose alpha fades a blended part, so an alpha of 0 would leave the part unseen.
    for (content::MaterialStageRecipe& stage : recipe.stages) stage.colour = 0xFFFFFFFFu;
    file(folder + "/materiais/" + name + ".MQZ", content::write_material_file(recipe));
}

void DemoWriter::textured(const std::string& folder, const std::string& name, const content::Image& image, u32 blend) {
    texture(folder, name, image);
    material(folder, "m_" + name, {name}, blend);
}

void DemoWriter::object(const std::string& path, const std::vector<PartShape>& parts, bool box) {
    // A part's world is its object's local matrix followed by its own, so a part scale would
    // scale the object's position too (and move a menu button off its place). Each part gets its
    // own stretch of the mesh, already sized, and keeps the unit scale.
    content::ObjectRecipe recipe;
    recipe.mesh_a.vertex_format = 0;
    const u32 stride = content::vertex_format_stride(0);
    for (size_t i = 0; i < parts.size(); ++i) {
        const PartShape& shape = parts[i];
        content::MeshRecipe piece = box ? content::make_box_mesh(0) : content::make_quad_mesh(0);
        for (u32 v = 0; v < piece.vertex_count; ++v)
            for (int k = 0; k < 3; ++k) {
                f32 value;
                std::memcpy(&value, &piece.vertices[v * stride + 4 * k], sizeof value);
                value *= shape.scale[k];
                std::memcpy(&piece.vertices[v * stride + 4 * k], &value, sizeof value);
            }
        content::PartRecipe part = content::whole_mesh_part("p" + std::to_string(i), piece);
        part.range_a[0] = recipe.mesh_a.vertex_count;
        part.range_a[2] = static_cast<u32>(recipe.mesh_a.indices.size() / 3);
        recipe.mesh_a.vertex_count += piece.vertex_count;
        recipe.mesh_a.indices.insert(recipe.mesh_a.indices.end(), piece.indices.begin(), piece.indices.end());
        recipe.mesh_a.vertices.insert(recipe.mesh_a.vertices.end(), piece.vertices.begin(), piece.vertices.end());
        part.material = shape.material;
        part.particle_system = shape.particle_system;
        part.hit_points = shape.hit_points;
        part.points = shape.points;
        part.collidable = shape.collidable;
        part.indestructible = shape.indestructible;
        part.extra_value = shape.extra_value;
        part.half_size_x = 0.5f * shape.scale[0];
        part.half_size_z = 0.5f * shape.scale[2];
        for (int k = 0; k < 3; ++k) part.position[k] = shape.position[k];
        recipe.parts.push_back(part);
    }
    file(path, content::write_object_file(recipe));
}

void DemoWriter::sound(const std::string& folder, const std::string& name, const std::vector<i16>& samples) {
    file(folder + "/sons/" + name + ".WAV", wav_bytes(samples));
}

namespace {

const std::string kMenus = "Menus";

// The common pieces of every menu screen: its loading picture, its background, its music and
// the pointer.
void menu_screen(DemoWriter& w, const std::string& screen, u32 top, u32 bottom, u32 seed,
                 const std::vector<u8>& music) {
    const std::string folder = kMenus + "/" + screen;
    w.file(folder + "/loading.tga", content::write_tga(gradient_image(128, 128, 0xFF000000u, top, seed)));
    w.texture(folder, "fundo", gradient_image(256, 256, top, bottom, seed));
    if (screen != "Inicio" && screen != "Fim") {
        w.file(folder + "/musicas/menu.ogg", music);
        w.sound(folder, "menu", hum(2.0f, 55.0f, 0.08f));
        w.textured(folder, "mouse", spot_image(32, 0xFFFFE080u), 1);
        w.object(folder + "/Objetos/mouse.QZO", {PartShape{"m_mouse"}}, true);
    }
}

// A frame of `count` quad parts side by side, all of one material.
std::vector<PartShape> row_of_parts(u32 count, const std::string& material, f32 width = 0.3f) {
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

void principal(DemoWriter& w, const std::vector<u8>& music) {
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

void cockpit(DemoWriter& w, const std::vector<u8>& music) {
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

void fonts_and_photos(DemoWriter& w) {
    w.copy("Fontes/korvnmms.qzt", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    w.copy("Fontes/korvncpt.qzt", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    w.file("Pilotos/Fotos/Ana.tga", content::write_tga(face_image(64, 0xFFE0B090u, 0xFF305080u, 0xFF3A2418u)));
    w.file("Pilotos/Fotos/Bruno.tga", content::write_tga(face_image(64, 0xFFB07850u, 0xFF803030u, 0xFF101010u)));
    w.file("Pilotos/Fotos/Carla.bmp", content::write_bmp(face_image(64, 0xFFF0C8A8u, 0xFF308040u, 0xFFC08020u)));
}

// The behaviour libraries come from the build; in the game folder itself they are already in
// place. A folder without them still checks, but the game screen refuses to load.
void copy_plugins(DemoWriter& w, std::ostream& out) {
#if defined(KORVAN_DEMO_FC_PLUGIN) && defined(KORVAN_DEMO_GERAL_PLUGIN)
    const std::pair<const char*, const char*> plugins[] = {{KORVAN_DEMO_FC_PLUGIN, "fases/Fase1/fc.dll"},
                                                           {KORVAN_DEMO_GERAL_PLUGIN, "fases/geral/geral.dll"}};
    for (const auto& [source, target] : plugins) {
        std::error_code error;
        const fs::path destination = w.root / target;
        if (fs::exists(destination, error) && fs::equivalent(source, destination, error)) continue;
        if (!fs::exists(source, error)) {
            out << "demo: " << source << " is not built; " << target << " left out\n";
            continue;
        }
        w.copy(target, source);
    }
#else
    (void)w;
    (void)out;
#endif
}

}  // namespace

std::vector<PartShape> ship_parts(const std::string& material) {
    // Hull, wings and the engine's glow (the part the takeoff and death fade).
    std::vector<PartShape> parts(3, PartShape{material});
    parts[0].scale[0] = 0.5f, parts[0].scale[1] = 0.3f, parts[0].scale[2] = 1.6f;
    parts[1].scale[0] = 1.8f, parts[1].scale[1] = 0.08f, parts[1].scale[2] = 0.6f;
    parts[1].position[2] = -0.3f;
    parts[2].scale[0] = 0.3f, parts[2].scale[1] = 0.2f, parts[2].scale[2] = 0.2f;
    parts[2].position[2] = -0.85f;
    parts[2].collidable = 0;
    return parts;
}

bool write_demo_data(const std::string& folder, std::ostream& out, std::ostream& errors) {
    DemoWriter w;
    w.root = folder;
    const std::vector<u8> menu_music = tune_ogg(8.0f, 0, 112.0f);

    menu_screen(w, "Inicio", 0xFF000000u, 0xFF203060u, 3, menu_music);
    menu_screen(w, "Fim", 0xFF200000u, 0xFF000000u, 5, menu_music);
    principal(w, menu_music);
    cockpit(w, menu_music);
    menu_screen(w, "Pontos", 0xFF202010u, 0xFF605020u, 7, menu_music);
    menu_screen(w, "Creditos", 0xFF100818u, 0xFF402060u, 9, menu_music);
    w.texture(kMenus + "/Creditos", "tela_credito", frame_image(256, 256, 0xC0100818u, 0xFFE0C0FFu));
    fonts_and_photos(w);
    write_shared_level_folder(w);
    write_level_folder(w);
    copy_plugins(w, out);

    if (!w.ok) {
        errors << w.failure << "\n";
        return false;
    }
    out << "demo: " << w.written.size() << " files in " << folder << "\n";
    return true;
}

std::vector<std::string> demo_file_list(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

const std::vector<NamedResource>& demo_named_resources() {
    static const std::vector<NamedResource> names = {
        {"Menus/Inicio", "texturas", "fundo", 0},
        {"Menus/Fim", "texturas", "fundo", 0},
        {"Menus/Principal", "texturas", "fundo", 0},
        {"Menus/Principal", "Objetos", "mouse", 0},
        {"Menus/Principal", "Objetos", "frame_botao1", 4},
        {"Menus/Principal", "Objetos", "frame_botao6", 4},
        {"Menus/Principal", "Objetos", "frame_painel", 17},
        {"Menus/Principal", "Objetos", "frame_piloto", 2},
        {"Menus/Principal", "texturas", "pil_ok", 0},
        {"Menus/Cockpit", "Objetos", "vidro_cockpit", 1},
        {"Menus/Cockpit", "Objetos", "cp_paineltop", 4},
        {"Menus/Cockpit", "Objetos", "nave_principal", 1},
        {"Menus/Cockpit", "texturas", "cp_recursos", 0},
        {"Menus/Cockpit", "texturas", "cp_armaply", 0},
        {"Menus/Pontos", "Objetos", "mouse", 0},
        {"Menus/Creditos", "texturas", "tela_credito", 0},
        {"Menus/Creditos", "Objetos", "mouse", 0},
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
        {"fases/Fase1", "texturas", "pause", 0},
        {"fases/Fase1", "texturas", "mar_fundo", 0},
        {"fases/Fase1", "texturas", "mar_reflexo", 0},
        {"fases/Fase1", "texturas", "Mar0", 0},
        {"fases/Fase1", "texturas", "Mar63", 0},
    };
    return names;
}

}  // namespace demo
