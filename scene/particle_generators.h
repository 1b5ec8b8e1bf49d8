// What the particle kinds share inside the scene: the random draws of the generators, the
// direction records and shapes of the sprite families, the vertex layouts of kinds 1-3, and the
// generators each kind's topic provides.
#pragma once

#include "plugin_api/scene_records.h"
#include "platform/types.h"
#include "render/particle_elements.h"  // the locked vertices, their elements and live_quads

// Draws on the program's one generator (0..32767).
f32 random_unit();                // u = rand / 32767
f32 random_signed();              // rand x 6.103702e-5 - 1
f32 random_range(f32 a, f32 b);   // a + u (b - a)
u32 random_frame(u32 a, u32 b);   // integer part of a + u (b + 0.999 - a), never negative

// A particle's life as the generators store it: the rate 1 / life, and whether the particle has
// run its life as it starts (a life of 0, NaN or too small for 1 / life to be finite). A spent
// particle gets the rate 0 and no size, so it is never drawn; an infinite life never ages.
struct ParticleLife {
    f32 rate;
    bool spent;
};
ParticleLife particle_life(f32 life);

// Seven block words: mode, yaw, pitch (radians), cone angles a and b (degrees), speed range.
struct DirectionRecord {
    u32 mode;
    f32 yaw;
    f32 pitch;
    f32 cone_a;
    f32 cone_b;
    f32 speed_min;
    f32 speed_max;
};

void random_shape_point(Vec3* out, u32 shape_code);
void random_direction(const DirectionRecord* record, Vec3* seed_in_out);
void rotate_xyz(f32 ax, f32 ay, f32 az, Vec3* v);

// Kinds 1-3: the feature bits of a block, and the float index of an optional element in the
// vertex (0 when its bit is not set).
u32 sprite_shader_features(const ParticleSystem& system);
u32 sprite_declaration_index(u32 kind, u32 features);
u32 sprite_vertex_floats(u32 kind, u32 features);
u32 get_feature_offset(u32 kind, u32 features, u32 bit);

bool generate_sprites(ParticleSystem& system);        // kind 1
bool generate_atlas_sprites(ParticleSystem& system);  // kind 2
bool generate_meshes(ParticleSystem& system);         // kind 3
bool generate_oriented(ParticleSystem& system);       // kind 4
bool generate_ribbon(ParticleSystem& system);         // kind 5
bool generate_beam(ParticleSystem& system);           // kind 6
bool generate_streaks(ParticleSystem& system);        // kind 1000
bool generate_ground_sprites(ParticleSystem& system); // kind 1005
bool generate_projectiles(ParticleSystem& system);    // kind 1001
bool generate_hud_panel(ParticleSystem& system);      // kind 1002
bool generate_shots(ParticleSystem& system);          // kind 1003
bool generate_puffs(ParticleSystem& system);          // kind 1004

// The beam's half width and colour at t along a strand (generator and hit test agree).
f32 beam_half_width(const ParticleSystem& system, f32 t);
