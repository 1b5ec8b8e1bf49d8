// The level folder "fases\Fase1": its ground object, its level file and sequences, its own
// objects for the behaviours of "fc.dll", the sea, the pause picture, the sounds and the music.
//
// The level in time (ticks are tenths of a second of the level's clock):
//   0-20 s     the take-off from the launch bays; the ground stands still, then starts to roll
//   20-104 s   waves of fighters and ground targets from the two sequence lists
//   104-122 s  the last waves from the level file itself
//   128 s      a suspend point: the clock waits until every fighter and ground target is gone
//   128.5 s    the boss, with its bar; the music has changed to the boss's track
//   129 s      a second suspend point: the clock waits until the boss is destroyed or has left
//   129.5 s    the end marker, which ends the level three seconds later
// The boss leaves by itself after 45 s of fighting, so the level ends after about three minutes
// also when nobody plays it.
#include <algorithm>
#include <cmath>
#include <string>

#include "content/level_file_writer.h"
#include "content/package_writer.h"
#include "content/scene_writers.h"
#include "demo/demo_art.h"
#include "demo/demo_level.h"
#include "demo/demo_menus.h"
#include "plugin_api/scene_records.h"

namespace demo {

namespace {

const std::string kLevel = "fases/Fase1";

// A box part of the given size (world units: fc.dll draws its objects at scale 1) with a hit
// area that covers it in flat units.
PartShape box(const std::string& material, f32 sx, f32 sy, f32 sz, f32 flat_scale = 1.0f) {
    PartShape p{material};
    p.scale[0] = sx, p.scale[1] = sy, p.scale[2] = sz;
    p.hit_half[0] = 0.5f * sx * flat_scale;
    p.hit_half[1] = 0.5f * sz * flat_scale;
    return p;
}

PartShape air_box(const std::string& material, f32 sx, f32 sy, f32 sz) {
    return box(material, sx, sy, sz, kAirScale);
}

PartShape scenery(const std::string& material, f32 sx, f32 sy, f32 sz) {
    PartShape p = box(material, sx, sy, sz);
    p.collidable = 0;
    return p;
}

// The piece turned about y and moved, both baked into its mesh: the part stays at its object's
// centre (so its hit area does too) and turns with it about that centre.
PartShape turned(PartShape p, f32 turn, f32 x, f32 y, f32 z) {
    p.turn = turn;
    p.offset[0] = x, p.offset[1] = y, p.offset[2] = z;
    return p;
}

// What the level's instances and sequences name: each object with the behaviour of fc.dll that
// drives it.
struct Kind {
    const char* object;
    const char* behaviour;
};
constexpr Kind kRock{"fc_rocha", "fc_cenario"};
constexpr Kind kTurret{"fc_torre", "fc_alvo"};
constexpr Kind kFighter{"fc_caca", "fc_inimigo"};
constexpr Kind kBoss{"fc_chefe", "fc_chefe"};
constexpr Kind kEnd{"fc_fim", "fc_fim"};

// The fighters' flight patterns (param 0 of fc_inimigo); param 1 is the side (0 left, 1 right)
// and param 2 the delay of the first shot in tenths of a second.
enum Pattern : u32 { WEAVE = 0, DIVE = 1, CROSS = 2 };

struct Spawn {
    i32 tick;
    Kind kind;
    f32 x, z;  // file units: ground instances are placed at 2.4 times these
    u32 type;  // the pool
    u32 params[4];
};

Spawn rock(i32 tick, f32 x) { return {tick, kRock, x, 0.6f, 0, {}}; }
Spawn turret(i32 tick, f32 x) { return {tick, kTurret, x, 0.6f, 1, {12, 0, 0, 0}}; }
Spawn fighter(i32 tick, f32 x, f32 z, Pattern pattern, u32 side, u32 first_shot) {
    return {tick, kFighter, x, z, 2, {pattern, side, first_shot, 0}};
}

// The names of a set of spawns, each once, and the index of a name.
struct NameTable {
    std::vector<std::string> names;
    i32 index(const std::string& name) {
        auto at = std::find(names.begin(), names.end(), name);
        if (at != names.end()) return static_cast<i32>(at - names.begin());
        names.push_back(name);
        return static_cast<i32>(names.size() - 1);
    }
};

content::SequenceFile sequence(u32 seconds, const std::vector<Spawn>& spawns) {
    content::SequenceFile file;
    file.duration = seconds;
    NameTable objects, behaviours;
    for (const Spawn& s : spawns) {
        content::SequenceRecord r;
        r.tick_offset = s.tick;
        r.object_index = objects.index(s.kind.object);
        r.behaviour_index = behaviours.index(s.kind.behaviour);
        r.x = s.x, r.z = s.z, r.type = s.type;
        std::copy(std::begin(s.params), std::end(s.params), r.params);
        file.records.push_back(r);
    }
    file.object_names = objects.names;
    file.behaviour_names = behaviours.names;
    return file;
}

// ---- the waves ---------------------------------------------------------------------------------

// Five fighters weaving down in a column on each side in turn.
std::vector<Spawn> weave_wave() {
    std::vector<Spawn> s;
    for (u32 k = 0; k < 5; ++k) s.push_back(fighter(static_cast<i32>(k) * 9, -0.3f, 0.45f, WEAVE, 0, 3 + 2 * k));
    for (u32 k = 0; k < 5; ++k) s.push_back(fighter(60 + static_cast<i32>(k) * 9, 0.3f, 0.45f, WEAVE, 1, 3 + 2 * k));
    return s;
}

// Two arrows of three that dive and break away to their sides.
std::vector<Spawn> dive_wave() {
    std::vector<Spawn> s;
    const f32 left[3] = {-0.12f, -0.24f, -0.36f}, right[3] = {0.12f, 0.24f, 0.36f};
    for (u32 k = 0; k < 3; ++k) s.push_back(fighter(static_cast<i32>(k) * 3, left[k], 0.45f + 0.06f * k, DIVE, 0, 3));
    for (u32 k = 0; k < 3; ++k)
        s.push_back(fighter(70 + static_cast<i32>(k) * 3, right[k], 0.45f + 0.06f * k, DIVE, 1, 3));
    return s;
}

// Four fighters cross from the left high up, then four from the right lower down.
std::vector<Spawn> cross_wave() {
    std::vector<Spawn> s;
    for (u32 k = 0; k < 4; ++k) s.push_back(fighter(static_cast<i32>(k) * 7, -0.8f, 0.12f, CROSS, 0, 3 + 2 * k));
    for (u32 k = 0; k < 4; ++k) s.push_back(fighter(70 + static_cast<i32>(k) * 7, 0.8f, -0.05f, CROSS, 1, 3 + 2 * k));
    return s;
}

// Ground targets in a row across the way, with a rock or two.
std::vector<Spawn> turret_row() {
    return {turret(0, -0.3f), turret(6, 0.0f), turret(12, 0.3f), rock(30, -0.5f), rock(80, 0.45f)};
}

// Two pairs of ground targets by the sides.
std::vector<Spawn> turret_pairs() {
    return {turret(0, -0.42f), turret(4, -0.3f), rock(20, 0.1f), turret(70, 0.3f), turret(74, 0.42f)};
}

// The last stretch, from 104 s on: both kinds of waves at once, before the suspend point.
std::vector<Spawn> finale() {
    std::vector<Spawn> s;
    for (i32 t = 1040; t < 1200; t += 40) {
        const u32 side = (t / 40) % 2;
        const f32 sign = side ? 1.0f : -1.0f;
        s.push_back(fighter(t, sign * 0.2f, 0.45f, DIVE, side, 3));
        s.push_back(fighter(t + 4, sign * 0.32f, 0.5f, DIVE, side, 4));
        s.push_back(fighter(t + 20, -sign * 0.8f, 0.05f, CROSS, 1 - side, 3));
    }
    for (i32 t = 1040; t <= 1120; t += 40) s.push_back(turret(t, t % 80 ? 0.35f : -0.35f));
    return s;
}

// The rocks that ride the ground all through the level, after the take-off.
std::vector<Spawn> rocks() {
    std::vector<Spawn> s;
    for (i32 t = 130; t < 1800; t += 37) s.push_back(rock(t, 0.55f * std::sin(static_cast<f32>(t) * 0.7f)));
    return s;
}

constexpr i32 kBossSuspendTick = 1280;
constexpr i32 kBossTick = 1285;
constexpr i32 kBossGoneTick = 1290;
constexpr i32 kEndTick = 1295;

// ---- the objects ---------------------------------------------------------------------------------

void write_objects(DemoWriter& w, const std::string& f) {
    // The ground: islands along the way, low enough to sit in the sea and high enough to show
    // above it. Each part's extra value is its half length, by which the level hides the parts
    // far from the ship.
    std::vector<PartShape> islands;
    for (int i = 0; i < 14; ++i) {
        const f32 length = 1.0f + 0.35f * static_cast<f32>(i % 3);
        PartShape p = scenery("m_ilha", 0.7f + 0.25f * static_cast<f32>(i % 4), 0.06f, length);
        p.position[0] = (i % 2 ? 1.0f : -1.0f) * (1.1f + 0.15f * static_cast<f32>(i % 3));
        p.position[2] = 3.0f + 4.6f * static_cast<f32>(i);
        p.extra_value = 0.5f * length;
        islands.push_back(p);
    }
    w.object(f + "/fase.qzo", islands, true);

    // Ground pieces: ground units, seen 2.4 times smaller than the ships' world.
    w.object(f + "/Objetos/fc_rocha.QZO",
             {scenery("m_rocha", 0.13f, 0.06f, 0.1f), turned(scenery("m_rocha", 0.09f, 0.08f, 0.08f), 0.7f, 0.03f, 0.01f, 0.02f)},
             true);
    // A gun turret on an eight-sided base; fc.dll turns the whole object to aim the turret and
    // its barrel (parts 1 and 2), whose offsets are baked into their pieces.
    std::vector<PartShape> tower = {box("m_torre", 0.15f, 0.04f, 0.15f),
                                    turned(box("m_canhao", 0.07f, 0.04f, 0.07f), 0.0f, 0.0f, 0.04f, 0.0f),
                                    turned(scenery("m_cano", 0.018f, 0.018f, 0.09f), 0.0f, 0.0f, 0.045f, 0.06f),
                                    turned(scenery("m_torre", 0.15f, 0.035f, 0.15f), 0.785398f, 0.0f, 0.0f, 0.0f)};
    tower[0].hit_points = 80.0f, tower[0].points = 100.0f;
    tower[1].hit_points = 80.0f, tower[1].points = 200.0f;
    w.object(f + "/Objetos/fc_torre.QZO", tower, true);

    // Air pieces, built nose toward +z (fc.dll turns them toward the players). A fighter: its
    // fuselage (part 0) and its swept wings (part 1 hit for both; part 2 the other wing), a tail
    // and a canopy.
    std::vector<PartShape> fighter = {
        air_box("m_caca", 0.026f, 0.02f, 0.1f),
        turned(air_box("m_caca", 0.055f, 0.006f, 0.032f), -0.45f, -0.03f, -0.002f, -0.008f),
        turned(scenery("m_caca", 0.055f, 0.006f, 0.032f), 0.45f, 0.03f, -0.002f, -0.008f),
        turned(scenery("m_caca_escuro", 0.04f, 0.004f, 0.016f), 0.0f, 0.0f, 0.004f, -0.045f),
        turned(scenery("m_caca_escuro", 0.012f, 0.012f, 0.022f), 0.0f, 0.0f, 0.011f, 0.02f)};
    fighter[0].hit_half[0] = 0.5f * 0.06f * kAirScale;  // the body's area takes in the wing roots
    fighter[1].hit_half[0] = 0.5f * 0.12f * kAirScale;  // both wings, about the fighter's centre
    fighter[1].hit_half[1] = 0.5f * 0.04f * kAirScale;
    fighter[0].hit_points = 60.0f, fighter[0].points = 150.0f;
    fighter[1].hit_points = 60.0f, fighter[1].points = 100.0f;
    w.object(f + "/Objetos/fc_caca.QZO", fighter, true);

    // The boss, built facing the players (its nose toward -z) and never turned: the game draws a
    // part's position after its object's turn but hits it before, so only an unturned object
    // has its moved parts where they are hit. The two gun pods first, so that a shot over a pod
    // hits the pod; then the hull, its swept wings (part 3 hit for both, part 4 the other wing)
    // and its tail.
    std::vector<PartShape> boss = {air_box("m_chefe_canhao", 0.06f, 0.05f, 0.09f),
                                   air_box("m_chefe_canhao", 0.06f, 0.05f, 0.09f),
                                   air_box("m_chefe", 0.15f, 0.06f, 0.22f),
                                   turned(air_box("m_chefe", 0.2f, 0.02f, 0.1f), 0.3f, -0.11f, -0.01f, 0.03f),
                                   turned(scenery("m_chefe", 0.2f, 0.02f, 0.1f), -0.3f, 0.11f, -0.01f, 0.03f),
                                   turned(scenery("m_chefe_canhao", 0.12f, 0.01f, 0.04f), 0.0f, 0.0f, 0.02f, 0.11f)};
    boss[0].position[0] = -0.17f, boss[1].position[0] = 0.17f;
    boss[0].position[2] = boss[1].position[2] = 0.0f;
    boss[3].hit_half[0] = 0.5f * 0.44f * kAirScale;
    boss[3].hit_half[1] = 0.5f * 0.1f * kAirScale;
    for (int i : {0, 1}) boss[i].hit_points = 900.0f, boss[i].points = 1500.0f;
    boss[2].hit_points = 4000.0f, boss[2].points = 5000.0f;
    boss[3].hit_points = 2000.0f, boss[3].points = 2000.0f;
    w.object(f + "/Objetos/fc_chefe.QZO", boss, true);

    // An enemy shot: a glowing pellet hit as a circle.
    PartShape shot = air_box("m_tiro_inimigo", 0.024f, 0.024f, 0.024f);
    shot.hit_half[0] = 0.018f * kAirScale, shot.hit_half[1] = 0.0f;
    shot.hit_points = 1.0f, shot.points = 0.0f, shot.damage = 30.0f;
    w.object(f + "/Objetos/fc_tiro.QZO", {shot}, true);

    // The launch bay: a deck under the ship and two doors over it that slide apart.
    std::vector<PartShape> bay = {scenery("m_saida", 0.36f, 0.03f, 0.44f), scenery("m_porta", 0.17f, 0.012f, 0.42f),
                                  scenery("m_porta", 0.17f, 0.012f, 0.42f)};
    bay[1].position[0] = -0.085f, bay[2].position[0] = 0.085f;
    bay[1].position[1] = bay[2].position[1] = 0.075f;
    w.object(f + "/Objetos/f1_saida.QZO", bay, true);

    // A flash of fire for the explosions of the level's pieces (Geral's "explosao_geral" sizes
    // it), and the invisible marker that ends the level.
    w.object(f + "/Objetos/fc_explosao.QZO", {scenery("m_fc_explosao", 1.0f, 0.01f, 1.0f)}, true);
    w.object(f + "/Objetos/fc_fim.QZO", {scenery("m_rocha", 0.01f, 0.01f, 0.01f)}, true);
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
    w.textured(f, "torre", hull_image(64, 0xFF6D6E58u));
    w.textured(f, "canhao", hull_image(64, 0xFFB0A040u));
    w.textured(f, "caca", hull_image(64, 0xFFC62828u));
    w.textured(f, "caca_escuro", hull_image(64, 0xFF5A1010u));
    w.textured(f, "cano", hull_image(32, 0xFF303030u));
    w.textured(f, "chefe", hull_image(128, 0xFF6A1B9Au));
    w.textured(f, "chefe_canhao", hull_image(64, 0xFFE0A030u));
    w.textured(f, "saida", hull_image(64, 0xFF505860u));
    w.textured(f, "porta", blocks_image(64, 64, 4, 0xFFE0C020u));
    w.textured(f, "tiro_inimigo", spot_image(32, 0xFFFF5030u), 2);
    w.textured(f, "fc_explosao", spot_image(64, 0xFFFF8020u), 2);
    write_objects(w, f);

    w.sound(f, "fc_tiro", chirp(0.15f, 900.0f, 300.0f, 0.3f));
    w.sound(f, "fc_chefe_alerta", chirp(1.0f, 200.0f, 150.0f, 0.5f));
    w.sound(f, "fc_chefe_motor", hum(1.0f, 90.0f, 0.25f));
    w.sound(f, "fc_saida", burst(1.2f, 0.3f, 0.3f, 21));
    w.file(f + "/musicas/fase1.ogg", tune_ogg(12.0f, -5, 132.0f));
    w.file(f + "/musicas/chefe.ogg", tune_ogg(8.0f, -2, 150.0f));

    // The sequences that the two lists play: the take-off's quiet, then groups of waves each in
    // a shuffled order, the air in the first list and the ground in the second.
    const struct {
        const char* name;
        u32 seconds;
        std::vector<Spawn> spawns;
    } sequences[] = {
        {"fc_calma", 20, {}},
        {"fc_onda_serpente", 14, weave_wave()},
        {"fc_onda_mergulho", 14, dive_wave()},
        {"fc_onda_travessia", 14, cross_wave()},
        {"fc_alvos_fila", 14, turret_row()},
        {"fc_alvos_pares", 14, turret_pairs()},
    };
    for (const auto& s : sequences)
        w.file(f + "/sequencias/" + s.name + ".qzs", content::write_sequence_file(sequence(s.seconds, s.spawns)));

    content::LevelFile level;
    const std::vector<std::string> air = {"fc_onda_serpente", "fc_onda_mergulho", "fc_onda_travessia"};
    const std::vector<std::string> ground = {"fc_alvos_fila", "fc_alvos_pares"};
    level.sequence_lists[0] = content::write_sequence_list({{"fc_calma"}, air, air});
    level.sequence_lists[1] = content::write_sequence_list({{"fc_calma"}, ground, ground, ground});

    // The level file's own instances: rocks all along, the finale, the boss and the end.
    std::vector<Spawn> spawns = rocks();
    for (const Spawn& s : finale()) spawns.push_back(s);
    spawns.push_back({kBossTick, kBoss, 0.0f, 0.55f, 2, {}});
    spawns.push_back({kEndTick, kEnd, 0.0f, 0.0f, 0, {30, 0, 0, 0}});  // ends the level after 3.0 s
    std::stable_sort(spawns.begin(), spawns.end(), [](const Spawn& a, const Spawn& b) { return a.tick < b.tick; });
    NameTable objects, behaviours;
    for (const Spawn& s : spawns) {
        content::LevelFileInstance instance{};
        instance.tick = s.tick;
        instance.object_index = objects.index(s.kind.object);
        instance.behaviour_index = behaviours.index(s.kind.behaviour);
        instance.x = s.x;
        instance.z = s.z;
        instance.type = s.type;
        std::copy(std::begin(s.params), std::end(s.params), instance.params);
        level.instances.push_back(instance);
    }
    level.object_names = objects.names;
    level.behaviour_names = behaviours.names;
    level.suspend_ticks = {kBossSuspendTick, kBossGoneTick};
    level.takeoff_flag = 1;
    // Scroll speeds in thousandths: still while the ships rise out of the bays, then rolling,
    // then slower for the boss.
    level.markers = {{0, 0}, {100, 20}, {140, 40}, {1250, 25}};
    // Morning light from ahead and to the left, turning to the evening's red for the boss.
    level.colour_keys = {{0, 0x00D8E8FFu}, {600, 0x00F0F4FFu}, {1200, 0x0090C0FFu}, {1400, 0x006C90F0u}};
    // Yaw and pitch in degrees; a positive pitch points the light down (y falls as sin(pitch)),
    // onto the tops that the camera looks at.
    level.direction_keys = {{0, 30, 60}, {800, 0, 50}, {1400, -35, 35}};
    level.ambient_brightness = 0.55f;
    level.lighting_flags[0] = 0;
    level.lighting_flags[1] = 0;  // the sea is the background
    level.lighting_flags[2] = 1;  // shadows, "Sombras" permitting
    level.lighting_flags[3] = 1;  // the sun casts them too
    level.water_flag = 1;
    // The first track fades out as the last waves leave and the boss's track follows.
    level.music_tag = 4;
    level.music_fade_start = 122.0f;
    level.music_switch_delay = 4.0f;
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
        // What the level's instances and sequences name, and what fc.dll binds and plays.
        {"fases/Fase1", "Objetos", "fc_rocha", 1},
        {"fases/Fase1", "Objetos", "fc_torre", 3},
        {"fases/Fase1", "Objetos", "fc_caca", 3},
        {"fases/Fase1", "Objetos", "fc_chefe", 5},
        {"fases/Fase1", "Objetos", "fc_fim", 1},
        {"fases/Fase1", "Objetos", "fc_tiro", 1},
        {"fases/Fase1", "Objetos", "fc_explosao", 1},
        {"fases/Fase1", "Objetos", "f1_saida", 3},
        {"fases/Fase1", "sons", "fc_tiro", 0},
        {"fases/Fase1", "sons", "fc_chefe_alerta", 0},
        {"fases/Fase1", "sons", "fc_chefe_motor", 0},
        {"fases/Fase1", "sons", "fc_saida", 0},
        {"fases/geral", "Objetos", "explosao_geral", 1},
        {"fases/geral", "sons", "explosao_fogo01", 0},
        {"fases/geral", "sons", "explosao_fogo02", 0},
        {"fases/geral", "sons", "explosao_fogo03", 0},
        {"fases/geral", "sons", "explosao_fogo04", 0},
        // The sequences that the level's lists play, and its two tracks.
        {"fases/Fase1", "sequencias", "fc_calma", 0},
        {"fases/Fase1", "sequencias", "fc_onda_serpente", 0},
        {"fases/Fase1", "sequencias", "fc_onda_mergulho", 0},
        {"fases/Fase1", "sequencias", "fc_onda_travessia", 0},
        {"fases/Fase1", "sequencias", "fc_alvos_fila", 0},
        {"fases/Fase1", "sequencias", "fc_alvos_pares", 0},
        {"fases/Fase1", "musicas", "fase1", 0},
        {"fases/Fase1", "musicas", "chefe", 0},
    });
}

}  // namespace demo
