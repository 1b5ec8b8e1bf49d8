// The shared level folder "fases\geral": what Geral's behaviours and the game screen bind by name
// (the ships, the HUD and photo panels, the guns' shots and their explosions, their sounds).
#include <algorithm>
#include <cmath>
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
PartShape glow(const std::string& material, f32 size = 1.0f) {
    PartShape p{material};
    p.collidable = 0;
    p.scale[0] = p.scale[2] = size;
    return p;
}

// A part that draws its particle system; the mesh under it only sizes its hit area.
PartShape particles(const std::string& system) {
    PartShape p = glow("m_particula");
    p.particle_system = system;
    return p;
}

// A shot's hit area over what its piece draws once Geral's spawn has scaled the shot by
// `scale_x` and `scale_z`: a part's hit area keeps its size whatever its object's scale. A round
// shot is hit as a circle about its widest reach.
void hit_as_drawn(PartShape& p, f32 scale_x, f32 scale_z, bool round = false) {
    const f32 c = std::fabs(std::cos(p.turn)), s = std::fabs(std::sin(p.turn));
    const f32 hx = 0.5f * std::fabs(p.scale[0]), hz = 0.5f * std::fabs(p.scale[2]);
    const f32 x = (c * hx + s * hz) * scale_x * kAirScale, z = (s * hx + c * hz) * scale_z * kAirScale;
    p.hit_half[0] = round ? std::max(x, z) : x;
    p.hit_half[1] = round ? 0.0f : z;
}

// Four bytes red, green, blue, alpha as the particle blocks store a colour.
constexpr u32 rgba(u32 r, u32 g, u32 b, u32 a) { return r | g << 8 | b << 16 | a << 24; }

void cubic(content::ParticleRecordRecipe& r, u32 offset, f32 k3, f32 k2, f32 k1, f32 k0) {
    const f32 k[4] = {k3, k2, k1, k0};
    for (u32 i = 0; i < 4; ++i) content::set_param_f32(r, offset + 4 * i, k[i]);
}

// Kind 1 with one sub-emitter: sprites that live once (the lifetime is not wrapped), fade from
// colour A to colour B, and grow or shrink by `growth` over their life.
struct Sprites {
    u32 capacity;
    f32 life[2];
    f32 size[2];
    f32 growth;
    u32 colour_a, colour_b;
    u32 blend;              // 0 alpha, 1 additive
    bool world_space;       // laid along the emitter's path (trails)
    f32 speed[2] = {0, 0};  // outward from a ball of `spread` (bursts)
    f32 spread = 0.0f;
    bool loop = false;      // the life wraps: a steady stream
    f32 heading = 0.0f;     // a stream's direction about y (0 up the screen)
};

content::ParticleRecordRecipe sprites(const Sprites& s, const std::string& texture) {
    content::ParticleRecordRecipe r = content::minimal_particle_record(PARTICLE_SPRITES, texture);
    r.capacity = r.count = s.capacity;
    auto w = [&](u32 word, f32 v) { content::set_param_f32(r, 4 * word, v); };
    auto wu = [&](u32 word, u32 v) { content::set_param_u32(r, 4 * word, v); };
    w(0, 1.0f);  // the one record takes every particle
    if (s.speed[1] > 0.0f) {
        wu(8, 3);  // vector A away from the particle's start point
        w(13, s.speed[0]), w(14, s.speed[1]);
    } else if (s.loop) {
        w(9, s.heading);
        w(13, s.speed[0]);
    }
    if (s.spread > 0.0f) wu(15, 3), w(16, s.spread), w(17, s.spread), w(18, s.spread);
    w(19, s.life[0]), w(20, s.life[1]);
    // Trails start spent, so that each particle waits for the emitter's path to place it;
    // a stream spreads its particles over their life.
    const f32 phase = s.world_space ? 1.0f : 0.0f;
    w(21, phase), w(22, s.loop ? 1.0f : phase);
    cubic(r, 4 * 26, 0, 0, -1.0f, 1.0f);        // alpha over the life: 1 down to 0
    cubic(r, 4 * 30, 0, 0, s.growth, 1.0f);     // size over the life
    w(34, s.size[0]), w(35, s.size[1]);
    w(36, 1.0f), w(37, 1.0f);
    wu(61, s.colour_a), wu(62, s.colour_b);
    content::set_param_u32(r, 1008, s.loop ? 0 : 1);
    content::set_param_u32(r, 1012, s.world_space ? 1 : 0);
    content::set_param_u32(r, 1024, s.blend);
    return r;
}

// The extreme gun's beam: one strand whose path Geral writes, bright at the ship and bluer and
// fainter toward its end, stopped where the hit test finds a target.
content::ParticleRecordRecipe beam_record() {
    content::ParticleRecordRecipe r = content::minimal_particle_record(PARTICLE_BEAM, "raio");
    r.capacity = r.count = 24;
    cubic(r, 0, 0, 0, 0.01f, 0.028f);  // half width along the strand
    content::set_param_f32(r, 16, 1.0f);
    content::set_param_f32(r, 20, 3.0f);
    content::set_param_f32(r, 28, 0.008f);
    content::set_param_u32(r, 36, rgba(220, 250, 255, 255));
    content::set_param_u32(r, 40, rgba(60, 90, 255, 255));
    cubic(r, 44, 0, 0, -1.0f, 1.0f);  // colour A at the ship, B at the tip
    cubic(r, 72, 0, 0, -0.6f, 1.0f);
    content::set_param_u32(r, 100, 1);     // frame columns
    content::set_param_u32(r, 112, 1);     // additive
    content::set_param_f32(r, 116, 2.0f);  // the texture twice along the beam
    content::set_param_f32(r, 120, -3.0f); // scrolling away from the ship
    content::set_param_u32(r, 132, 1);
    content::set_param_u32(r, 136, 1);     // drawn up to the hit
    content::set_param_f32(r, 140, 1.0f);
    for (u32 i = 0; i < 4; ++i) content::set_param_f32(r, 148 + 4 * i, 1.0f);
    return r;
}

// The drone's trail: a ribbon of 0.4 s that narrows and fades behind it.
content::ParticleRecordRecipe ribbon_record() {
    content::ParticleRecordRecipe r = content::minimal_particle_record(PARTICLE_RIBBON, "rastro");
    r.capacity = r.count = 24;
    content::set_param_f32(r, 0, 0.4f);
    content::set_param_f32(r, 4, 0.012f);
    content::set_param_f32(r, 8, 0.002f);
    content::set_param_u32(r, 12, rgba(255, 240, 160, 255));
    content::set_param_u32(r, 16, rgba(255, 120, 40, 0));
    content::set_param_u32(r, 20, 1);
    content::set_param_f32(r, 24, 1.0f);
    return r;
}

void write_particles(DemoWriter& w, const std::string& name, const content::ParticleRecordRecipe& record) {
    content::ParticleRecipe recipe;
    recipe.second = record;
    w.file(kShared + "/particulas/" + name + ".QZP", content::write_particle_file(recipe));
}

// A fighter seen from above: the fuselage (part 0, the damage sensor and the one part that
// collides), the engine's exhaust (part 1, particles), the engine flame (part 2, which the takeoff
// and the death fade), then swept wings, tail planes, fins, nose and canopy. The pieces are laid
// out in the ship's own units; the exhaust and the flame sit at the tail in world units of the
// scale the game flies the ships at.
std::vector<PartShape> fighter_parts(const std::string& hull, const std::string& exhaust) {
    constexpr f32 kShipScale = 0.08f;
    auto piece = [&](f32 sx, f32 sy, f32 sz, f32 x, f32 y, f32 z, f32 turn = 0.0f) {
        PartShape p{hull};
        p.scale[0] = sx, p.scale[1] = sy, p.scale[2] = sz;
        p.offset[0] = x, p.offset[1] = y, p.offset[2] = z;
        p.turn = turn;
        p.collidable = 0;
        return p;
    };
    std::vector<PartShape> parts;
    parts.push_back(piece(0.34f, 0.28f, 1.5f, 0, 0, 0));
    parts[0].collidable = 1;
    // Hit over the fuselage and the wing roots as the ship is seen: the flat collision units are
    // 2.4 times the world's at the ships' height.
    parts[0].hit_half[0] = 0.5f * 0.6f * kShipScale * kAirScale;
    parts[0].hit_half[1] = 0.5f * 1.5f * kShipScale * kAirScale;
    parts.push_back(particles(exhaust));
    parts[1].position[2] = -0.8f * kShipScale;
    PartShape flame = glow("m_luz_motor", 0.45f);
    flame.offset[2] = -0.85f;
    parts.push_back(flame);
    for (f32 side : {-1.0f, 1.0f}) {
        parts.push_back(piece(0.95f, 0.06f, 0.42f, side * 0.5f, -0.04f, -0.12f, side * 0.45f));  // swept back
        parts.push_back(piece(0.42f, 0.05f, 0.22f, side * 0.24f, 0, -0.62f, side * 0.5f));
        parts.push_back(piece(0.05f, 0.32f, 0.28f, side * 0.12f, 0.16f, -0.58f));
    }
    parts.push_back(piece(0.2f, 0.18f, 0.42f, 0, 0, 0.88f));
    PartShape canopy = piece(0.2f, 0.14f, 0.38f, 0, 0.17f, 0.28f);
    canopy.material = "m_cabine";
    parts.push_back(canopy);
    return parts;
}

// An explosion: a fireball that shows at once and a burst of sparks flying out of it.
std::vector<PartShape> explosion_parts(const std::string& fireball, const std::string& sparks) {
    return {glow(fireball, 0.6f), particles(sparks)};
}

}  // namespace

void write_shared_level_folder(DemoWriter& w) {
    const std::string& f = kShared;
    w.texture(f, "particula", spot_image(32, 0xFFFFFFFFu));
    w.texture(f, "nobody", face_image(64, 0xFF909090u, 0xFF404040u, 0xFF202020u));
    w.texture(f, "painel_hud", hud_panel_image());
    w.texture(f, "raio", band_image(32, 0xFF80C0FFu));
    w.texture(f, "rastro", band_image(32, 0xFFFFE0A0u));
    w.material(f, "m_particula", {"particula"}, 2);
    // The pilot's fighter in white and orange, the co-pilot's in yellow and blue: neither the
    // grey and brown of the rocks and towers nor the red of the enemy fighters.
    w.textured(f, "casco_piloto", fighter_image(64, 0xFFE8F0F8u, 0xFFFF7010u));
    w.textured(f, "casco_copiloto", fighter_image(64, 0xFFFFD840u, 0xFF1060E0u));
    w.textured(f, "cabine", spot_image(32, 0xFF2080C0u));
    w.textured(f, "luz_motor", spot_image(32, 0xFF40C0FFu), 2);
    w.textured(f, "tiro_laser", spot_image(32, 0xFF60FF60u), 2);
    w.textured(f, "tiro_plasma", spot_image(32, 0xFF40A0FFu), 2);
    w.textured(f, "tiro_missil", hull_image(32, 0xFFF0F0F0u));
    w.textured(f, "chama_missil", spot_image(32, 0xFFFFB040u), 2);
    w.textured(f, "drone", hull_image(32, 0xFFFFC020u));
    w.textured(f, "raio_brilho", spot_image(64, 0xFF80E0FFu), 2);
    w.textured(f, "explosao", spot_image(64, 0xFFFF6010u), 2);
    w.textured(f, "explosao_azul", spot_image(64, 0xFF3080FFu), 2);
    w.textured(f, "moldura_foto", frame_image(64, 64, 0x00000000u, 0xFF80C0FFu), 1);
    w.textured(f, "brilho_foto", band_image(32, 0x60A0D0FFu), 2);
    // The photo panel's part 1 shows the pilots' photos: the game puts them into stage 1.
    w.material(f, "foto", {"nobody"}, 1);

    // The HUD panel: all 22 quads of its kind, drawn from its own art.
    content::ParticleRecordRecipe hud = content::minimal_particle_record(PARTICLE_HUD_PANEL, "painel_hud");
    hud.capacity = hud.count = 22;
    write_particles(w, "hud", hud);
    const u32 white = rgba(255, 255, 240, 255), fire = rgba(255, 80, 10, 255);
    write_particles(w, "missil_rastro", sprites({48, {0.35f, 0.6f}, {0.008f, 0.012f}, 1.5f, rgba(255, 220, 150, 255),
                                                 rgba(120, 120, 130, 255), 0, true}, "particula"));
    write_particles(w, "plasma_rastro", sprites({40, {0.2f, 0.45f}, {0.02f, 0.035f}, -0.8f, rgba(160, 220, 255, 255),
                                                 rgba(20, 60, 255, 255), 1, true}, "particula"));
    write_particles(w, "motor", sprites({24, {0.25f, 0.4f}, {0.18f, 0.26f}, -0.7f, rgba(200, 240, 255, 255),
                                         rgba(30, 80, 255, 255), 1, false, {3.0f, 3.0f}, 0.0f, true, 3.14159265f},
                                        "particula"));
    write_particles(w, "faiscas", sprites({32, {0.4f, 0.8f}, {0.05f, 0.1f}, 1.0f, white, fire, 1, false,
                                           {1.0f, 2.5f}, 0.3f}, "particula"));
    write_particles(w, "faiscas_azuis", sprites({32, {0.4f, 0.8f}, {0.05f, 0.1f}, 1.0f, white,
                                                 rgba(40, 100, 255, 255), 1, false, {1.0f, 2.5f}, 0.3f}, "particula"));
    write_particles(w, "raio", beam_record());
    write_particles(w, "drone_rastro", ribbon_record());

    w.object(f + "/Objetos/nave_principal.QZO", fighter_parts("m_casco_piloto", "motor"), true);
    w.object(f + "/Objetos/nave_copiloto.QZO", fighter_parts("m_casco_copiloto", "motor"), true);
    // The ghosts of a boosting ship.
    w.object(f + "/Objetos/nave_principal_fe.QZO", {glow("m_luz_motor", 1.4f)});
    w.object(f + "/Objetos/nave_copiloto_fe.QZO", {glow("m_luz_motor", 1.4f)});

    w.object(f + "/Objetos/painel.QZO", {particles("hud")});
    // The game stands the photo panel up by a quarter turn about x, which brings the quad's far
    // edge (+z) to the bottom: mirrored along z, the pictures' top rows end up on top. Part 1
    // holds the photos, part 2 is the overlay that scrolls over them, part 0 the frame.
    PartShape photo = glow("foto"), frame = glow("m_moldura_foto", 1.15f), sheen = glow("m_brilho_foto");
    for (PartShape* p : {&photo, &frame, &sheen}) p->scale[2] = -p->scale[2];
    w.object(f + "/Objetos/geral_foto.QZO", {frame, photo, sheen});

    // The frontal laser bolt, long along its flight.
    PartShape bolt = glow("m_tiro_laser");
    bolt.scale[0] = 0.35f, bolt.scale[2] = 1.6f;
    bolt.collidable = 1;
    hit_as_drawn(bolt, 0.075f, 0.075f);
    w.object(f + "/Objetos/geral_tiro1.QZO", {bolt});
    w.object(f + "/Objetos/geral_tiro1_explod.QZO", explosion_parts("m_tiro_laser", "faiscas"));

    // The ion charge: its trail (part 0) and the charge itself, which hits.
    PartShape charge = glow("m_tiro_plasma", 0.07f);
    charge.collidable = 1;
    hit_as_drawn(charge, 1.0f, 1.0f, true);
    w.object(f + "/Objetos/geral_tiro2.QZO", {particles("plasma_rastro"), charge});
    w.object(f + "/Objetos/geral_tiro2_explod.QZO", explosion_parts("m_explosao_azul", "faiscas_azuis"));

    // The missile: the smoke trail (part 0), the body that hits (part 1), the launch flare (part 2).
    PartShape body{"m_tiro_missil"};
    body.scale[0] = 0.5f, body.scale[1] = 0.5f, body.scale[2] = 2.2f;
    hit_as_drawn(body, 0.03f, 0.04f);
    w.object(f + "/Objetos/geral_tiro3.QZO", {particles("missil_rastro"), body, glow("m_chama_missil", 3.0f)});
    w.object(f + "/Objetos/explosao_fogo01_pqna.QZO", explosion_parts("m_explosao", "faiscas"));

    // The extreme beam: the beam (part 0), the glow at its root (part 1) and the area that
    // hurts (part 2, unseen: from the ship up the 2.3 units of the beam).
    PartShape area = glow("m_particula");
    area.scale[0] = 0.06f, area.scale[2] = 2.3f, area.position[2] = 1.15f;
    area.visible = 0;
    area.damage = 40.0f;
    hit_as_drawn(area, 1.0f, 1.0f);
    w.object(f + "/Objetos/geral_tiro4.QZO", {particles("raio"), glow("m_raio_brilho", 0.14f), area});

    // The drone: its body (part 0) and its trail (part 1); the light all drones share; the flash
    // of a launch or of a drone's end.
    PartShape drone{"m_drone"};
    drone.scale[0] = drone.scale[2] = 0.8f, drone.scale[1] = 0.3f;
    drone.turn = 0.785398f;  // a diamond
    hit_as_drawn(drone, 0.075f, 0.075f, true);
    w.object(f + "/Objetos/geral_tiro11.QZO", {drone, particles("drone_rastro")}, true);
    w.object(f + "/Objetos/geral_tiro11_luz.QZO", {glow("m_luz_motor")});
    w.object(f + "/Objetos/geral_tiro11_explod.QZO", explosion_parts("m_chama_missil", "faiscas"));

    // The other explosions that the game and the levels bind, and the invisible damaging area.
    for (const char* name : {"nave_principal_explod", "explosao_fogo01", "explosao_geral"})
        w.object(f + "/Objetos/" + name + ".QZO", explosion_parts("m_explosao", "faiscas"));
    w.object(f + "/Objetos/geral_area_impacto.QZO", {glow("m_particula")});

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
    const char* f = "fases/geral";
    // The game screen's objects, with the parts it writes into (the ships' sensor, particles and
    // flame; the HUD panel's kind; the photo panel's frame, photos and overlay).
    names.insert(names.end(), {
        {f, "Objetos", "nave_principal", 3, {{1, PARTICLE_SPRITES}}},
        {f, "Objetos", "nave_copiloto", 3, {{1, PARTICLE_SPRITES}}},
        {f, "Objetos", "nave_principal_fe", 1},
        {f, "Objetos", "nave_copiloto_fe", 1},
        {f, "Objetos", "painel", 1, {{0, PARTICLE_HUD_PANEL}}},
        {f, "Objetos", "geral_foto", 3},
        {f, "texturas", "nobody", 0},
    });
    // What Geral binds and spawns: the shots with the parts and particle systems it drives, and
    // every explosion and effect it creates.
    names.insert(names.end(), {
        {f, "Objetos", "geral_tiro1", 1},
        {f, "Objetos", "geral_tiro1_explod", 1},
        {f, "Objetos", "geral_tiro2", 1, {{0, PARTICLE_SPRITES}}},
        {f, "Objetos", "geral_tiro2_explod", 1},
        {f, "Objetos", "geral_tiro3", 3, {{0, PARTICLE_SPRITES}}},
        {f, "Objetos", "explosao_fogo01_pqna", 1},
        {f, "Objetos", "geral_tiro4", 3, {{0, PARTICLE_BEAM}}},
        {f, "Objetos", "geral_tiro11", 2, {{1, PARTICLE_RIBBON}}},
        {f, "Objetos", "geral_tiro11_luz", 1},
        {f, "Objetos", "geral_tiro11_explod", 1},
        {f, "Objetos", "nave_principal_explod", 1},
        {f, "Objetos", "explosao_fogo01", 1},
        {f, "Objetos", "explosao_geral", 1},
        {f, "Objetos", "geral_area_impacto", 1},
    });
    for (const char* sound : {"geral_recusa", "geral_tiro1", "geral_tiro1_explod", "geral_tiro2", "geral_tiro2_loop",
                              "geral_tiro2_sair", "geral_tiro2_explod", "geral_tiro3", "geral_tiro3_explod",
                              "geral_tiro4", "geral_tiro11", "geral_tiro11_explod", "geral_tiro11_loop",
                              "nave_principal_explod", "explosao_fogo01", "explosao_fogo02", "explosao_fogo03",
                              "explosao_fogo04"})
        names.push_back({f, "sons", sound, 0});
}

}  // namespace demo
