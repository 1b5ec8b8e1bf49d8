// Reading a particle system's parameter block: the generators fill their vertices from it and
// the special-part drawers their shader constants.
#pragma once

#include <cstring>

#include "platform/types.h"
#include "plugin_api/scene_records.h"

// The 32-bit word or float at byte `offset` of the block; 0 for an offset whose four bytes do not
// all lie inside it.
inline u32 particle_param_u32(const ParticleSystem& system, u32 offset) {
    u32 value = 0;
    if (offset <= PARTICLE_PARAMS_SIZE - 4) std::memcpy(&value, system.params + offset, 4);
    return value;
}

inline f32 particle_param_f32(const ParticleSystem& system, u32 offset) {
    f32 value = 0.0f;
    if (offset <= PARTICLE_PARAMS_SIZE - 4) std::memcpy(&value, system.params + offset, 4);
    return value;
}

// A count word used to divide by: 0 reads as 1.
inline u32 particle_param_divisor(const ParticleSystem& system, u32 offset) {
    const u32 n = particle_param_u32(system, offset);
    return n ? n : 1;
}
