// Drawing scene objects part by part: all parts at once, the opaque and the blended passes, the
// planar shadows alone; the point transform of collisions; the matrix builders and the vector
// rotation of the particle generators and the special-part draws.
#pragma once

#include "compat/d3dx9/d3dx9.h"
#include "platform/types.h"
#include "plugin_api/scene_records.h"

void draw_object(SceneObject* object, f32 dt);
void draw_object_opaque_parts(SceneObject* object, f32 dt);
void draw_object_blended_parts(SceneObject* object, f32 dt);
void draw_object_shadows(SceneObject* object);
// The point (x, y, z) of the part's own space in world space (no overrides, no z offset);
// a null part copies the point, a part of no object has only its own transform.
void transform_part_point(Vec3* out, const ObjectPart* part, f32 x, f32 y, f32 z);
// Rotates `in` ((0, 0, 1) when null) about x by the pitch, then about y by the yaw. Degrees
// become radians by 0.0174444, as the formulas written against it expect.
Vec3* rotate_vector_degrees(Vec3* out, f32 pitch_degrees, f32 yaw_degrees, const Vec3* in);
// RotationX(ax) x RotationZ(az) x RotationY(ay), row vectors.
void make_rotation_matrix(D3DXMATRIX* out, f32 ax, f32 ay, f32 az);
void make_translation_matrix(D3DXMATRIX* out, f32 x, f32 y, f32 z);
void make_scaling_matrix(D3DXMATRIX* out, f32 x, f32 y, f32 z);
// Sets the world of one part of the object, world_z_offset included.
void set_object_part_world(const SceneObject* object, const ObjectPart* part);
