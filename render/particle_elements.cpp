/*
 * Opens a particle system's vertices for direct access and uses that to drop puffs whose life is
 * over. The removal clears alive flags, packs the live quads to the front and stores the new
 * active count, all under one lock.
 */
#include "render/particle_elements.h"

#include "compat/d3d9/d3d9.h"

// After a null result there is no lock to release, so callers return without unlocking.
f32* lock_particle_vertices(ParticleSystem& system) {
    void* locked = nullptr;
    if (!system.vertex_buffer || FAILED(system.vertex_buffer->Lock(0, 0, &locked, 0))) return nullptr;
    return static_cast<f32*>(locked);
}

void unlock_particle_vertices(ParticleSystem& system) {
    if (system.vertex_buffer) system.vertex_buffer->Unlock();
}

void compact_expired_puffs(ParticleSystem& system) {
    if (system.kind != PARTICLE_PUFFS) return;
    f32* v = lock_particle_vertices(system);
    if (!v) return;
    const ParticleElements elements{v, 1, PUFF_FLOATS, PUFF_ALIVE};
    const u32 count = live_quads(system);
    for (u32 q = 0; q < count; ++q) {
        const f32* vertex = elements.element(q);
        // With life 4 and emission at time 2, the rate is 0.25 and the start phase -0.5; at
        // elapsed 6 the sum is 1.5 - 0.5 = 1 and the puff goes.
        if (elements.alive(q) && vertex[PUFF_RATE] * system.elapsed + vertex[PUFF_START_PHASE] >= 1.0f) elements.kill(q);
    }
    system.active_count = elements.compact(count);
    unlock_particle_vertices(system);
}
