// The ambient colour and the four-light table (light 0 directional, 1..3 point lights), their
// uploads to the fixed-function device and to the shader constants, and the three dynamic
// point lights that follow scene objects.
#pragma once

#include "platform/types.h"

struct SceneObject;
struct Vec3;

constexpr int LIGHT_COUNT = 4;
constexpr int DYNAMIC_LIGHT_COUNT = 3;
// A colour byte becomes a shader float by this factor; a float becomes a byte by x 255.99.
constexpr f32 BYTE_TO_FLOAT = 0.0039064027f;

struct Light {
    u32 enabled;
    f32 x, y, z;  // light 0: unit direction; point lights: position
    f32 r, g, b, a;
};

struct LightKey {
    u8 red;
    u8 green;
    u8 blue;
    u8 intensity;
};

struct DynamicLight {
    f32 frame;  // current key position, 30 keys per second
    u32 owner_serial;  // 0 after a detach
    f32 position[3];
    f32 offset[3];
    SceneObject* owner;  // null: the slot is free
    const LightKey* keys;
    u32 key_count;
    i32 jump_frame;  // -1 none
    i32 loop_start;  // -1 none
    i32 loop_end;    // -1 none
    u32 spare;
};

struct LightingSettings {
    f32 light_heights[3][3];  // [row by effective quality][column by the drawn height]
    u32 flags[4];
    f32 shadow_height;
    u32 water;
};

// The lighting fields of a material block (its words 6 to 9, in the same order, so a block's
// fields can be handed in place): colours as bytes red, green, blue, alpha in memory.
struct MaterialLighting {
    u32 ambient;
    u32 diffuse;
    u32 specular;
    f32 specular_power;
};

extern f32 ambient_colour[4];
extern Light light_table[LIGHT_COUNT];
extern u8 dynamic_lights_enabled;
extern DynamicLight dynamic_lights[DYNAMIC_LIGHT_COUNT];
extern LightingSettings lighting_settings;

void set_ambient_colour(f32 r, f32 g, f32 b, f32 a);
void set_light_params(int i, f32 x, f32 y, f32 z, f32 r, f32 g, f32 b, f32 a);
void reset_lights();
void apply_light(int i, const f32* position);
void apply_all_lights(f32 h);

void upload_ambient_constant();
void upload_ambient_reflectance(u32 reflectance);
void upload_light_colours();
void upload_light_colours_diffuse(u32 diffuse);
void upload_light_colours_specular(u32 diffuse, u32 specular);
int upload_light_positions(f32 h);  // the number of lights sent
void compute_light_intensity(u8 factor, f32 out[4]);
void upload_material_lighting(const MaterialLighting* lighting);
void upload_material_lighting_packed(const MaterialLighting* lighting);
void compute_specular_curve(f32 power, f32* a, f32* b);

// The point light (x, y, z) lifted to the height chosen for a draw at height h.
void lift_point_light(f32 h, f32* x, f32* y, f32* z);

void add_dynamic_light(SceneObject* owner, const LightKey* keys, const Vec3* offset, u32 key_count, i32 jump_frame,
                       i32 loop_start, i32 loop_end, u32 spare);
void detach_dynamic_lights(SceneObject* owner);
void set_dynamic_light_offset(SceneObject* owner, const Vec3* offset);
void update_dynamic_lights(f32 dt);
void clear_dynamic_lights();
void enable_dynamic_lights(bool enable);
LightingSettings* get_lighting_settings();
