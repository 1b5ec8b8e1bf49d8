// "fc.dll", the demo level's own behaviours: the launch bays the ships take off from, scenery and
// ground targets that ride the ground, fighters that come in waves and fire at the players,
// their shots, the boss, and the marker that ends the level. Everything reaches the game through
// the host table; the state is plain data with constant initialisers, so that every load (one
// per game) starts afresh.
//
// Positions are world units with z running up the screen. The players and the air pieces fly at
// the height 3.5, where the screen spans about 1.3 across and 0.95 up; the ground (height 0) is
// seen 2.4 times smaller. The objects are built at their final size and drawn at scale 1.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "plugin_api/host_interface.h"

namespace {

HostFunctionTable host = {};
InfoBlock info = {};
int list_cursor = -1;
std::uint32_t random_seed = 7;

struct LazyBinding {
    BehaviourBinding binding;
    bool tried;
};
LazyBinding shot_binding = {}, explosion_binding = {};

constexpr const char* kBehaviours[] = {"f1_saida", "fc_cenario", "fc_alvo", "fc_inimigo",
                                       "fc_tiro",  "fc_chefe",   "fc_fim"};
constexpr int kBehaviourCount = sizeof(kBehaviours) / sizeof(kBehaviours[0]);

constexpr float kPi = 3.14159265f;
constexpr float kShipHeight = 3.5f;
constexpr float kGroundToAir = 1.0f / 2.4f;  // a ground point seen at the ships' height

// ---- small tools ------------------------------------------------------------------------------

StateWord& word(SceneObject* o, unsigned i) { return i < 4 ? o->params[i] : o->behaviour_state[i - 4]; }
float& value(SceneObject* o, unsigned i) { return word(o, i).f; }

float next_unit() {
    random_seed = random_seed * 214013u + 2531011u;
    return static_cast<float>((random_seed >> 16) & 0x7FFF) / 32767.0f;
}

float& x_of(SceneObject* o) { return o->transform.position[0]; }
float& z_of(SceneObject* o) { return o->transform.position[2]; }

void set_scale(SceneObject* o, float s) {
    for (float& v : o->transform.scale) v = s;
}

void destroy(SceneObject* o) {
    if (host.destroy_instance) host.destroy_instance(o);
}

bool on_screen(const SceneObject* o, float margin) {
    const float* p = o->transform.position;
    return host.is_on_screen && host.is_on_screen(p[0], p[1], p[2], margin, margin);
}

SoundId play_at(const char* name, const SceneObject* o, float min_distance, bool loop = false) {
    if (!host.play_sound_at) return 0;
    const float* p = o->transform.position;
    return host.play_sound_at(name, p[0], p[1], p[2], min_distance, loop ? 1 : 0, 1.0f);
}

bool bound(LazyBinding& lazy, const char* object, const char* behaviour) {
    if (!lazy.tried && host.bind_behaviour) {
        lazy.tried = true;
        lazy.binding = {};
        try {
            host.bind_behaviour(&lazy.binding, object, behaviour);
        } catch (...) {
            lazy.binding = {};
        }
    }
    return lazy.binding.template_object && lazy.binding.execute && lazy.binding.evento;
}

// The world position of a part's origin, as the collisions place it (parts are only moved,
// never turned, in these objects).
Vec3 part_position(SceneObject* o, unsigned part) {
    Vec3 p = {o->transform.position[0], o->transform.position[1], o->transform.position[2]};
    if (part < o->part_count && o->parts) {
        const float* q = o->parts[part].transform.position;
        const float a = o->transform.rotation[1], s = o->transform.scale[0];
        p.x += (q[0] * std::cos(a) + q[2] * std::sin(a)) * s;
        p.y += q[1] * s;
        p.z += (q[2] * std::cos(a) - q[0] * std::sin(a)) * s;
    }
    return p;
}

// A flash of fire of the given size that lasts `seconds` (Geral's "explosao_geral" drives it,
// riding the ground), with one of the shared explosion sounds.
void explode_at(Vec3 p, float size, float seconds) {
    if (!bound(explosion_binding, "fc_explosao", "explosao_geral") || !host.create_instance) return;
    const float params[4] = {size, seconds, 0.0f, 0.0f};
    host.create_instance(&explosion_binding.binding, EFFECT_POOL, p.x, p.y + 0.05f, p.z, params);
    static constexpr const char* sounds[4] = {"explosao_fogo01", "explosao_fogo02", "explosao_fogo03",
                                               "explosao_fogo04"};
    if (host.play_sound_at)
        host.play_sound_at(sounds[static_cast<int>(next_unit() * 3.99f)], p.x, p.y, p.z, 0.4f, 0, 1.0f);
}

void explode(SceneObject* o, float size, float seconds) {
    explode_at({o->transform.position[0], o->transform.position[1], o->transform.position[2]}, size, seconds);
}

void hide_part(SceneObject* o, int part) {
    if (part >= 0 && static_cast<unsigned>(part) < o->part_count && o->parts) o->parts[part].visible = 0;
}

// The living player ship nearer to (x, z), as the info block reports it; false when both are gone.
bool aim_point(float x, float z, float* tx, float* tz) {
    const bool first = host.get_player_ship && host.get_player_ship(0);
    const bool second = host.get_player_ship && host.get_player_ship(1);
    if (!first && !second) return false;
    const float* a = info.player1_position;
    const float* b = info.player2_position;
    const float da = (a[0] - x) * (a[0] - x) + (a[2] - z) * (a[2] - z);
    const float db = (b[0] - x) * (b[0] - x) + (b[2] - z) * (b[2] - z);
    const float* p = !second || (first && da <= db) ? a : b;
    *tx = p[0], *tz = p[2];
    return true;
}

// An enemy shot from (x, z) at the ships' height toward the nearer player, `spread` radians off
// the line; false when nothing was fired.
bool fire_from(float x, float z, float speed, float spread, const SceneObject* sound_source) {
    float tx, tz;
    if (!aim_point(x, z, &tx, &tz)) return false;
    if (!bound(shot_binding, "fc_tiro", "fc_tiro") || !host.create_instance) return false;
    float angle = std::atan2(tx - x, tz - z) + spread;
    if (!std::isfinite(angle)) angle = kPi;
    const float params[4] = {std::sin(angle) * speed, std::cos(angle) * speed, 0.0f, 0.0f};
    if (!host.create_instance(&shot_binding.binding, 4, x, kShipHeight, z, params)) return false;
    if (sound_source) play_at("fc_tiro", sound_source, 0.2f);
    return true;
}

// Turns a ground object toward the nearer player, as both are seen on the screen. The whole
// object turns: a part's own turn would be taken about the world's origin when it is drawn.
void aim_at_player(SceneObject* o) {
    const float cx = info.view_centre_x;
    const float x = (x_of(o) - cx) * kGroundToAir + cx, z = z_of(o) * kGroundToAir;
    float tx, tz;
    if (aim_point(x, z, &tx, &tz)) o->transform.rotation[1] = std::atan2(tx - x, tz - z);
}

// ---- launch bay --------------------------------------------------------------------------------
// Param 0: how long its doors take to slide open (seconds); param 1: 1 when they stand open
// from the start (later games begin with the ships already out).
enum { BAY_OPENING = 0, BAY_OPEN_AT_START = 1, BAY_AGE = 4, BAY_OPENED = 5 };
constexpr float kBayDoorsStart = 5.0f;  // the ships start rising at 8 s

void place_doors(SceneObject* self) {
    const float open = value(self, BAY_OPENED);
    if (self->part_count < 3 || !self->parts) return;
    self->parts[1].transform.position[0] = -0.085f - 0.16f * open;
    self->parts[2].transform.position[0] = 0.085f + 0.16f * open;
}

}  // namespace

PLUGIN_EXPORT void defina_link_funcoes(void* const* table) {
    host = {};
    if (table) std::memcpy(&host, table, HOST_FUNCTION_COUNT * sizeof(void*));
    shot_binding = explosion_binding = {};
}

PLUGIN_EXPORT void atualiza_informacoes(const InfoBlock* block) {
    if (block) std::memcpy(&info, block, sizeof(InfoBlock));
}

PLUGIN_EXPORT const char* lista_comportamentos() {
    ++list_cursor;
    if (list_cursor >= 0 && list_cursor < kBehaviourCount) return kBehaviours[list_cursor];
    list_cursor = -1;
    return nullptr;
}

PLUGIN_EXPORT void f1_saida_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    set_scale(self, 1.0f);
    value(self, BAY_AGE) = 0.0f;
    value(self, BAY_OPENED) = value(self, BAY_OPEN_AT_START) > 0.5f ? 1.0f : 0.0f;
    place_doors(self);
}

PLUGIN_EXPORT void f1_saida_execute(SceneObject* self, float dt) {
    const float age = value(self, BAY_AGE) += dt;
    if (age >= kBayDoorsStart && value(self, BAY_OPENED) < 1.0f) {
        if (value(self, BAY_OPENED) == 0.0f) play_at("fc_saida", self, 0.3f);
        const float seconds = value(self, BAY_OPENING) > 0.1f ? value(self, BAY_OPENING) : 0.1f;
        value(self, BAY_OPENED) = std::fmin(1.0f, value(self, BAY_OPENED) + dt / seconds);
        place_doors(self);
    }
    z_of(self) -= info.scroll_step;
    if (z_of(self) < -2.6f) destroy(self);
}

// ---- scenery: rides the ground until it has passed below the screen -----------------------------

namespace {
enum { SCENERY_AGE = 4 };
}

PLUGIN_EXPORT void fc_cenario_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    set_scale(self, 0.7f + 0.7f * next_unit());
    self->transform.rotation[1] = 2.0f * kPi * next_unit();
    value(self, SCENERY_AGE) = 0.0f;
}

PLUGIN_EXPORT void fc_cenario_execute(SceneObject* self, float dt) {
    z_of(self) -= info.scroll_step;
    value(self, SCENERY_AGE) += dt;
    if (z_of(self) < -2.2f || value(self, SCENERY_AGE) > 90.0f) destroy(self);
}

// ---- ground target: a turret that rides the ground and fires at the players ---------------------

namespace {
enum { TARGET_AGE = 4, TARGET_FIRE = 5 };
}

PLUGIN_EXPORT void fc_alvo_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        set_scale(self, 1.0f);
        value(self, TARGET_AGE) = 0.0f;
        value(self, TARGET_FIRE) = 1.2f + next_unit();
    } else if (code >= EVENT_PART_DESTROYED_BASE && code < EVENT_PART_DESTROYED_BASE + 2) {
        const int part = code - EVENT_PART_DESTROYED_BASE;
        explode_at(part_position(self, static_cast<unsigned>(part)), 0.12f, 0.6f);
        if (part == 1) {  // the turret is blown off its base, with its barrel
            hide_part(self, 1);
            hide_part(self, 2);
        }
    } else if (code == EVENT_KILLED) {
        explode(self, 0.3f, 1.2f);
        if (host.add_water_drop_at) host.add_water_drop_at(x_of(self), z_of(self), 0.15f, 0.6f);
        if (host.add_camera_shake) host.add_camera_shake(0.25f, 0.4f);
    }
}

PLUGIN_EXPORT void fc_alvo_execute(SceneObject* self, float dt) {
    z_of(self) -= info.scroll_step;
    value(self, TARGET_AGE) += dt;
    const bool turret_left = self->part_count > 2 && self->parts && self->parts[1].collidable;
    if (turret_left) aim_at_player(self);
    value(self, TARGET_FIRE) -= dt;
    if (turret_left && value(self, TARGET_FIRE) <= 0.0f && on_screen(self, 0.0f)) {
        value(self, TARGET_FIRE) = 1.8f + 0.8f * next_unit();
        const float cx = info.view_centre_x;
        fire_from((x_of(self) - cx) * kGroundToAir + cx, z_of(self) * kGroundToAir, 0.45f, 0.0f, self);
    }
    // Gone below the screen; also when the ground has stopped before it came into view.
    if (z_of(self) < -2.0f || value(self, TARGET_AGE) > 60.0f) destroy(self);
}

// ---- fighter: flies one of three patterns, fires at the players, leaves ------------------------
// Params from the level: 0 the pattern (0 weave down, 1 dive and break away, 2 cross the
// screen), 1 the side (0 left, 1 right), 2 the delay of its first shot in tenths of a second.

namespace {
enum { FIGHTER_PATTERN = 0, FIGHTER_SIDE = 1, FIGHTER_FIRST_SHOT = 2 };
enum { FIGHTER_AGE = 4, FIGHTER_FIRE = 5, FIGHTER_BASE_X = 6, FIGHTER_SEEN = 7, FIGHTER_VX = 8, FIGHTER_VZ = 9 };

void fly_pattern(SceneObject* self, float age, float dt) {
    const float side = self->params[FIGHTER_SIDE].u ? 1.0f : -1.0f;
    float vx = 0.0f, vz = 0.0f;
    switch (self->params[FIGHTER_PATTERN].u) {
    case 1:  // dive, then break away to its side
        vz = age < 1.3f ? -0.7f : -0.22f;
        vx = age < 1.3f ? 0.0f : side * std::fmin(0.5f, (age - 1.3f) * 0.6f);
        break;
    case 2:  // across the screen from its side, sinking slowly
        vx = -side * 0.42f;
        vz = -0.03f + 0.05f * std::cos(age * 2.0f);
        break;
    default: {  // weave down
        vz = age < 0.8f ? -0.45f : -0.2f;
        const float phase = age * 1.7f + side;
        x_of(self) = value(self, FIGHTER_BASE_X) + 0.15f * std::sin(phase);
        vx = 0.15f * 1.7f * std::cos(phase);
        break;
    }
    }
    if (self->params[FIGHTER_PATTERN].u != 0) x_of(self) += vx * dt;
    z_of(self) += vz * dt;
    value(self, FIGHTER_VX) = vx, value(self, FIGHTER_VZ) = vz;
    // Nose along the flight, banked into the turn.
    self->transform.rotation[1] = std::atan2(vx, vz);
    self->transform.rotation[2] = -2.0f * vx;
}
}  // namespace

PLUGIN_EXPORT void fc_inimigo_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        set_scale(self, 1.0f);
        self->transform.rotation[1] = kPi;
        value(self, FIGHTER_AGE) = 0.0f;
        value(self, FIGHTER_FIRE) = 0.1f * static_cast<float>(self->params[FIGHTER_FIRST_SHOT].u) + 0.4f * next_unit();
        value(self, FIGHTER_BASE_X) = x_of(self);
        word(self, FIGHTER_SEEN).u = 0;
    } else if (code == EVENT_PART_DESTROYED_BASE + 1) {
        hide_part(self, 1);  // the wings are shot away
        hide_part(self, 2);
        explode_at(part_position(self, 1), 0.08f, 0.4f);
    } else if (code == EVENT_KILLED) {
        explode(self, 0.16f, 0.8f);
    }
}

PLUGIN_EXPORT void fc_inimigo_execute(SceneObject* self, float dt) {
    const float age = value(self, FIGHTER_AGE) += dt;
    fly_pattern(self, age, dt);
    const bool seen = on_screen(self, 0.0f);
    if (seen) word(self, FIGHTER_SEEN).u = 1;
    value(self, FIGHTER_FIRE) -= dt;
    if (seen && value(self, FIGHTER_FIRE) <= 0.0f && z_of(self) > info.player1_position[2] + 0.2f) {
        value(self, FIGHTER_FIRE) = 1.4f + 0.6f * next_unit();
        fire_from(x_of(self), z_of(self), 0.55f, 0.0f, self);
    }
    // Gone once it has left the screen again, or when it never found its way in.
    if ((word(self, FIGHTER_SEEN).u && !on_screen(self, 0.15f)) || age > 25.0f) destroy(self);
}

// ---- enemy shot: straight on at the velocity of its params, gone off the screen ----------------

namespace {
enum { SHOT_VX = 0, SHOT_VZ = 1, SHOT_AGE = 4 };
}

PLUGIN_EXPORT void fc_tiro_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    set_scale(self, 1.0f);
    // Spent on the first thing it hits, dealing its whole damage at once.
    if (self->part_count > 0 && self->parts) self->parts[0].damage_mode = 2;
    value(self, SHOT_AGE) = 0.0f;
}

PLUGIN_EXPORT void fc_tiro_execute(SceneObject* self, float dt) {
    x_of(self) += value(self, SHOT_VX) * dt;
    z_of(self) += value(self, SHOT_VZ) * dt;
    self->transform.rotation[1] += dt * 8.0f;
    value(self, SHOT_AGE) += dt;
    if (value(self, SHOT_AGE) > 6.0f || (value(self, SHOT_AGE) > 0.3f && !on_screen(self, 0.05f))) destroy(self);
}

// ---- boss: comes into view, sways and fires until destroyed, or leaves after a while ----------

namespace {
enum {
    BOSS_AGE = 4,
    BOSS_PHASE = 5,  // 0 coming in, 1 fighting, 2 leaving, 3 blowing up
    BOSS_PHASE_TIME = 6,
    BOSS_FAN = 7,
    BOSS_PODS = 8,
    BOSS_ENGINE = 9,  // the looped engine sound
    BOSS_BLASTS = 10,
};
enum { BOSS_COMING = 0, BOSS_FIGHTING = 1, BOSS_LEAVING = 2, BOSS_BLOWING_UP = 3 };
constexpr float kBossTop = 0.05f;         // where it stops, just under the top of the screen
constexpr float kBossFightSeconds = 45.0f;
constexpr float kBossBlowUpSeconds = 2.4f;

void set_boss_phase(SceneObject* self, unsigned phase) {
    word(self, BOSS_PHASE).u = phase;
    value(self, BOSS_PHASE_TIME) = 0.0f;
}

bool pod_left(SceneObject* self, unsigned pod) {
    return pod < self->part_count && self->parts && self->parts[pod].collidable;
}

void stop_engine(SceneObject* self) {
    if (host.stop_sound) host.stop_sound(word(self, BOSS_ENGINE).u);
    word(self, BOSS_ENGINE).u = 0;
}
}  // namespace

PLUGIN_EXPORT void fc_chefe_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        set_scale(self, 1.0f);  // built facing the players, unturned: its pods sit where they are hit
        value(self, BOSS_AGE) = 0.0f;
        set_boss_phase(self, BOSS_COMING);
        value(self, BOSS_FAN) = 2.5f;
        value(self, BOSS_PODS) = 1.5f;
        value(self, BOSS_BLASTS) = 0.0f;
        if (host.track_boss) host.track_boss(self);
        if (host.play_sound) host.play_sound("fc_chefe_alerta", 0);
        word(self, BOSS_ENGINE).u = play_at("fc_chefe_motor", self, 0.5f, true);
    } else if (code >= EVENT_PART_DESTROYED_BASE && code < EVENT_PART_DESTROYED_BASE + 4) {
        const int part = code - EVENT_PART_DESTROYED_BASE;
        explode_at(part_position(self, static_cast<unsigned>(part)), 0.18f, 0.8f);
        if (part < 2) hide_part(self, part);  // a gun pod blown away
        if (part == 3) {  // the wings
            hide_part(self, 3);
            hide_part(self, 4);
        }
        if (host.add_camera_shake) host.add_camera_shake(0.3f, 0.5f);
    } else if (code == EVENT_KILLED) {
        // It stays a moment longer to blow up; nothing of it can be hit any more.
        self->state = OBJECT_ACTIVE;
        if (host.untrack_boss) host.untrack_boss(self);
        set_boss_phase(self, BOSS_BLOWING_UP);
        explode(self, 0.4f, 1.5f);
        if (host.start_flash) host.start_flash(0.8f, 1.2f, 0xFFF0D0u);
        if (host.start_slow_motion) host.start_slow_motion(0.7f, 2.5f);
        if (host.add_camera_shake) host.add_camera_shake(0.9f, 2.0f);
    } else if (code == EVENT_REMOVED) {
        if (host.untrack_boss) host.untrack_boss(self);
        stop_engine(self);
    }
}

PLUGIN_EXPORT void fc_chefe_execute(SceneObject* self, float dt) {
    value(self, BOSS_AGE) += dt;
    const float t = value(self, BOSS_PHASE_TIME) += dt;
    switch (word(self, BOSS_PHASE).u) {
    case BOSS_COMING:
        z_of(self) -= 0.22f * dt;
        if (z_of(self) <= kBossTop) set_boss_phase(self, BOSS_FIGHTING);
        break;
    case BOSS_FIGHTING: {
        x_of(self) = 0.28f * std::sin(t * 0.45f);
        value(self, BOSS_FAN) -= dt;
        if (value(self, BOSS_FAN) <= 0.0f) {
            value(self, BOSS_FAN) = 2.2f;
            for (int k = -2; k <= 2; ++k) fire_from(x_of(self), z_of(self) - 0.08f, 0.42f, 0.2f * k, k ? nullptr : self);
        }
        value(self, BOSS_PODS) -= dt;
        if (value(self, BOSS_PODS) <= 0.0f) {
            value(self, BOSS_PODS) = 1.2f;
            for (unsigned pod : {0u, 1u})
                if (pod_left(self, pod)) {
                    const Vec3 p = part_position(self, pod);
                    fire_from(p.x, p.z - 0.04f, 0.6f, 0.0f, self);
                }
        }
        if (t >= kBossFightSeconds) set_boss_phase(self, BOSS_LEAVING);
        break;
    }
    case BOSS_LEAVING:
        z_of(self) += 0.35f * dt;
        if (!on_screen(self, 0.3f)) {
            destroy(self);
            return;
        }
        break;
    default:  // blowing up: bursts all over it, then gone
        value(self, BOSS_BLASTS) -= dt;
        if (value(self, BOSS_BLASTS) <= 0.0f) {
            value(self, BOSS_BLASTS) = 0.25f;
            const float* p = self->transform.position;
            explode_at({p[0] + 0.4f * (next_unit() - 0.5f), p[1], p[2] + 0.2f * (next_unit() - 0.5f)}, 0.2f, 0.7f);
        }
        z_of(self) -= 0.05f * dt;
        if (t >= kBossBlowUpSeconds) {
            destroy(self);
            return;
        }
        break;
    }
    if (host.move_sound) host.move_sound(word(self, BOSS_ENGINE).u, x_of(self), self->transform.position[1], z_of(self), 1.0f);
}

// ---- the end of the level: the ships fly off once its delay has passed ------------------------
// Param 0: the delay in tenths of a second.

namespace {
enum { END_DELAY = 0, END_AGE = 4 };
}

PLUGIN_EXPORT void fc_fim_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    value(self, END_AGE) = 0.0f;
    for (unsigned i = 0; i < self->part_count && self->parts; ++i) {
        self->parts[i].visible = 0;
        self->parts[i].collidable = 0;
    }
}

PLUGIN_EXPORT void fc_fim_execute(SceneObject* self, float dt) {
    value(self, END_AGE) += dt;
    if (value(self, END_AGE) < 0.1f * static_cast<float>(self->params[END_DELAY].u)) return;
    // Ships that have exploded have started the closing sequence already.
    const bool flying = host.get_player_ship && (host.get_player_ship(0) || host.get_player_ship(1));
    if (flying && host.start_death_sequence) host.start_death_sequence();
    destroy(self);
}
