// Planar shadows: a part's geometry flattened onto the ground from each enabled light and
// subtracted from the colour buffer.
#pragma once

#include "compat/d3dx9/d3dx9.h"
#include "platform/types.h"
#include "plugin_api/scene_records.h"

extern u8 flat_shadows;

void set_flat_shadows(u8 on);
// The projection from the light point L onto the plane (a, b, c, d), row vectors.
D3DXMATRIX* build_shadow_matrix(D3DXMATRIX* out, f32 lx, f32 ly, f32 lz, f32 a, f32 b, f32 c, f32 d);
// textured: the shadow's alpha comes from the material's stage-1 texture (blended parts).
void draw_part_shadow(ObjectPart* part, bool textured);
void draw_shadow_geometry(ObjectPart* part);
