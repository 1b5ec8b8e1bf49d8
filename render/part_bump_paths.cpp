// The bump paths of shading models 3 to 6: vertex and pixel shaders of versions 1.1 (quality 2
// and, for the reflective models, 3), 1.2 (model 3 at quality 3) and 2.0 (quality 4), with the
// material stages bound where each pixel shader samples them.
#include <cstring>
#include <initializer_list>

#include "render/blend_modes.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/part_renderer.h"
#include "render/shader_library.h"
#include "render/state_cache.h"
#include "render/vertex_formats.h"

namespace {

const u32* block_words(const ObjectPart* part) { return reinterpret_cast<const u32*>(&part->block); }
// Views the block from its ambient field onwards as a MaterialLighting, so the fields there must
// keep the order and sizes of that struct.
const MaterialLighting* lighting_of(const ObjectPart* part) {
    return reinterpret_cast<const MaterialLighting*>(&part->block.ambient);
}
f32 owner_height(const ObjectPart* part) { return part->owner->transform.position[1]; }

u32 clamp_lights(int n) {
    // The result indexes the shader tables. No lights counts as one, so row 0 is not used on these
    // paths, and a larger number is held to the last row.
    if (n < 1) return 1;
    return n >= static_cast<int>(SHADER_LIGHT_COUNTS) ? SHADER_LIGHT_COUNTS - 1 : static_cast<u32>(n);
}

u32 lights_sent(const ObjectPart* part) { return clamp_lights(upload_light_positions(owner_height(part))); }

void part_colour_constant(const ObjectPart* part, u32 reg) {
    f32 c[4];
    argb_to_floats(part->block.colour[1], c);
    set_ps_constants(reg, c, 1);
}

// A linear map from the specular power: the default power of 10 gives -0.01437 - 0.67447 =
// -0.68884. The result goes into the fourth component of pixel constant 4.
f32 specular_exponent_term(const ObjectPart* part) { return part->block.specular_power * -0.001437f - 0.67447f; }

void specular_intensity_constant(const ObjectPart* part) {
    f32 c[4];
    // Only the lowest byte of the specular colour counts here; the other channels are ignored.
    compute_light_intensity(static_cast<u8>(part->block.specular & 0xFF), c);
    set_ps_constants(2, c, 1);
}

// The constants of the version 1.1 paths of models 3 and 6; returns the lights sent.
u32 ps11_constants(const ObjectPart* part) {
    const MaterialBlock& b = part->block;
    f32 colour[4], ambient[4], diffuse[4], c[4];
    // The part's colour has red in bits 16-23, while the material's colours have it in the lowest
    // byte. argb_to_floats swaps the two, so that the products below multiply red by red and blue
    // by blue.
    argb_to_floats(b.colour[1], colour);
    colour_to_floats(b.ambient, ambient);
    colour_to_floats(b.diffuse, diffuse);
    multiply_colours(c, colour, ambient);
    // Constant 0 is the ambient share, part colour times material ambient times scene ambient.
    // Constant 1 below is the diffuse share and leaves the scene's ambient out, because the lights
    // supply their own colours.
    multiply_colours(c, c, ambient_colour);
    set_ps_constants(0, c, 1);
    multiply_colours(c, colour, diffuse);
    set_ps_constants(1, c, 1);
    specular_intensity_constant(part);
    set_ps_constant(4, 0, 0, 0, specular_exponent_term(part));
    set_ps_constant(5, 0, 0, 0, b.lighting_term);
    const u32 n = lights_sent(part);
    upload_light_colours();
    return n;
}

// The constants of the version 1.1 paths of models 4 and 5; returns the lights sent.
u32 bump_environment_constants(const ObjectPart* part, u32 flags) {
    specular_intensity_constant(part);
    set_ps_constant(4, 0, 0, 0, specular_exponent_term(part));
    // An identity matrix with luminance scale 1 and offset 0 hands the bump offsets on unchanged.
    // These states take a float's bit pattern, hence float_bits. They sit on device stage 1, where
    // the paths that call this bind material stage 2.
    set_texture_stage_state_cached(float_bits(1.0f), cached_bump_env_mat00, 1, D3DTSS_BUMPENVMAT00);
    set_texture_stage_state_cached(float_bits(0.0f), cached_bump_env_mat01, 1, D3DTSS_BUMPENVMAT01);
    set_texture_stage_state_cached(float_bits(0.0f), cached_bump_env_mat10, 1, D3DTSS_BUMPENVMAT10);
    set_texture_stage_state_cached(float_bits(1.0f), cached_bump_env_mat11, 1, D3DTSS_BUMPENVMAT11);
    set_texture_stage_state_cached(float_bits(1.0f), cached_bump_env_lscale, 1, D3DTSS_BUMPENVLSCALE);
    set_texture_stage_state_cached(float_bits(0.0f), cached_bump_env_loffset, 1, D3DTSS_BUMPENVLOFFSET);
    part_colour_constant(part, 0);
    if (flags & RENDER_LIT) {
        upload_ambient_reflectance(part->block.ambient);
        upload_light_colours_diffuse(part->block.diffuse);
        return lights_sent(part);
    }
    // An unlit part gets full white as its ambient and the shader row for one light, the lowest
    // one these paths use.
    const f32 full[4] = {1, 1, 1, 1};
    set_vs_constants(VS_AMBIENT, full, 1);
    // The one-light shader still reads light 0's direction: send it, so that it is never the
    // previous draw's.
    upload_light_positions(owner_height(part));
    return 1;
}

struct Binding {
    u32 device_stage;
    u32 material_stage;
};

// Each pair reads device stage first, material stage second: {0, 3} puts material stage 3 on
// device stage 0. bind_material_stage takes the two the other way round, so they are exchanged in
// the call.
void bind(const ObjectPart* part, const Material* material, std::initializer_list<Binding> bindings) {
    for (const Binding& b : bindings) bind_material_stage(&part->block, material, b.material_stage, b.device_stage);
}

// Stage transform of material stage s for the shader in cK: device stage (K - 8) / 4.
void stage_to(const ObjectPart* part, u32 material_stage, u32 reg) {
    // Register 16 belongs to device stage (16 - 8) / 4 = 2. Registers must lie on multiples of
    // four from c8, since a transform fills four of them.
    set_stage_texture_transform(block_words(part), (reg - VS_TEXTURE_TRANSFORMS) / 4, material_stage, true);
}
void reflection_to(u32 reg) { set_reflection_transform((reg - VS_TEXTURE_TRANSFORMS) / 4, true); }

// An index past the table gives no pixel shader instead of a read beyond its end. Slots 0 to 7 are
// pairs whose odd member is the specular one; the later ones are a base plus the light count, such
// as 18 + 2 = 20.
IDirect3DPixelShader9* slot(u32 index) { return index < PIXEL_SHADER_SLOTS ? pixel_shaders[index] : nullptr; }

}  // namespace

// Expects a part with an owner and a material that is not null, as draw_part arranges. Each path
// binds its textures, sends its constants and then ensures the vertex shader for its light count
// before it reads the table. The same count chooses the pixel shader, so both halves agree on the
// number of lights.
void draw_part_bump(ObjectPart* part, const Material* material, u32 model, u32 quality) {
    const u32 flags = material->render_flags;
    const bool specular = (flags & RENDER_SPECULAR) != 0;
    const VertexFormat format = part->owner->mesh_a.vertex_format;

    // The shaders do the lighting and the texture transforms themselves. What a plain draw left
    // switched on in the fixed pipeline is turned off first.
    clear_fixed_function_lighting();
    for (u32 s = 0; s < CACHED_STAGES; ++s)
        set_texture_stage_state_cached(D3DTTFF_DISABLE, cached_texture_transform_flags, s,
                                       D3DTSS_TEXTURETRANSFORMFLAGS);
    // Formats from 100 up are blended from several keys and need their weights; smaller ones have
    // none to send.
    if (format >= 100) set_vs_constants(VS_MORPH_WEIGHTS, part->morph_weights, 1);

    switch (model) {
    case 3:
        if (quality == 2) {
            bind(part, material, {{0, 0}, {2, 1}});
            stage_to(part, 0, 8);
            stage_to(part, 1, 16);
            const u32 n = ps11_constants(part);
            ensure_texture_shader(2, n, format);
            draw_mesh_buffers(part, texture_shaders[2][n], slot(specular ? 1 : 0), true);
        } else if (quality == 3 || !specular) {
            bind(part, material, {{0, 0}, {1, 1}});
            stage_to(part, 0, 8);
            stage_to(part, 1, 12);
            const u32 n = lights_sent(part);
            upload_material_lighting(lighting_of(part));
            // Specular with one or two lights fits in a single pass: n = 2 takes method 4 and
            // pixel slot 15. With n = 3, or without specular, it is method 3 and slot 8 + n, so 11
            // for three lights.
            const u32 m = specular && n < 3 ? 4 : 3;
            ensure_texture_shader(m, n, format);
            const bool drawn = draw_mesh_buffers(part, texture_shaders[m][n], slot(m == 4 ? 13 + n : 8 + n), true);
            // With three lights and more the 1.2 shader has no room for the specular term: it is
            // added in a second pass over the same range.
            if (specular && n >= 3 && drawn) {
                // One-to-one blending adds this pass to the first. The mode is left set, which is
                // harmless to later parts because draw_part chooses the mode for every part.
                set_blend_mode(BLEND_ONE_ONE);
                ensure_texture_shader(4, n, format);
                IDirect3DVertexShader9* shader = texture_shaders[4][n][layout_index(format)];
                if (shader) {
                    // This call goes straight to the device and relies on the first
                    // draw_mesh_buffers for the stream, the indices, the declaration and the range
                    // check. That is why a first pass that returned false must skip it.
                    const u32* range = part->range_a;
                    d3d_device->SetVertexShader(shader);
                    d3d_device->SetPixelShader(slot(13 + n));
                    d3d_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(range[0]), 0, range[1],
                                                     3 * range[2], range[3]);
                }
            }
        } else {
            bind(part, material, {{0, 0}, {1, 1}});
            stage_to(part, 0, 8);
            stage_to(part, 1, 12);
            const u32 n = lights_sent(part);
            upload_material_lighting_packed(lighting_of(part));
            ensure_texture_shader(5, n, format);
            draw_mesh_buffers(part, texture_shaders[5][n], slot(18 + n), true);
        }
        break;
    case 4:
        if (quality <= 3) {
            // The reflection picture, material stage 2, has to share device stage 1 with the
            // bump-environment states and with the reflection transform in c12. Material stage 0
            // moves to device stage 2 for that reason.
            bind(part, material, {{0, 3}, {1, 2}, {2, 0}});
            stage_to(part, 3, 8);
            reflection_to(12);
            stage_to(part, 0, 16);
            const u32 n = bump_environment_constants(part, flags);
            ensure_reflection_shader(2, n, format);
            draw_mesh_buffers(part, reflection_shaders[2][n], slot(specular ? 3 : 2), true);
        } else {
            bind(part, material, {{0, 0}, {1, 2}, {2, 3}});
            stage_to(part, 1, 8);
            reflection_to(12);
            const u32 n = lights_sent(part);
            upload_material_lighting_packed(lighting_of(part));
            ensure_reflection_ps2_shader(n, format);
            draw_mesh_buffers(part, reflection_ps2_shaders[n], slot(23 + n), true);
        }
        break;
    case 5:
        if (quality <= 3) {
            // As in model 4, with material stage 1 added on device stage 3 and its transform in
            // c20, the register group of that same stage.
            bind(part, material, {{0, 3}, {1, 2}, {2, 0}, {3, 1}});
            stage_to(part, 3, 8);
            reflection_to(12);
            stage_to(part, 0, 16);
            stage_to(part, 1, 20);
            const u32 n = bump_environment_constants(part, flags);
            ensure_texture_reflection_shader(2, n, format);
            draw_mesh_buffers(part, texture_reflection_shaders[2][n], slot(specular ? 5 : 4), true);
        } else {
            // Textures and transforms are numbered separately here: material stage 1 is sampled on
            // device stage 3, but its transform goes into c8. Changing one of the two lists does
            // not call for the same change in the other.
            bind(part, material, {{0, 0}, {1, 2}, {2, 3}, {3, 1}});
            stage_to(part, 1, 8);
            reflection_to(12);
            const u32 n = lights_sent(part);
            upload_material_lighting_packed(lighting_of(part));
            // Model 5 shares its vertex shaders with model 4 at this quality. What differs is the
            // part colour in constant 7 and the pixel shaders, which start from 28 instead of 23.
            part_colour_constant(part, 7);
            ensure_reflection_ps2_shader(n, format);
            draw_mesh_buffers(part, reflection_ps2_shaders[n], slot(28 + n), true);
        }
        break;
    case 6:
        if (quality <= 3) {
            bind(part, material, {{0, 0}, {2, 1}, {3, 2}});
            stage_to(part, 0, 8);
            stage_to(part, 1, 16);
            stage_to(part, 2, 20);
            const u32 n = ps11_constants(part);
            // ps11_constants already uses the part's colour inside constants 0 and 1; constant 6
            // carries it once more by itself.
            part_colour_constant(part, 6);
            ensure_layer_bump_shader(n);
            // The static-layout shader serves every tangent layout (a morph mesh shows its first key).
            IDirect3DVertexShader9* const row[SHADER_LAYOUTS] = {
                layer_bump_shaders[n], layer_bump_shaders[n], layer_bump_shaders[n],
                layer_bump_shaders[n], layer_bump_shaders[n], layer_bump_shaders[n]};
            draw_mesh_buffers(part, row, slot(specular ? 7 : 6), true);
        } else {
            // Three textures on the first three device stages, but only material stages 1 and 2
            // have a transform sent, in c8 and c12.
            bind(part, material, {{0, 0}, {1, 1}, {2, 2}});
            stage_to(part, 1, 8);
            stage_to(part, 2, 12);
            const u32 n = lights_sent(part);
            upload_material_lighting_packed(lighting_of(part));
            part_colour_constant(part, 7);
            ensure_layer_ps2_shader(n, format);
            draw_mesh_buffers(part, layer_ps2_shaders[n], slot(33 + n), true);
        }
        break;
    default: break;
    }
}
