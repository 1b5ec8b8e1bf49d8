// What the particle kinds contribute, until their own topics are built: no kind has a
// generator yet, so no system makes buffers or draws; the path emissions and hit tests of the
// kinds do nothing. The layouts are the base layouts without optional elements.
#include "scene/particle_system.h"
#include "scene/scene_files.h"

ParticleLayout particle_layout(const ParticleSystem& system) {
    const ParticleKindInfo* info = find_particle_kind(system.kind);
    return {0, 0, info ? info->vertex_stride : 0};
}

ParticleGenerator particle_generator(u32) { return nullptr; }

void ParticleSystem::reemit_along_path(const SegmentCurve&) {}
void ParticleSystem::emit_ribbon_segments(const SegmentCurve&, u32) {}
int ParticleSystem::hit_test_beam(Vec3, f32, f32) { return 0; }
int ParticleSystem::hit_test_projectiles(Vec3, f32, f32) { return 0; }
int ParticleSystem::hit_test_shots(Vec3, f32, f32) { return 0; }
