// Effects and simple scenery: explosions, the player ship's explosion, the ghost of a boosting
// ship, an invisible damaging area, a still object and an object walking along x.
#include "plugins/geral/geral.h"

using namespace geral;

namespace {

enum { SCENERY_SCALE = 0 };              // "parado", "ande"
enum { EFFECT_AGE = 0 };                 // the fire, frontal-shot, ghost and ship explosions
enum { GENERIC_AGE = 0, GENERIC_LIFETIME = 1 };  // "explosao_geral": word 0 is first the scale
enum { AREA_HALF_X = 0, AREA_HALF_Z = 1, AREA_DAMAGE = 2, AREA_MODE = 3 };

void scroll_with_ground(SceneObject* self) { self->transform.position[2] -= info_block.scroll_step; }

}  // namespace

// ---- still and walking objects --------------------------------------------------------------

PLUGIN_EXPORT void parado_execute(SceneObject*, float) {}

PLUGIN_EXPORT void parado_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    if (word(self, SCENERY_SCALE).f == 0.0f) word(self, SCENERY_SCALE).f = 0.1f;
    set_scale(self, word(self, SCENERY_SCALE).f);
}

PLUGIN_EXPORT void ande_execute(SceneObject* self, float dt) {
    self->transform.position[0] += dt;  // one unit per second
}

// Two more names for the same functions, as the game's data knows them.
PLUGIN_EXPORT void ande_evento(SceneObject* self, int code) __attribute__((alias("parado_evento")));
PLUGIN_EXPORT void geral_area_impacto_execute(SceneObject* self, float dt)
    __attribute__((alias("parado_execute")));

// ---- fire explosion ---------------------------------------------------------------------------

PLUGIN_EXPORT void explosao_fogo01_execute(SceneObject* self, float dt) {
    word(self, EFFECT_AGE).f += dt;
    if (word(self, EFFECT_AGE).f >= 2.0f) destroy_instance(self);
}

PLUGIN_EXPORT void explosao_fogo01_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    static constexpr const char* sounds[4] = {"explosao_fogo01", "explosao_fogo02", "explosao_fogo03",
                                               "explosao_fogo04"};
    set_scale(self, 0.6f);
    add_dynamic_light(self, fire_explosion_light_keys, 35, 20, LIGHT_NO_FRAME, LIGHT_NO_FRAME, 0);
    const int k = to_int(static_cast<float>(next_random()) * 0.000122071f, 0, 3);
    play_sound_at(sounds[k], position_of(self), 0.34f, 0, 1.0f);
    // The age is not reset: a spawner may start the explosion part-way through with param 0.
}

// ---- the frontal shot's explosion -------------------------------------------------------------

PLUGIN_EXPORT void geral_tiro1_explod_execute(SceneObject* self, float dt) {
    word(self, EFFECT_AGE).f += dt;
    if (word(self, EFFECT_AGE).f >= 0.3f) destroy_instance(self);
}

PLUGIN_EXPORT void geral_tiro1_explod_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    set_scale(self, 0.3f);
    word(self, EFFECT_AGE).f = 0.0f;
    play_sound_at("geral_tiro1_explod", position_of(self), 0.2f, 0, 1.0f);
}

// ---- explosion of a given size and life --------------------------------------------------------

PLUGIN_EXPORT void explosao_geral_execute(SceneObject* self, float dt) {
    word(self, GENERIC_AGE).f += dt;
    scroll_with_ground(self);
    if (word(self, GENERIC_AGE).f >= word(self, GENERIC_LIFETIME).f) destroy_instance(self);
}

PLUGIN_EXPORT void explosao_geral_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    float scale = word(self, GENERIC_AGE).f;  // param 0
    if (scale == 0.0f) scale = 0.1f;
    set_scale(self, scale);
    word(self, GENERIC_AGE).f = 0.0f;
    if (word(self, GENERIC_LIFETIME).f == 0.0f) word(self, GENERIC_LIFETIME).f = 1.0f;
}

// ---- ghost of a boosting ship --------------------------------------------------------------------

PLUGIN_EXPORT void geral_navep_blur_execute(SceneObject* self, float dt) {
    scroll_with_ground(self);
    const float a = clampf(1.0f - word(self, EFFECT_AGE).f * 3.3333333f, 0.0f, 1.0f);
    set_part_alpha(part_of(self, 0), to_int(a * 255.0f, 0, 255));
    word(self, EFFECT_AGE).f += dt;
    if (word(self, EFFECT_AGE).f >= 0.3f) destroy_instance(self);
}

PLUGIN_EXPORT void geral_navep_blur_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    set_scale(self, 0.08f);
    self->transform.rotation[2] = word(self, EFFECT_AGE).f;  // param 0: the ship's roll
    word(self, EFFECT_AGE).f = 0.0f;
}

// ---- invisible damaging area -------------------------------------------------------------------

PLUGIN_EXPORT void geral_area_impacto_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    ObjectPart* area = part_of(self, 0);
    if (!area) return;
    area->visible = 0;
    area->collidable = 1;
    area->indestructible = 1;
    area->half_size_x = word(self, AREA_HALF_X).f;
    area->half_size_z = word(self, AREA_HALF_Z).f;
    area->damage = word(self, AREA_DAMAGE).f;
    area->damage_mode = static_cast<std::uint32_t>(to_int(word(self, AREA_MODE).f, 0, 2));
}

// ---- explosion of a player ship ----------------------------------------------------------------

PLUGIN_EXPORT void nave_principal_explod_execute(SceneObject* self, float dt) {
    word(self, EFFECT_AGE).f += dt;
    scroll_with_ground(self);
    if (word(self, EFFECT_AGE).f >= 3.0f) destroy_instance(self);
}

PLUGIN_EXPORT void nave_principal_explod_evento(SceneObject* self, int code) {
    if (code != EVENT_SPAWNED) return;
    set_scale(self, 0.6f);
    word(self, EFFECT_AGE).f = 0.0f;
    add_camera_shake(0.6f, 3.0f);
    play_sound_at("nave_principal_explod", position_of(self), 0.4f, 0, 1.0f);
}
