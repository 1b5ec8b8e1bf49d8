// The host side of the particle systems (the record is in plugin_api/scene_records.h): the
// emitter path's curve and what each kind contributes.
#pragma once

#include "plugin_api/scene_records.h"
#include "platform/types.h"
#include "render/particle_params.h"  // the block readers

// The emitter path's current segment, from path_previous (t = 0) to path_current (t = 1): a
// cubic Hermite curve with Catmull-Rom tangents, P(t) = k3 t^3 + k2 t^2 + k1 t + k0 per axis.
struct SegmentCurve {
    Vec3 k3, k2, k1, k0;

    static SegmentCurve through(const Vec3& oldest, const Vec3& previous, const Vec3& current, const Vec3& next);
    Vec3 at(f32 t) const;
};

// Vertex layout of a kind: the optional elements (kinds 1-3), the declaration and the stride.
struct ParticleLayout {
    u32 shader_features;
    u32 declaration_index;
    u32 vertex_stride;
};
ParticleLayout particle_layout(const ParticleSystem& system);

// Writes the vertices of freshly made buffers (the indices are already filled). Null for a kind
// whose generator is not built: such a system makes no buffers and draws nothing.
using ParticleGenerator = bool (*)(ParticleSystem& system);
ParticleGenerator particle_generator(u32 kind);

// Whether the CPU rewrites the kind's vertices after creation (managed pool, not write-only).
bool particle_vertices_rewritten(const ParticleSystem& system);
