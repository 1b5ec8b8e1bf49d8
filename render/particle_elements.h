// The elements of a particle system's vertex buffer as the scene's emitters write them and the
// renderer draws them: runs of quads whose first vertex carries an alive flag, removed by
// clearing it and compacted so that the live ones stand below the active count. The hit tests
// of the flying kinds compact after their removals; the puffs' draw removes the puffs whose
// life has run out (compact_expired_puffs), since the draw advances the system's clock.
#pragma once

#include <cstring>

#include "platform/types.h"
#include "plugin_api/scene_records.h"

// Locks the whole vertex buffer as floats; null when there is none or the lock fails.
f32* lock_particle_vertices(ParticleSystem& system);
void unlock_particle_vertices(ParticleSystem& system);

// A count of quads, clamped to what the buffers hold.
inline u32 quads_held(const ParticleSystem& system, u32 quads) {
    return quads < system.capacity ? quads : system.capacity;
}
// The active count, which a plug-in may have written, clamped likewise.
inline u32 live_quads(const ParticleSystem& system) { return quads_held(system, system.active_count); }

// Elements of `quads` quads of `floats` floats; alive is float `alive_at` of an element's first vertex.
struct ParticleElements {
    f32* v;
    u32 quads;
    u32 floats;
    u32 alive_at;
    f32* element(u32 e) const { return v + u64(e) * quads * 4 * floats; }
    bool alive(u32 e) const { return element(e)[alive_at] != 0.0f; }
    void kill(u32 e) const {
        for (u32 k = 0; k < quads * 4; ++k) element(e)[k * floats + alive_at] = 0.0f;
    }
    // Live elements move down over the dead ones; returns the new count.
    u32 compact(u32 count) const {
        if (count == 0) return 0;
        i64 i = 0, j = i64(count) - 1;
        for (;;) {
            while (i < i64(count) && alive(u32(i))) ++i;
            while (j >= 0 && !alive(u32(j))) --j;
            if (i >= j) break;
            std::memcpy(element(u32(i)), element(u32(j)), 4u * quads * 4 * floats);
            element(u32(j))[alive_at] = 0.0f;
        }
        return alive(0) ? u32(j + 1) : 0;
    }
};

// Kind 1004's vertex: 16 floats, of which the start phase (-emission time / life), the rate
// (1 / life) and the alive flag.
inline constexpr u32 PUFF_FLOATS = 16;
inline constexpr u32 PUFF_START_PHASE = 10;
inline constexpr u32 PUFF_RATE = 11;
inline constexpr u32 PUFF_ALIVE = 12;

// Kind 1004 (another kind: nothing): every live puff whose phase at the system's clock has
// reached 1 is removed, then the rest compacted.
void compact_expired_puffs(ParticleSystem& system);
