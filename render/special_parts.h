// The drawers of parts that carry a particle system instead of triangles: one per kind, each
// setting the device states, the kind's vertex shader and constants, and issuing its draws.
#pragma once

#include "platform/types.h"

struct ObjectPart;

// Nothing when the part has no particle system, no vertex buffer or a kind outside the twelve.
void draw_special_part(ObjectPart* part, f32 dt);

void draw_particle_kind_1(ObjectPart* part, f32 dt);
void draw_particle_kind_2(ObjectPart* part, f32 dt);
void draw_particle_kind_3(ObjectPart* part, f32 dt);
void draw_particle_kind_4(ObjectPart* part, f32 dt);
void draw_particle_kind_5(ObjectPart* part, f32 dt);
void draw_particle_kind_6(ObjectPart* part, f32 dt);
void draw_particle_kind_1000(ObjectPart* part, f32 dt);
void draw_particle_kind_1001(ObjectPart* part, f32 dt);
void draw_particle_kind_1002(ObjectPart* part, f32 dt);
void draw_particle_kind_1003(ObjectPart* part, f32 dt);
void draw_particle_kind_1004(ObjectPart* part, f32 dt);
void draw_particle_kind_1005(ObjectPart* part, f32 dt);
