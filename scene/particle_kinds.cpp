// What each particle kind contributes to the common record: its vertex layout and the
// generator that writes the vertices of freshly made buffers.
#include "scene/particle_generators.h"
#include "scene/particle_system.h"
#include "scene/scene_files.h"

// An unknown kind gets an all-zero layout, and create_buffers takes the zero stride as nothing to
// draw. The range test below relies on the three sprite kinds having consecutive values.
ParticleLayout particle_layout(const ParticleSystem& system) {
    const ParticleKindInfo* info = find_particle_kind(system.kind);
    if (!info) return {0, 0, 0};
    if (system.kind >= PARTICLE_SPRITES && system.kind <= PARTICLE_MESHES) {
        const u32 features = sprite_shader_features(system);
        // Floats become bytes here: kind 1 with feature bit 0 alone has 7 + 3 = 10 floats a
        // vertex, a stride of 40.
        return {features, sprite_declaration_index(system.kind, features), 4 * sprite_vertex_floats(system.kind, features)};
    }
    return {0, 0, info->vertex_stride};
}

ParticleGenerator particle_generator(u32 kind) {
    // A null generator makes create_buffers stop before it asks the device for buffers, while the
    // system still keeps its kind.
    switch (kind) {
    case PARTICLE_SPRITES: return generate_sprites;
    case PARTICLE_ATLAS_SPRITES: return generate_atlas_sprites;
    case PARTICLE_MESHES: return generate_meshes;
    case PARTICLE_ORIENTED: return generate_oriented;
    case PARTICLE_RIBBON: return generate_ribbon;
    case PARTICLE_BEAM: return generate_beam;
    case PARTICLE_STREAKS: return generate_streaks;
    case PARTICLE_PROJECTILES: return generate_projectiles;
    case PARTICLE_HUD_PANEL: return generate_hud_panel;
    case PARTICLE_SHOTS: return generate_shots;
    case PARTICLE_PUFFS: return generate_puffs;
    case PARTICLE_GROUND_SPRITES: return generate_ground_sprites;
    default: return nullptr;
    }
}
