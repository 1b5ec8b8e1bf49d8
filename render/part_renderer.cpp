// The part renderer: one ordinary part of a scene object per call, shaded by its material's
// model on the plain paths (fixed function, or vertex shaders for morph layouts); the bump
// paths live in part_bump_paths.cpp.
#include "render/part_renderer.h"

#include <cmath>
#include <cstring>

#include "render/blend_modes.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/shader_library.h"
#include "render/state_cache.h"
#include "render/texture_slots.h"
#include "render/vertex_formats.h"

// Stands in for a missing material. draw_part copies its block into such parts and draws with its
// flags and textures.
Material default_material;

// ---- small routines -------------------------------------------------------

D3DXMATRIX* multiply_matrices(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // `out` may be one of the factors, as D3DXMatrixMultiply allows. Callers build products in
    // place this way.
    return D3DXMatrixMultiply(out, a, b);
}

D3DXMATRIX* set_identity_matrix(D3DXMATRIX* out) {
    *out = identity_matrix;
    return out;
}

u32 swap_red_blue(u32 colour) {
    // Alpha and green stay where they are while the outer two colour bytes change places:
    // 0xFF112233 becomes 0xFF332211. Applying it twice gives the first value back.
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

void colour_to_floats(u32 colour, f32 out[4]) {
    // The lowest byte becomes component 0. Colours with red in bits 16-23 must go through
    // argb_to_floats, or red and blue come out exchanged.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<f32>((colour >> (8 * i)) & 0xFF) * BYTE_TO_FLOAT;
}

void multiply_colours(f32 out[4], const f32 a[4], const f32 b[4]) {
    for (int i = 0; i < 4; ++i) out[i] = a[i] * b[i];
}

void argb_to_floats(u32 argb, f32 out[4]) { colour_to_floats(swap_red_blue(argb), out); }

namespace {

constexpr f32 FIXED_BYTE = 0.003921569f;  // 1 / 255

D3DCOLORVALUE fixed_colour(u32 bytes) {
    // The lowest byte is red here, as in colour_to_floats. The default diffuse 0x00B2B2B2 gives
    // 178 / 255, about 0.698, in each colour channel and an alpha of 0.
    return {(bytes & 0xFF) * FIXED_BYTE, ((bytes >> 8) & 0xFF) * FIXED_BYTE, ((bytes >> 16) & 0xFF) * FIXED_BYTE,
            ((bytes >> 24) & 0xFF) * FIXED_BYTE};
}

void set_material(const D3DMATERIAL9& m) {
    if (d3d_device) d3d_device->SetMaterial(&m);
}

void colour_stage(u32 stage, u32 op, u32 arg1, u32 arg2 = D3DTA_CURRENT) {
    set_texture_stage_state_cached(op, cached_colour_op, stage, D3DTSS_COLOROP);
    // A disabled stage reads no arguments, and SELECTARG1 does not read the second. The ones not
    // read are left as they were, so a later operation that needs them must pass its own.
    if (op == D3DTOP_DISABLE) return;
    set_texture_stage_state_cached(arg1, cached_colour_arg1, stage, D3DTSS_COLORARG1);
    if (op != D3DTOP_SELECTARG1) set_texture_stage_state_cached(arg2, cached_colour_arg2, stage, D3DTSS_COLORARG2);
}

void alpha_stage(u32 stage, u32 op, u32 arg1, u32 arg2 = D3DTA_CURRENT) {
    set_texture_stage_state_cached(op, cached_alpha_op, stage, D3DTSS_ALPHAOP);
    if (op == D3DTOP_DISABLE) return;
    set_texture_stage_state_cached(arg1, cached_alpha_arg1, stage, D3DTSS_ALPHAARG1);
    if (op != D3DTOP_SELECTARG1) set_texture_stage_state_cached(arg2, cached_alpha_arg2, stage, D3DTSS_ALPHAARG2);
}

void transform_flags(u32 stage, u32 flags) {
    set_texture_stage_state_cached(flags, cached_texture_transform_flags, stage, D3DTSS_TEXTURETRANSFORMFLAGS);
}

void texcoord_index(u32 stage, u32 value) {
    set_texture_stage_state_cached(value, cached_texcoord_index, stage, D3DTSS_TEXCOORDINDEX);
}

void local_viewer(bool on) { set_render_state_bool_cached(on, &cached_local_viewer, D3DRS_LOCALVIEWER); }

void set_texture_matrix(u32 device_stage, const D3DXMATRIX& m) {
    if (d3d_device)
        d3d_device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + device_stage), &m);
}

void set_transposed_constants(u32 reg, const D3DXMATRIX& m) {
    f32 rows[16];
    // Rows and columns are exchanged so that a shader gets each output component from one dot
    // product with one constant. The translation of the fourth row ends up in the w components.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) rows[r * 4 + c] = m.m[c][r];
    set_vs_constants(reg, rows, 4);
}

// Light selection depends on the height of the object, not of the part. The owner must not be
// null, which draw_part has checked.
f32 owner_height(const ObjectPart* part) { return part->owner->transform.position[1]; }

void upload_morph_weights(const ObjectPart* part) { set_vs_constants(VS_MORPH_WEIGHTS, part->morph_weights, 1); }

// Fixed-function lighting of the plain paths.
void fixed_function_lighting(const ObjectPart* part, u32 flags) {
    const MaterialBlock& b = part->block;
    D3DMATERIAL9 m;
    std::memset(&m, 0, sizeof m);
    if (!(flags & RENDER_LIT)) {
        // An unlit part must also switch off what the part before it left on, so returning without
        // this call would light it with old settings.
        clear_fixed_function_lighting();
        return;
    }
    const bool specular = (flags & RENDER_SPECULAR) != 0;
    set_render_state_bool_cached(TRUE, &cached_lighting, D3DRS_LIGHTING);
    set_render_state_bool_cached(specular, &cached_specular_enable, D3DRS_SPECULARENABLE);
    m.Diffuse = fixed_colour(b.diffuse);
    m.Ambient = fixed_colour(b.ambient);
    if (specular) {
        // Without the specular flag both fields keep the zeros of the memset.
        m.Specular = fixed_colour(b.specular);
        m.Power = b.specular_power;
    }
    set_material(m);
    apply_all_lights(owner_height(part));
    local_viewer(true);
}

// Vertex-shader lighting of the plain paths on morph layouts; returns the lights sent.
u32 shader_lighting(const ObjectPart* part, u32 flags) {
    const MaterialBlock& b = part->block;
    upload_morph_weights(part);
    const int n = upload_light_positions(owner_height(part));
    upload_ambient_reflectance(b.ambient);
    // The two branches send different constants, and the callers choose shader method 1 or 0 from
    // the same flag. Flag test and method have to stay in step.
    if (flags & RENDER_SPECULAR) {
        const f32 power[4] = {0, 0, 0, b.specular_power};
        set_vs_constants(VS_SPECULAR_POWER, power, 1);
        upload_light_colours_specular(b.diffuse, b.specular);
    } else {
        upload_light_colours_diffuse(b.diffuse);
    }
    local_viewer(false);
    // Held within the rows of the shader tables. Zero remains a valid row here, unlike on the bump
    // paths, which raise it to 1.
    return static_cast<u32>(n < 0 ? 0 : (n >= static_cast<int>(SHADER_LIGHT_COUNTS) ? SHADER_LIGHT_COUNTS - 1 : n));
}

bool is_morph(VertexFormat format) { return format >= 100 && format < 1000; }

u32 part_layout(const ObjectPart* part) { return layout_index(part->owner->mesh_a.vertex_format); }

// Whether the draw will read its transforms from the constants: only when the path's shader
// exists for the layout (decided after the shader has been ensured).
bool uses_shader(IDirect3DVertexShader9* const row[SHADER_LAYOUTS], const ObjectPart* part) {
    // A layout number at or above the table size stands for a format without a place in the shader
    // tables, so the bound is tested before the row is read.
    const u32 layout = part_layout(part);
    return layout < SHADER_LAYOUTS && row[layout] != nullptr;
}

void draw_flat(ObjectPart* part, VertexFormat format) {
    // Flat models draw nothing for morph layouts.
    if (is_morph(format)) return;
    clear_fixed_function_lighting();
    // The part's colour word is the whole result: stage 0 passes the factor through for both
    // colour and alpha, and the mesh's textures are not read.
    set_texture_factor(part->block.colour[1]);
    colour_stage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR);
    alpha_stage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR);
    colour_stage(1, D3DTOP_DISABLE, 0);
    alpha_stage(1, D3DTOP_DISABLE, 0);
    for (u32 s = 0; s < 4; ++s) transform_flags(s, D3DTTFF_DISABLE);
    apply_all_lights(owner_height(part));
    ensure_position_shader(format);
    draw_mesh_buffers(part, position_shaders, nullptr, false);
}

// The stage setup of models 3 and 4.
void textured_stages(u32 flags) {
    // Colour is texture times light when lit and the texture alone when not; stage 1 then
    // multiplies by the part's colour. Alpha is the texture's times the part's in both cases and
    // does not depend on the lights.
    if (flags & RENDER_LIT) colour_stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    else colour_stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE);
    colour_stage(1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TFACTOR);
    colour_stage(2, D3DTOP_DISABLE, 0);
    alpha_stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE);
    alpha_stage(1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TFACTOR);
    alpha_stage(2, D3DTOP_DISABLE, 0);
    // Stage 0 is left out because the caller sets its transform and flags.
    for (u32 s = 1; s < 4; ++s) transform_flags(s, D3DTTFF_DISABLE);
}

// The stage setup of models 5 and 6: the second texture added, scaled by the factor's alpha.
void layered_stages(u32 flags) {
    // Lit, stage 0 uses the light's result and the part's colour enters only through its alpha.
    // Unlit, the part's colour takes the place of the light.
    if (flags & RENDER_LIT) colour_stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    else colour_stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
    // MULTIPLYADD is the one operation here with a third argument: the result of stage 0 is
    // argument 0, to which texture times factor alpha is added. With an alpha of 0.5 half of the
    // second texture is added.
    set_texture_stage_state_cached(D3DTA_CURRENT, cached_colour_arg0, 1, D3DTSS_COLORARG0);
    colour_stage(1, D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE);
    colour_stage(2, D3DTOP_DISABLE, 0);
    alpha_stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE);
    alpha_stage(1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TFACTOR);
    alpha_stage(2, D3DTOP_DISABLE, 0);
    // Stages 0 and 1 both carry textures, and their transforms come from the caller.
    for (u32 s = 2; s < 4; ++s) transform_flags(s, D3DTTFF_DISABLE);
}

const u32* block_words(const ObjectPart* part) { return reinterpret_cast<const u32*>(&part->block); }

IDirect3DVertexShader9* const no_shaders[SHADER_LAYOUTS] = {};

void draw_textured(ObjectPart* part, const Material* material, u32 flags, VertexFormat format) {
    set_texture_factor(part->block.colour[1]);
    fixed_function_lighting(part, flags);
    textured_stages(flags);
    // Table row and lighting constants depend on one another: the method follows the specular
    // flag, and n is the count that shader_lighting has just sent. Other layouts keep n at 0.
    const u32 method = (flags & RENDER_SPECULAR) ? 1 : 0;
    u32 n = 0;
    if (is_morph(format)) {
        n = shader_lighting(part, flags);
        ensure_texture_shader(method, n, format);
    }
    IDirect3DVertexShader9* const* row = texture_shaders[method][n];
    // The shader must have been ensured by now: uses_shader looks into the table to decide whether
    // the transform goes to constants or to the fixed pipeline. Asked earlier, it would miss a
    // shader made just above.
    set_stage_texture_transform(block_words(part), 0, 1, uses_shader(row, part));
    bind_material_stage(&part->block, material, 1, 0);
    draw_mesh_buffers(part, row, nullptr, false);
}

void draw_reflective(ObjectPart* part, const Material* material, u32 flags, VertexFormat format) {
    set_texture_factor(part->block.colour[1]);
    fixed_function_lighting(part, flags);
    textured_stages(flags);
    // The reflection picture is the only texture of this model, so material stage 2 sits on device
    // stage 0.
    bind_material_stage(&part->block, material, 2, 0);
    const u32 method = (flags & RENDER_SPECULAR) ? 1 : 0;
    u32 n = 0;
    if (is_morph(format)) {
        n = shader_lighting(part, flags);
        ensure_reflection_shader(method, n, format);
    }
    IDirect3DVertexShader9* const* row = reflection_shaders[method][n];
    const bool shader = uses_shader(row, part);
    set_reflection_transform(0, shader);
    // The reflection vector follows the eye only with a local viewer, lit or not.
    if (!shader) local_viewer(true);
    draw_mesh_buffers(part, row, nullptr, false);
    // On the fixed path set_reflection_transform makes stage 0 generate its coordinates. Without
    // this reset the next textured part would be mapped by reflection as well.
    texcoord_index(0, 0);
}

void draw_textured_reflective(ObjectPart* part, const Material* material, u32 flags, VertexFormat format) {
    set_texture_factor(part->block.colour[1]);
    fixed_function_lighting(part, flags);
    layered_stages(flags);
    bind_material_stage(&part->block, material, 1, 0);
    bind_material_stage(&part->block, material, 2, 1);
    const u32 method = (flags & RENDER_SPECULAR) ? 1 : 0;
    u32 n = 0;
    if (is_morph(format)) {
        n = shader_lighting(part, flags);
        ensure_texture_reflection_shader(method, n, format);
    }
    IDirect3DVertexShader9* const* row = texture_reflection_shaders[method][n];
    const bool shader = uses_shader(row, part);
    set_stage_texture_transform(block_words(part), 0, 1, shader);
    set_reflection_transform(1, shader);
    // The generated reflection vector needs the local viewer here too, and an unlit part has not
    // switched it on in fixed_function_lighting.
    if (!shader) local_viewer(true);
    draw_mesh_buffers(part, row, nullptr, false);
    // Gives stage 1 its own coordinate set again after the generated one.
    texcoord_index(1, 1);
}

void draw_second_layer(ObjectPart* part, const Material* material, u32 flags) {
    set_texture_factor(part->block.colour[1]);
    fixed_function_lighting(part, flags);
    layered_stages(flags);
    bind_material_stage(&part->block, material, 1, 0);
    bind_material_stage(&part->block, material, 2, 1);
    set_stage_texture_transform(block_words(part), 0, 1, false);
    set_stage_texture_transform(block_words(part), 1, 2, false);
    // Both layers read the mesh's first coordinate set, each with its own transform. The usual set
    // 1 is restored after the draw.
    texcoord_index(1, 0);
    // No vertex shader for any layout: a morph mesh draws nothing here.
    draw_mesh_buffers(part, no_shaders, nullptr, false);
    texcoord_index(1, 1);
}

void depth_prepass(ObjectPart* part, VertexFormat format) {
    // Only depth is written, so the blended draw that follows is tested against the part's own
    // surfaces. The colours set below never reach the target, and the full mask has to be back
    // before the next draw.
    set_colour_write_mask(0);
    clear_fixed_function_lighting();
    colour_stage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR);
    alpha_stage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR);
    colour_stage(1, D3DTOP_DISABLE, 0);
    alpha_stage(1, D3DTOP_DISABLE, 0);
    upload_morph_weights(part);
    ensure_position_shader(format);
    draw_mesh_buffers(part, position_shaders, nullptr, false);
    set_colour_write_mask(0xF);
}

}  // namespace

void clear_fixed_function_lighting() {
    D3DMATERIAL9 m;
    // A zeroed material leaves no colour or power behind from the last lit part. The bump paths
    // start with this call too.
    std::memset(&m, 0, sizeof m);
    set_material(m);
    set_render_state_bool_cached(FALSE, &cached_specular_enable, D3DRS_SPECULARENABLE);
    set_render_state_bool_cached(FALSE, &cached_lighting, D3DRS_LIGHTING);
}

// ---- texture animation and stage bindings ---------------------------------

namespace {
u32 usable_frames(const Material* material, u32 stage) {
    const u32 count = material->frame_count[stage];
    // The count is limited to the size of the handle array, so a record with a larger number
    // cannot lead to a read beyond it.
    return count > MATERIAL_MAX_FRAMES ? MATERIAL_MAX_FRAMES : count;
}
}  // namespace

void advance_texture_animation(MaterialBlock* block, const Material* material, f32 dt) {
    for (u32 s = 0; s < MATERIAL_STAGES; ++s) {
        const u32 count = usable_frames(material, s);
        // Speed scales the material's frame rate: at 30 frames per second, speed 1 and dt = 0.05
        // the position moves 1.5 frames. A negative speed plays backwards, and the default of 0
        // stands still.
        f32 position = block->anim_position[s] + block->anim_speed[s] * material->frame_rate[s] * dt;
        // A stage without frames, or a position a plug-in made non-finite, rests on frame 0.
        if (count == 0 || !std::isfinite(position)) {
            block->anim_position[s] = 0.0f;
            continue;
        }
        const bool loop = block->anim_loop[s] != 0;
        const f32 last = static_cast<f32>(count - 1);
        // With 4 frames, 4.7 returns to 0 when looping and stays at 3 when not. Running backwards,
        // -0.5 goes to 3 or stays at 0. The part beyond the end is dropped, not carried into the
        // next round.
        if (std::trunc(position) >= static_cast<f32>(count)) position = loop ? 0.0f : last;
        if (position < 0.0f) position = loop ? last : 0.0f;
        block->anim_position[s] = position;
    }
}

TextureId current_stage_frame(const MaterialBlock* block, const Material* material, u32 stage) {
    const u32 count = usable_frames(material, stage);
    const f32 position = block->anim_position[stage];
    // The position is checked again because the block belongs to the part and may have changed
    // since the last advance, or never have been advanced with this material.
    if (count == 0 || !std::isfinite(position) || position < 0.0f) return material->textures[stage][0];
    const f32 frame = std::trunc(position);
    // The comparison is made in floats before the conversion, since converting a float too large
    // for a u32 is undefined. A position past the end shows the last frame.
    const u32 index = frame >= static_cast<f32>(count) ? count - 1 : static_cast<u32>(frame);
    return material->textures[stage][index];
}

void bind_material_stage(const MaterialBlock* block, const Material* material, u32 material_stage,
                         u32 device_stage) {
    // The frame comes from the part's block, while wrapping and filtering come from the material.
    // Parts that share a material can therefore show different frames of it.
    bind_texture(device_stage, current_stage_frame(block, material, material_stage),
                 material->clamp[material_stage] != 0, material->linear_filter[material_stage] != 0);
}

void set_stage_texture_transform(const u32* block, u32 device_stage, u32 material_stage, bool for_shader) {
    // Both numbers index fixed arrays; a stage out of range changes nothing.
    if (material_stage >= MATERIAL_STAGES || device_stage >= CACHED_STAGES) return;
    f32 uv[4];
    // The block arrives as 32-bit words, hence the byte offset divided by 4. Each stage has four
    // floats, scale u and v, then offset u and v, so stage 2 begins 8 words into the array.
    std::memcpy(uv, block + offsetof(MaterialBlock, uv_transform) / 4 + 4 * material_stage, sizeof uv);
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, uv[0], uv[1], 1.0f);
    if (for_shader) {
        // For a shader the coordinate has w = 1, so the offsets belong in the fourth row. With
        // scale 2 and offset 0.5, u = 0.25 becomes 0.25 * 2 + 0.5 = 1. The fixed transform is
        // disabled because the shader applies this one.
        m.m[3][0] = uv[2];
        m.m[3][1] = uv[3];
        transform_flags(device_stage, D3DTTFF_DISABLE);
        set_transposed_constants(VS_TEXTURE_TRANSFORMS + 4 * device_stage, m);
    } else {
        // A two-component coordinate enters as (u, v, 1, 0): the offsets sit in the third row.
        m.m[2][0] = uv[2];
        m.m[2][1] = uv[3];
        transform_flags(device_stage, D3DTTFF_COUNT2);
        set_texture_matrix(device_stage, m);
    }
}

void set_reflection_transform(u32 device_stage, bool for_shader) {
    if (device_stage >= CACHED_STAGES) return;
    D3DXMATRIX inverse, scaling, rotation, translation, r;
    // The inverse view turns a direction from camera space into the world's axes, so the
    // reflection stays put as the camera turns. A view that cannot be inverted is treated as the
    // identity.
    if (!D3DXMatrixInverse(&inverse, nullptr, &view_matrix)) inverse = identity_matrix;
    D3DXMatrixScaling(&scaling, 0.5f, 0.5f, 0.5f);
    // 4.712389 is three quarters of a turn, which brings the world's z into the second coordinate.
    // Together with the halving and the shift by 0.5, a direction's x and z in -1..1 land in 0..1:
    // straight up, (0, 1, 0), meets the picture's centre.
    D3DXMatrixRotationX(&rotation, 4.712389f);
    D3DXMatrixTranslation(&translation, 0.5f, 0.5f, 0.0f);
    multiply_matrices(&r, &inverse, &scaling);
    multiply_matrices(&r, &r, &rotation);
    multiply_matrices(&r, &r, &translation);
    if (for_shader) {
        transform_flags(device_stage, D3DTTFF_DISABLE);
        set_transposed_constants(VS_TEXTURE_TRANSFORMS + 4 * device_stage, r);
    } else {
        set_texture_matrix(device_stage, r);
        transform_flags(device_stage, D3DTTFF_COUNT2);
        // Replaces the stage's coordinate set with the generated vector. The setting outlasts this
        // draw, so callers put the plain index back.
        texcoord_index(device_stage, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | device_stage);
    }
}

// ---- drawing --------------------------------------------------------------

bool draw_mesh_buffers(ObjectPart* part, IDirect3DVertexShader9* const shaders[6], IDirect3DPixelShader9* pixel_shader,
                       bool tangents_only) {
    // True means that the buffers, the declaration and the shaders are bound and the draw was
    // issued, which the second specular pass of model 3 builds on. On false nothing was sent to
    // the device.
    if (!d3d_device || !part || !part->owner) return false;
    const Mesh& mesh = part->owner->mesh_a;
    const VertexFormat format = mesh.vertex_format;
    const u32 stride = get_vertex_stride(format);
    if (stride == 0) return false;
    // Odd format numbers are the ones with tangents, which the bump shaders need.
    if (tangents_only && !(format & 1)) return false;
    // The point-only formats belong to the particle and shadow drawers, and a morph layout has
    // no fixed-function path: neither is drawn here.
    const u32 layout = layout_index(format);
    if (layout >= SHADER_LAYOUTS) return false;
    IDirect3DVertexShader9* shader = shaders ? shaders[layout] : nullptr;
    // A null entry means the fixed pipeline for static layouts, but a morph layout is refused
    // without a shader.
    if (is_morph(format) && !shader) return false;
    const u32* range = part->range_a;
    if (!mesh.vertex_buffer || !mesh.index_buffer || range[3] == 0) return false;
    // The range holds first vertex, vertex count, first triangle and triangle count. Subtracting
    // avoids the wrap a sum could have: with 100 vertices and a start of 40, a count of 60 passes
    // and 61 is refused. The first test keeps the subtraction itself from going below zero.
    if (range[0] > mesh.vertex_count || range[1] > mesh.vertex_count - range[0] ||
        range[2] > mesh.triangle_count || range[3] > mesh.triangle_count - range[2])
        return false;

    d3d_device->SetStreamSource(0, mesh.vertex_buffer, 0, stride);
    set_vertex_declaration(vertex_declarations[vertex_declaration_index(format)]);
    if (!shader) {
        set_fvf_cached(get_vertex_fvf(format));
        d3d_device->SetVertexShader(nullptr);
    } else {
        d3d_device->SetVertexShader(shader);
    }
    // Null is passed on purpose by the plain paths: it removes the last bump shader so that the
    // texture stages count again.
    d3d_device->SetPixelShader(pixel_shader);
    d3d_device->SetIndices(mesh.index_buffer);
    // The indices are relative to range[0], which the device adds to each one. Triangles become a
    // start index by multiplying by 3.
    d3d_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(range[0]), 0, range[1], 3 * range[2],
                                     range[3]);
    return true;
}

void draw_part(ObjectPart* part, f32 dt) {
    if (!part || !part->owner) return;
    Material* material = part->material;
    if (!material) {
        // The copy is made on every draw, so changes to the block of a part without a material,
        // its colours and animation positions included, last only until that part is drawn again.
        part->block = default_material.block;
        material = &default_material;
    }
    const u32 flags = material->render_flags;
    // The low three bits are switches: flags of 26 are 3 * 8 + 2, model 3 with specular.
    const u32 model = flags >> RENDER_MODEL_SHIFT;
    const u32 quality = get_effective_quality();
    // Below quality 2 a bump-mapped material falls back to the plain path of the same model.
    const bool bump = (flags & RENDER_BUMP) && quality >= 2;
    const VertexFormat format = part->owner->mesh_a.vertex_format;

    // Only blended parts get the depth pass. It runs before this part's own depth-write setting
    // and relies on writing being on, which the last line of this function restores for the next
    // part.
    if (part->block.depth_prepass && part->block.blend_mode) depth_prepass(part, format);
    set_blend_mode(part->block.blend_mode);
    // Whatever else the field controls, a nonzero value keeps the part out of the depth buffer in
    // this draw.
    set_z_write_enable(part->block.no_shadow == 0);

    // Time moves on once per call, before any path picks its frames; drawing a part twice in a
    // frame with the same dt runs its animation at double speed.
    if (model >= 3 && model <= 6) advance_texture_animation(&part->block, material, dt);
    if (model <= 1) {
        draw_flat(part, format);
    } else if (model >= 3 && model <= 6 && bump) {
        draw_part_bump(part, material, model, quality);
    } else {
        switch (model) {
        case 3: draw_textured(part, material, flags, format); break;
        case 4: draw_reflective(part, material, flags, format); break;
        case 5: draw_textured_reflective(part, material, flags, format); break;
        case 6: draw_second_layer(part, material, flags); break;
        default: break;  // model 2 and anything above 6 draw nothing
        }
    }
    set_z_write_enable(true);
}
