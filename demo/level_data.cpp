// The level folder "fases\Fase1": its ground object, its level file, its own objects for the
// behaviours of "fc.dll", the sea, the pause picture and the music.
#include <algorithm>
#include <cmath>
#include <string>

#include "content/level_file_writer.h"
#include "content/scene_writers.h"
#include "demo/demo_art.h"
#include "demo/demo_level.h"
#include "demo/demo_menus.h"
#include "plugin_api/scene_records.h"

namespace demo {

namespace {

const std::string kLevel = "fases/Fase1";

PartShape sized(const std::string& material, f32 sx, f32 sy, f32 sz) {
    PartShape p{material};
    p.scale[0] = sx, p.scale[1] = sy, p.scale[2] = sz;
    return p;
}

}  // namespace

void write_level_folder(DemoWriter& w) {
    const std::string& f = kLevel;
    w.file(f + "/loading.tga", content::write_tga(loading_image(0xFF000000u, 0xFF0A3050u, 0xFF40C8FFu, 13)));
    w.texture(f, "pause", frame_image(128, 64, 0xC0000000u, 0xFFFFFFFFu));
    w.texture(f, "mar_fundo", water_image(128, 0.0f));
    w.texture(f, "mar_reflexo", gradient_image(64, 64, 0xFFB0D8F0u, 0xFF6090C0u, 29));
    for (int i = 0; i < 64; ++i) w.texture(f, "Mar" + std::to_string(i), sea_frame_image(64, static_cast<f32>(i) / 64.0f));

    w.textured(f, "ilha", ground_image(128, 3));
    w.textured(f, "rocha", hull_image(64, 0xFF7A6A5Au));
    w.textured(f, "torre", hull_image(64, 0xFF8D6E63u));
    w.textured(f, "caca", hull_image(64, 0xFFC62828u));
    w.textured(f, "chefe", hull_image(128, 0xFF4A148Cu));
    w.textured(f, "tiro_inimigo", spot_image(32, 0xFFFF4040u), 2);

    // The ground: islands along the way. Each part's extra value is its half length, by which
    // the level hides the parts far from the ship.
    std::vector<PartShape> islands;
    for (int i = 0; i < 12; ++i) {
        PartShape p{"m_ilha"};
        p.scale[0] = 1.2f + 0.4f * static_cast<f32>(i % 3);
        p.scale[2] = 1.6f;
        p.position[0] = (i % 2 ? 1.0f : -1.0f) * (0.6f + 0.2f * static_cast<f32>(i % 4));
        p.position[2] = 4.0f * static_cast<f32>(i);
        p.collidable = 0;
        p.extra_value = 0.8f;
        islands.push_back(p);
    }
    w.object(f + "/fase.qzo", islands);

    w.object(f + "/Objetos/fc_rocha.QZO", {sized("m_rocha", 1.0f, 0.6f, 1.0f)}, true);
    std::vector<PartShape> tower = {sized("m_torre", 1.0f, 0.4f, 1.0f), sized("m_torre", 0.4f, 1.2f, 0.4f)};
    tower[1].position[1] = 0.6f;
    tower[0].points = 50.0f, tower[1].points = 150.0f;
    w.object(f + "/Objetos/fc_torre.QZO", tower, true);
    std::vector<PartShape> fighter = {sized("m_caca", 0.4f, 0.3f, 1.2f), sized("m_caca", 1.4f, 0.1f, 0.4f)};
    fighter[0].hit_points = 60.0f, fighter[1].hit_points = 40.0f;
    w.object(f + "/Objetos/fc_caca.QZO", fighter, true);
    std::vector<PartShape> boss = {sized("m_chefe", 1.2f, 0.5f, 1.0f), sized("m_chefe", 2.6f, 0.2f, 0.6f),
                                   sized("m_chefe", 0.5f, 0.5f, 0.5f), sized("m_chefe", 0.5f, 0.5f, 0.5f)};
    boss[2].position[0] = -1.0f, boss[3].position[0] = 1.0f;
    for (PartShape& p : boss) p.hit_points = 800.0f, p.points = 1000.0f;
    w.object(f + "/Objetos/fc_chefe.QZO", boss, true);
    PartShape enemy_shot = sized("m_tiro_inimigo", 1.0f, 1.0f, 1.0f);
    enemy_shot.hit_points = 1.0f;
    enemy_shot.points = 0.0f;
    w.object(f + "/Objetos/fc_tiro.QZO", {enemy_shot});

    w.sound(f, "fc_tiro", chirp(0.15f, 900.0f, 300.0f, 0.3f));
    w.sound(f, "fc_chefe_alerta", chirp(1.0f, 200.0f, 150.0f, 0.5f));
    w.file(f + "/musicas/fase1.ogg", tune_ogg(12.0f, -5, 132.0f));
    w.file(f + "/musicas/chefe.ogg", tune_ogg(8.0f, -2, 150.0f));

    // The level file. Objects and behaviours by index; ticks are tenths of a second.
    content::LevelFile level;
    level.object_names = {"fc_rocha", "fc_torre", "fc_caca", "fc_chefe"};
    level.behaviour_names = {"fc_cenario", "fc_alvo", "fc_inimigo", "fc_chefe"};
    level.markers = {{0, 40}, {550, 20}, {620, 0}};
    auto add = [&](i32 tick, i32 object, f32 x, f32 z, u32 pool, u32 param = 0) {
        content::LevelFileInstance instance{};
        instance.tick = tick;
        instance.object_index = object;
        instance.behaviour_index = object;
        instance.x = x;
        instance.z = z;
        instance.type = pool;
        instance.params[0] = param;
        level.instances.push_back(instance);
    };
    for (i32 t = 2; t < 600; t += 25) add(t, 0, (t / 25) % 2 ? 0.3f : -0.32f, 1.0f, 0);        // rocks
    for (i32 t = 40; t < 560; t += 60) add(t, 1, (t / 60) % 2 ? 0.15f : -0.18f, 1.0f, 1);     // towers
    for (i32 t = 30; t < 560; t += 45) {                                                      // waves
        const f32 side = (t / 45) % 2 ? 1.0f : -1.0f;
        for (u32 k = 0; k < 3; ++k) add(t + static_cast<i32>(k) * 4, 2, side * (0.08f + 0.12f * static_cast<f32>(k)), 1.6f, 2, k);
    }
    add(600, 3, 0.0f, 1.8f, 2);
    // The timeline spawns in file order, each on its exact tick.
    std::stable_sort(level.instances.begin(), level.instances.end(),
                     [](const auto& a, const auto& b) { return a.tick < b.tick; });
    level.suspend_ticks = {610};
    // A warm afternoon light from ahead and to the left, reddening toward the boss.
    level.colour_keys = {{0, 0x00F0F0FFu}, {550, 0x00C0D0FFu}, {620, 0x0090A0FFu}};
    // Yaw and pitch in degrees; a positive pitch points the light down (y falls as sin(pitch)),
    // onto the tops that the camera looks at.
    level.direction_keys = {{0, 30, 55}, {620, -20, 40}};
    level.ambient_brightness = 0.55f;
    level.lighting_flags[0] = 0;
    level.lighting_flags[1] = 0;  // the sea is the background
    level.lighting_flags[2] = 1;  // shadows, "Sombras" permitting
    level.lighting_flags[3] = 1;  // the sun casts them too
    level.water_flag = 1;
    level.music_tag = 4;
    level.music_fade_start = 55.0f;
    level.music_switch_delay = 3.0f;
    level.music_names[0] = "fase1";
    level.music_names[1] = "chefe";
    w.file(f + "/fase.qzf", content::write_level_file(level));
}

void add_level_names(std::vector<NamedResource>& names) {
    names.insert(names.end(), {
        {"fases/Fase1", "texturas", "pause", 0},
        {"fases/Fase1", "texturas", "mar_fundo", 0},
        {"fases/Fase1", "texturas", "mar_reflexo", 0},
        {"fases/Fase1", "texturas", "Mar0", 0},
        {"fases/Fase1", "texturas", "Mar63", 0},
    });
}

}  // namespace demo
