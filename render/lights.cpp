/*
 * Keeps one table of four lights and sends it along two paths: to the fixed-function device
 * through SetLight, and to vertex and pixel shader constants. Setters fill the table and the
 * uploads read it, so a changed light shows only after the next upload. Dynamic light i plays its
 * colour keys and writes the result into table entry i + 1, so update_dynamic_lights has to run
 * before the uploads that should show it. Shader uploads pack the enabled lights into consecutive
 * registers, and colours and positions must keep the same order to stay paired.
 */
#include "render/lights.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "compat/d3d9/d3d9.h"
#include "plugin_api/scene_records.h"
#include "render/device.h"
#include "render/state_cache.h"

static_assert(offsetof(MaterialBlock, specular_power) - offsetof(MaterialBlock, ambient) ==
                  offsetof(MaterialLighting, specular_power),
              "a material block's lighting words are read in place");

f32 ambient_colour[4] = {0, 0, 0, 0};
Light light_table[LIGHT_COUNT] = {};
u8 dynamic_lights_enabled = 1;
DynamicLight dynamic_lights[DYNAMIC_LIGHT_COUNT] = {};
LightingSettings lighting_settings = {
    {{0.5f, 2.0f, 3.8f}, {0.5f, 2.0f, 3.8f}, {0.5f, 2.0f, 3.8f}},
    {0, 1, 1, 0},
    2.0f,
    0,
};

namespace {

constexpr f32 LUMA_R = 0.299f, LUMA_G = 0.587f, LUMA_B = 0.114f;
constexpr f32 THIRD = 0.3334f;

// Truncating x 255.99, after clamping so that the conversion is defined for any input.
u32 float_to_byte(f32 f) {
    // Written as a negated test so that NaN also gives 0. At the top, 1.0 becomes 255.99 and
    // truncates to 255; 0.5 becomes 127.
    if (!(f > 0.0f)) return 0;
    if (f > 1.0f) f = 1.0f;
    return static_cast<u32>(f * 255.99f) & 0xFF;
}

void byte_floats(u32 colour, f32 out[4]) {
    // The lowest byte comes out first, so red is in the low byte here, unlike the ARGB word built
    // for the device. A byte of 255 gives about 0.9961, not 1.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<f32>((colour >> (8 * i)) & 0xFF) * BYTE_TO_FLOAT;
}

// The lights the shaders see: light 0 always, then the enabled point lights in order.
int sent_lights(int out[LIGHT_COUNT]) {
    int n = 0;
    out[n++] = 0;
    // With lights 1 and 3 enabled, out holds 0, 1, 3 and the count is 3. Register k then belongs
    // to light out[k], not to light k.
    for (int i = 1; i < LIGHT_COUNT; ++i)
        if (light_table[i].enabled) out[n++] = i;
    return n;
}

void clear_light(int i) { light_table[i] = Light{}; }

}  // namespace

// The floats are kept unclamped for the shader constants; just the packed device colour is clamped
// to 0..1.
void set_ambient_colour(f32 r, f32 g, f32 b, f32 a) {
    ambient_colour[0] = r;
    ambient_colour[1] = g;
    ambient_colour[2] = b;
    ambient_colour[3] = a;
    const u32 argb = (float_to_byte(a) << 24) | (float_to_byte(r) << 16) | (float_to_byte(g) << 8) | float_to_byte(b);
    set_render_state_cached(argb, &cached_ambient, D3DRS_AMBIENT);
}

void set_light_params(int i, f32 x, f32 y, f32 z, f32 r, f32 g, f32 b, f32 a) {
    if (i < 0 || i >= LIGHT_COUNT) return;  // indices come from behaviours too
    Light& light = light_table[i];
    // Light 0 holds a direction and is normalised: (0, 3, 4) becomes (0, 0.6, 0.8). A zero vector
    // becomes straight down, so the shaders and the device get a usable direction.
    if (i == 0) {
        const f32 length = std::sqrt(x * x + y * y + z * z);
        if (length != 0.0f && std::isfinite(length)) {
            x /= length;
            y /= length;
            z /= length;
        }
        if (x == 0.0f && y == 0.0f && z == 0.0f) y = -1.0f;
    }
    light.x = x;
    light.y = y;
    light.z = z;
    light.r = r;
    light.g = g;
    light.b = b;
    light.a = a;
    // The enabled flag follows from the colour: black switches a light off, whatever its position
    // or alpha.
    light.enabled = (r != 0.0f || g != 0.0f || b != 0.0f) ? 1u : 0u;
}

// Leaves light 0 pointing down and all four lights black, hence disabled. The ambient floats
// change here, while the device's ambient state changes in set_ambient_colour.
void reset_lights() {
    ambient_colour[0] = ambient_colour[1] = ambient_colour[2] = ambient_colour[3] = 0.3f;
    for (int i = 0; i < LIGHT_COUNT; ++i) set_light_params(i, 0, 0, 0, 0, 0, 0, 0);
}

void lift_point_light(f32 h, f32* x, f32* y, f32* z) {
    if (exact_light_positions) return;
    const u32 q = get_effective_quality();
    // The default table has three equal rows, so quality matters only once a caller has changed
    // the heights.
    const int row = q <= 2 ? 0 : (q == 3 ? 1 : 2);
    const int column = h < 0.0f ? 0 : (h > 2.5f ? 2 : 1);
    const f32 lifted = lighting_settings.light_heights[row][column];
    // Slides the light along its line through (0, 6, 0), so that from there it appears in the same
    // place. With h = 1 the default height is 2: a light at x = 3, y = 4 has s = (6 - 2) / (6 - 4)
    // = 2 and moves to x = 6, y = 2.
    const f32 below = 6.0f - *y;
    // A light at the viewpoint's own height has no line to slide along: only its height moves.
    if (below != 0.0f) {
        const f32 s = (6.0f - lifted) / below;
        *x *= s;
        *z *= s;
    }
    *y = lifted;
}

// For light 0 the position argument is not read and may be null; for the point lights it must hold
// three floats.
void apply_light(int i, const f32* position) {
    if (i < 0 || i >= LIGHT_COUNT || !d3d_device) return;
    const Light& light = light_table[i];
    D3DLIGHT9 l;
    std::memset(&l, 0, sizeof l);
    l.Type = i == 0 ? D3DLIGHT_DIRECTIONAL : D3DLIGHT_POINT;
    l.Diffuse = {light.r, light.g, light.b, 1.0f};
    const f32 luminance = LUMA_R * light.r + LUMA_G * light.g + LUMA_B * light.b;
    l.Specular = {luminance, luminance, luminance, 1.0f};
    const f32 px = i == 0 ? light.x : position[0];
    const f32 py = i == 0 ? light.y : position[1];
    const f32 pz = i == 0 ? light.z : position[2];
    l.Position = {px, py, pz + world_z_offset};
    // Direct3D reads Direction for a directional light and Position for a point light, so both can
    // be filled for either type.
    l.Direction = {px, py, pz};
    l.Range = 1000.0f;
    // The other attenuation factors stay 0 from the memset, so a point light keeps full strength
    // out to its range.
    l.Attenuation0 = 1.0f;
    d3d_device->SetLight(i, &l);
    d3d_device->LightEnable(i, light.enabled ? TRUE : FALSE);
}

void apply_all_lights(f32 h) {
    for (int i = 0; i < LIGHT_COUNT; ++i) {
        // Works on a copy: lifting the table entry itself would make the next call start from an
        // already moved light.
        f32 p[3] = {light_table[i].x, light_table[i].y, light_table[i].z};
        if (i > 0) lift_point_light(h, &p[0], &p[1], &p[2]);
        apply_light(i, p);
    }
}

// ---- shader constants -----------------------------------------------------

void upload_ambient_constant() { set_vs_constants(VS_AMBIENT, ambient_colour, 1); }

void upload_ambient_reflectance(u32 reflectance) {
    f32 r[4];
    byte_floats(reflectance, r);
    const f32 c[4] = {ambient_colour[0] * r[0], ambient_colour[1] * r[1], ambient_colour[2] * r[2],
                      ambient_colour[3] * r[3]};
    set_vs_constants(VS_AMBIENT, c, 1);
}

void upload_light_colours() {
    int sent[LIGHT_COUNT];
    const int n = sent_lights(sent);
    for (int k = 0; k < n; ++k) {
        const Light& l = light_table[sent[k]];
        // The fourth component carries the light's luminance; the diffuse and specular variants
        // put 0.3334 times the colour sum there instead.
        const f32 c[4] = {l.r, l.g, l.b, LUMA_R * l.r + LUMA_G * l.g + LUMA_B * l.b};
        set_vs_constants(VS_LIGHT_COLOURS + k, c, 1);
    }
}

namespace {

// The n-th sent light's colour times the diffuse bytes, with 0.3334 x their sum in w.
void diffuse_light_colour(const Light& l, const f32 d[4], f32 out[4]) {
    out[0] = l.r * d[0];
    out[1] = l.g * d[1];
    out[2] = l.b * d[2];
    out[3] = THIRD * (out[0] + out[1] + out[2]);
}

}  // namespace

void upload_light_colours_diffuse(u32 diffuse) {
    f32 d[4];
    byte_floats(diffuse, d);
    int sent[LIGHT_COUNT];
    const int n = sent_lights(sent);
    for (int k = 0; k < n; ++k) {
        f32 c[4];
        diffuse_light_colour(light_table[sent[k]], d, c);
        set_vs_constants(VS_LIGHT_COLOURS + k, c, 1);
    }
}

void upload_light_colours_specular(u32 diffuse, u32 specular) {
    const Light& sun = light_table[0];
    // The normalised sum of the eye vector and light 0's direction. If the two cancel exactly the
    // vector stays zero, which avoids a division by zero.
    f32 h[3] = {eye_vector[0] + sun.x, eye_vector[1] + sun.y, eye_vector[2] + sun.z};
    const f32 length = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    if (length != 0.0f) {
        h[0] /= length;
        h[1] /= length;
        h[2] /= length;
    }
    const f32 half[4] = {h[0], h[1], h[2], sun.x};
    set_vs_constants(VS_HALF_VECTOR, half, 1);

    f32 d[4], s[4];
    byte_floats(diffuse, d);
    byte_floats(specular, s);
    int sent[LIGHT_COUNT];
    const int n = sent_lights(sent);
    for (int k = 0; k < n; ++k) {
        f32 c[4];
        diffuse_light_colour(light_table[sent[k]], d, c);
        set_vs_constants(VS_LIGHT_COLOURS + k, c, 1);
        // The specular colour is scaled by the light's brightness after the diffuse
        // multiplication, so a black diffuse gives no highlight.
        const f32 m = c[3];
        const f32 sc[4] = {s[0] * m, s[1] * m, s[2] * m, s[3] * m};
        set_vs_constants(VS_SPECULAR_COLOURS + k, sc, 1);
    }
}

// Walks the lights in the order sent_lights uses, so position k belongs to colour k. Light 0 is a
// direction and therefore gets neither the lift nor the Z offset.
int upload_light_positions(f32 h) {
    const Light& sun = light_table[0];
    const f32 c[4] = {sun.x, sun.y, sun.z, 0.5f};
    set_vs_constants(VS_LIGHT_POSITIONS, c, 1);
    int n = 1;
    for (int i = 1; i < LIGHT_COUNT; ++i) {
        const Light& l = light_table[i];
        if (!l.enabled) continue;
        f32 x = l.x, y = l.y, z = l.z;
        lift_point_light(h, &x, &y, &z);
        const f32 p[4] = {x, y, z + world_z_offset, 0.5f};
        set_vs_constants(VS_LIGHT_POSITIONS + n, p, 1);
        ++n;
    }
    return n;
}

// Sums the enabled lights' brightness and scales it by the factor byte. The result is not clamped:
// two white lights with factor 255 give about 1.99.
void compute_light_intensity(u8 factor, f32 out[4]) {
    f32 sum = 0.0f;
    for (int i = 0; i < LIGHT_COUNT; ++i) {
        const Light& l = light_table[i];
        if (l.enabled) sum += THIRD * (l.r + l.g + l.b);
    }
    const f32 t = static_cast<f32>(factor) / 255.99f * sum;
    out[0] = out[1] = out[2] = out[3] = t;
}

void compute_specular_curve(f32 power, f32* a, f32* b) {
    static const f32 P[] = {1, 7.5f, 10, 16, 19, 22, 26, 35, 44, 53, 64, 75};
    static const f32 A[] = {-0.35f, -0.72f, -0.74f, -0.78f, -0.79f, -0.74f, -0.71f, -0.67f, -0.62f, -0.60f, -0.55f, -0.53f};
    static const f32 B[] = {0, 0, 0, 0, 0, -0.08f, -0.14f, -0.25f, -0.39f, -0.47f, -0.64f, -0.73f};
    constexpr int count = 12;
    // NaN would fail both range tests and spread through the interpolation into the shader
    // constants.
    if (std::isnan(power)) power = 1.0f;
    if (power < P[0]) {
        *a = A[0] + (power - P[0]) * (-0.37f / 6.5f);
        *b = 0.0f;
        return;
    }
    if (power >= P[count - 1]) {
        *a = A[count - 1];
        *b = B[count - 1] - (power - P[count - 1]) * (0.02f / 21.0f);
        return;
    }
    // k stops at 10 at the latest, so row k + 1 exists.
    int k = 0;
    while (k + 1 < count - 1 && power >= P[k + 1]) ++k;
    const f32 t = (power - P[k]) / (P[k + 1] - P[k]);
    *a = A[k] + (A[k + 1] - A[k]) * t;
    *b = B[k] + (B[k + 1] - B[k]) * t;
}

// Light colours take pixel shader registers from 0 up, and with at most four lights they stop
// before register 4. Registers 4 and 5 carry the two specular curve values in their fourth
// components.
void upload_material_lighting(const MaterialLighting* m) {
    f32 specular[4], diffuse[4], reflectance[4];
    byte_floats(m->specular, specular);
    byte_floats(m->diffuse, diffuse);
    byte_floats(m->ambient, reflectance);
    int sent[LIGHT_COUNT];
    const int n = sent_lights(sent);
    for (int k = 0; k < n; ++k) {
        const Light& l = light_table[sent[k]];
        // The red byte of the specular colour scales every light's specular intensity.
        const f32 c[4] = {l.r, l.g, l.b, THIRD * (l.r + l.g + l.b) * specular[0]};
        set_ps_constants(k, c, 1);
    }
    f32 a, b;
    compute_specular_curve(m->specular_power, &a, &b);
    const f32 c4[4] = {diffuse[0], diffuse[1], diffuse[2], a};
    const f32 c5[4] = {ambient_colour[0] * reflectance[0], ambient_colour[1] * reflectance[1],
                       ambient_colour[2] * reflectance[2], b};
    const f32 c6[4] = {0, 0, 0, 0};
    set_ps_constants(4, c4, 1);
    set_ps_constants(5, c5, 1);
    set_ps_constants(6, c6, 1);
}

// Differs from upload_material_lighting in multiplying the diffuse colour into each light
// beforehand, gathering the specular intensities in register 4 and passing the specular power
// itself instead of curve values.
void upload_material_lighting_packed(const MaterialLighting* m) {
    f32 specular[4], diffuse[4], reflectance[4];
    byte_floats(m->specular, specular);
    byte_floats(m->diffuse, diffuse);
    byte_floats(m->ambient, reflectance);
    int sent[LIGHT_COUNT];
    const int n = sent_lights(sent);
    // Entries past the last sent light stay 0, so unused lights add no specular intensity.
    f32 intensities[4] = {0, 0, 0, 0};
    for (int k = 0; k < n; ++k) {
        const Light& l = light_table[sent[k]];
        // The fourth component keeps what the register held.
        f32 c[4] = {0, 0, 0, 0};
        if (d3d_device) d3d_device->GetPixelShaderConstantF(k, c, 1);
        c[0] = l.r * diffuse[0];
        c[1] = l.g * diffuse[1];
        c[2] = l.b * diffuse[2];
        set_ps_constants(k, c, 1);
        intensities[k] = THIRD * (c[0] + c[1] + c[2]) * specular[0];
    }
    set_ps_constants(4, intensities, 1);
    const f32 c5[4] = {ambient_colour[0] * reflectance[0], ambient_colour[1] * reflectance[1],
                       ambient_colour[2] * reflectance[2], ambient_colour[3] * reflectance[3]};
    set_ps_constants(5, c5, 1);
    const f32 c6[4] = {2.0f, -1.0f, 0.0f, m->specular_power};
    set_ps_constants(6, c6, 1);
}

// ---- dynamic lights -------------------------------------------------------

namespace {

void free_dynamic_light(int slot) {
    dynamic_lights[slot] = DynamicLight{};
    // The table entry must be cleared too, or the light would go on shining with its last colour.
    clear_light(slot + 1);
}

bool frame_in_keys(const DynamicLight& d) {
    // Valid frames run from 0 up to, but not including, key_count, so truncating one gives a valid
    // key index. NaN and an empty key list both fail.
    return d.frame >= 0.0f && d.frame < static_cast<f32>(d.key_count);
}

}  // namespace

// Takes the first free slot; when all three are in use the request is dropped. The key array and
// the owner are kept as pointers and read on later updates, so both must stay readable until the
// slot is freed. Nothing shines before the next update_dynamic_lights.
void add_dynamic_light(SceneObject* owner, const LightKey* keys, const Vec3* offset, u32 key_count, i32 jump_frame,
                       i32 loop_start, i32 loop_end, u32 spare) {
    if (!dynamic_lights_enabled || !owner || !keys) return;
    for (DynamicLight& d : dynamic_lights) {
        if (d.owner) continue;
        d.owner = owner;
        d.owner_serial = owner->serial;
        d.keys = keys;
        d.key_count = key_count;
        d.jump_frame = jump_frame;
        d.loop_start = loop_start;
        d.loop_end = loop_end;
        d.spare = spare;
        d.frame = 0.0f;
        for (int k = 0; k < 3; ++k) d.position[k] = owner->transform.position[k];
        d.offset[0] = offset ? offset->x : 0.0f;
        d.offset[1] = offset ? offset->y : 0.0f;
        d.offset[2] = offset ? offset->z : 0.0f;
        return;
    }
}

// Does not free the slot. The zeroed serial no longer matches an owner with a nonzero one, so the
// next update treats that owner as gone and takes the jump frame if there is one.
void detach_dynamic_lights(SceneObject* owner) {
    for (DynamicLight& d : dynamic_lights)
        if (d.owner && d.owner == owner) d.owner_serial = 0;
}

void set_dynamic_light_offset(SceneObject* owner, const Vec3* offset) {
    if (!offset) return;
    for (DynamicLight& d : dynamic_lights) {
        if (!d.owner || d.owner != owner) continue;
        d.offset[0] = offset->x;
        d.offset[1] = offset->y;
        d.offset[2] = offset->z;
    }
}

void update_dynamic_lights(f32 dt) {
    if (!dynamic_lights_enabled) return;
    for (int i = 0; i < DYNAMIC_LIGHT_COUNT; ++i) {
        DynamicLight& d = dynamic_lights[i];
        if (!d.owner) continue;
        const SceneObject* owner = d.owner;
        for (int k = 0; k < 3; ++k) d.position[k] = owner->transform.position[k] + d.offset[k];
        // Keys play at 30 per second: a dt of 0.05 advances 1.5 frames.
        d.frame += 30.0f * dt;
        // Past the last key the light ends; the remaining slots wait for the next frame.
        if (!frame_in_keys(d)) {
            free_dynamic_light(i);
            return;
        }
        // The serial tells the original owner from another object that has since taken over the
        // same record.
        const bool alive = owner->state == OBJECT_ACTIVE && owner->serial == d.owner_serial;
        // The jump happens once. Clearing the loop bounds with it lets the light play from there
        // through its last key and end. Without a jump frame, the light goes on with its keys and
        // loop after the owner is gone.
        if (!alive && d.jump_frame != -1) {
            d.frame = static_cast<f32>(d.jump_frame);
            d.jump_frame = d.loop_start = d.loop_end = -1;
        }
        // Any overshoot is dropped: with a loop of 10 to 20, frame 20.4 returns to exactly 10. The
        // end-of-keys test ran earlier, so a step that reaches key_count ends the light before it
        // can loop.
        if (d.loop_start != -1 && d.loop_end != -1 && d.frame > static_cast<f32>(d.loop_end))
            d.frame = static_cast<f32>(d.loop_start);
        // Jump and loop frames come from behaviours: one outside the keys ends the light.
        if (!frame_in_keys(d)) {
            free_dynamic_light(i);
            return;
        }
        // Frame 3.5 mixes keys 3 and 4 in equal parts. The last key has no successor and is mixed
        // with itself, holding its colour until the light ends.
        const u32 k = static_cast<u32>(d.frame);
        const f32 t = d.frame - static_cast<f32>(k);
        const LightKey& a = d.keys[k];
        const LightKey& b = k + 1 < d.key_count ? d.keys[k + 1] : a;
        const auto mix = [t](u8 x, u8 y) { return static_cast<f32>(x) * (1.0f - t) + static_cast<f32>(y) * t; };
        // Intensity scales all three colours: red 200 at intensity 128 gives about 0.78 x 0.5 =
        // 0.39. An intensity of 0 disables the table entry, but the slot keeps running.
        const f32 intensity = mix(a.intensity, b.intensity) / 255.99f;
        set_light_params(i + 1, d.position[0], d.position[1], d.position[2], mix(a.red, b.red) / 255.99f * intensity,
                         mix(a.green, b.green) / 255.99f * intensity, mix(a.blue, b.blue) / 255.99f * intensity, 0.0f);
    }
}

void clear_dynamic_lights() {
    for (int i = 0; i < DYNAMIC_LIGHT_COUNT; ++i) free_dynamic_light(i);
}

void enable_dynamic_lights(bool enable) {
    // While this is off, adding and updating return at once. Switching off also empties the slots,
    // so switching on again starts without dynamic lights.
    dynamic_lights_enabled = enable ? 1 : 0;
    if (!enable)
        for (DynamicLight& d : dynamic_lights) d = DynamicLight{};
}

// Hands out the live settings, not a copy; changed heights take effect the next time a point light
// is lifted.
LightingSettings* get_lighting_settings() { return &lighting_settings; }
