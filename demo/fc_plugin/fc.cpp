// "fc.dll", the demo level's own behaviours: scenery that rides the ground, a ground target, a
// fighter that flies in and fires at the players, its shots, and a boss. Everything reaches the
// game through the host table; the state is plain data with constant initialisers, so that every
// load (one per game) starts afresh.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "plugin_api/host_interface.h"

namespace {

HostFunctionTable host = {};
InfoBlock info = {};
int list_cursor = -1;
BehaviourBinding shot_binding = {};
BehaviourBinding explosion_binding = {};
bool shot_bound = false, explosion_bound = false;
std::uint32_t random_seed = 7;

constexpr const char* kBehaviours[] = {"fc_cenario", "fc_alvo", "fc_inimigo", "fc_tiro", "fc_chefe"};
constexpr int kBehaviourCount = sizeof(kBehaviours) / sizeof(kBehaviours[0]);

// Words of the behaviours' state, after the four spawn parameters.
enum { AGE = 4, FIRE_TIMER = 5, BASE_X = 6, PHASE = 7 };
// A shot's velocity comes in its spawn parameters.
enum { SHOT_VX = 0, SHOT_VZ = 1 };

StateWord& word(SceneObject* o, unsigned i) { return i < 4 ? o->params[i] : o->behaviour_state[i - 4]; }

float next_unit() {
    random_seed = random_seed * 214013u + 2531011u;
    return static_cast<float>((random_seed >> 16) & 0x7FFF) / 32767.0f;
}

void set_scale(SceneObject* o, float s) {
    for (float& v : o->transform.scale) v = s;
}

void destroy(SceneObject* o) {
    if (host.destroy_instance) host.destroy_instance(o);
}

void play_at(const char* name, const SceneObject* o, float min_distance) {
    if (host.play_sound_at)
        host.play_sound_at(name, o->transform.position[0], o->transform.position[1], o->transform.position[2],
                           min_distance, 0, 1.0f);
}

bool bind_once(BehaviourBinding& binding, bool& tried, const char* object, const char* behaviour) {
    if (!tried && host.bind_behaviour) {
        tried = true;
        binding = {};
        try {
            host.bind_behaviour(&binding, object, behaviour);
        } catch (...) {
            binding = {};
        }
    }
    return binding.template_object && binding.execute && binding.evento;
}

// Geral's fire explosion where the object is.
void explode(const SceneObject* o, float offset_x) {
    if (!bind_once(explosion_binding, explosion_bound, "explosao_fogo01", "explosao_fogo01") || !host.create_instance)
        return;
    host.create_instance(&explosion_binding, EFFECT_POOL, o->transform.position[0] + offset_x, o->transform.position[1],
                         o->transform.position[2], nullptr);
}

// A shot from the object toward the nearer player, `spread` radians off the line.
void fire_at_player(const SceneObject* o, float speed, float spread) {
    if (!bind_once(shot_binding, shot_bound, "fc_tiro", "fc_tiro") || !host.create_instance) return;
    const float dx = info.player1_position[0] - o->transform.position[0];
    const float dz = info.player1_position[2] - o->transform.position[2];
    float angle = std::atan2(dx, dz) + spread;
    if (!std::isfinite(angle)) angle = 3.14159265f;
    const float params[4] = {std::sin(angle) * speed, std::cos(angle) * speed, 0.0f, 0.0f};
    // Enemy shots fly at the ships' height whatever fired them.
    host.create_instance(&shot_binding, 4, o->transform.position[0], 3.5f, o->transform.position[2], params);
    play_at("fc_tiro", o, 0.2f);
}

bool far_behind(const SceneObject* o) { return o->transform.position[2] < -4.0f; }

}  // namespace

PLUGIN_EXPORT void defina_link_funcoes(void* const* table) {
    host = {};
    if (table) std::memcpy(&host, table, HOST_FUNCTION_COUNT * sizeof(void*));
    shot_binding = explosion_binding = {};
    shot_bound = explosion_bound = false;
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

// ---- scenery: rides the ground until it is far behind ----------------------------------------

PLUGIN_EXPORT void fc_cenario_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    set_scale(self, 0.1f + 0.06f * next_unit());
    self->transform.rotation[1] = 6.2831853f * next_unit();
}

PLUGIN_EXPORT void fc_cenario_execute(SceneObject* self, float) {
    self->transform.position[2] -= info.scroll_step;
    if (far_behind(self)) destroy(self);
}

// ---- ground target: rides the ground, fires now and then, bursts into flames ------------------

PLUGIN_EXPORT void fc_alvo_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        set_scale(self, 0.1f);
        word(self, AGE).f = 0.0f;
        word(self, FIRE_TIMER).f = 1.5f + next_unit();
    } else if (code == EVENT_KILLED) {
        explode(self, 0.0f);
    }
}

PLUGIN_EXPORT void fc_alvo_execute(SceneObject* self, float dt) {
    self->transform.position[2] -= info.scroll_step;
    self->transform.rotation[1] += dt * 0.5f;
    word(self, FIRE_TIMER).f -= dt;
    if (word(self, FIRE_TIMER).f <= 0.0f && self->transform.position[2] < 2.0f) {
        word(self, FIRE_TIMER).f = 3.0f;
        fire_at_player(self, 0.5f, 0.0f);
    }
    if (far_behind(self)) destroy(self);
}

// ---- fighter: comes in from ahead on a weave, fires at the player, leaves behind -------------

PLUGIN_EXPORT void fc_inimigo_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        set_scale(self, 0.07f);
        self->transform.rotation[1] = 3.14159265f;  // nose toward the players
        word(self, AGE).f = 0.0f;
        word(self, FIRE_TIMER).f = 0.8f + 0.8f * next_unit();
        word(self, BASE_X).f = self->transform.position[0];
        word(self, PHASE).f = static_cast<float>(self->params[0].u) * 1.2f;
    } else if (code == EVENT_KILLED) {
        explode(self, 0.0f);
    }
}

PLUGIN_EXPORT void fc_inimigo_execute(SceneObject* self, float dt) {
    const float age = word(self, AGE).f += dt;
    self->transform.position[2] -= (age < 1.0f ? 0.8f : 0.3f) * dt;
    self->transform.position[0] = word(self, BASE_X).f + 0.12f * std::sin(age * 1.8f + word(self, PHASE).f);
    self->transform.rotation[2] = 0.4f * std::cos(age * 1.8f + word(self, PHASE).f);
    word(self, FIRE_TIMER).f -= dt;
    if (word(self, FIRE_TIMER).f <= 0.0f && self->transform.position[2] > info.player1_position[2] + 0.3f) {
        word(self, FIRE_TIMER).f = 1.8f;
        fire_at_player(self, 0.6f, 0.0f);
    }
    if (self->transform.position[2] < -1.5f) destroy(self);
}

// ---- enemy shot: straight on at its speed, gone after four seconds ---------------------------

PLUGIN_EXPORT void fc_tiro_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    set_scale(self, 0.025f);
    word(self, AGE).f = 0.0f;
}

PLUGIN_EXPORT void fc_tiro_execute(SceneObject* self, float dt) {
    self->transform.position[0] += self->params[SHOT_VX].f * dt;
    self->transform.position[2] += self->params[SHOT_VZ].f * dt;
    self->transform.rotation[1] += dt * 8.0f;
    word(self, AGE).f += dt;
    if (word(self, AGE).f > 4.0f || std::fabs(self->transform.position[0]) > 1.5f) destroy(self);
}

// ---- boss: comes into view, sways and fires fans until it is destroyed ------------------------

PLUGIN_EXPORT void fc_chefe_evento(SceneObject* self, int code) {
    if (code == EVENT_SPAWNED) {
        set_scale(self, 0.11f);
        self->transform.rotation[1] = 3.14159265f;
        word(self, AGE).f = 0.0f;
        word(self, FIRE_TIMER).f = 3.0f;
        if (host.track_boss) host.track_boss(self);
        play_at("fc_chefe_alerta", self, 1.0f);
    } else if (code == EVENT_KILLED) {
        explode(self, 0.0f);
        for (float x : {-0.25f, 0.25f}) explode(self, x);
        if (host.add_camera_shake) host.add_camera_shake(0.6f, 1.5f);
        if (host.untrack_boss) host.untrack_boss(self);
    } else if (code == EVENT_REMOVED) {
        if (host.untrack_boss) host.untrack_boss(self);
    }
}

PLUGIN_EXPORT void fc_chefe_execute(SceneObject* self, float dt) {
    const float age = word(self, AGE).f += dt;
    float& z = self->transform.position[2];
    if (z > 0.45f) z -= 0.3f * dt;
    self->transform.position[0] = 0.25f * std::sin(age * 0.6f);
    word(self, FIRE_TIMER).f -= dt;
    if (word(self, FIRE_TIMER).f <= 0.0f) {
        word(self, FIRE_TIMER).f = 1.4f;
        for (int k = -2; k <= 2; ++k) fire_at_player(self, 0.5f, 0.25f * static_cast<float>(k));
    }
}
