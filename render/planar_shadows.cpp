// Planar shadows: for each enabled light the part's geometry is projected onto its own ground
// plane just below y = 0 and subtracted from the colour buffer as white x alpha.
#include "render/planar_shadows.h"

#include <cmath>
#include <cstring>

#include "render/blend_modes.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/part_renderer.h"
#include "render/state_cache.h"
#include "render/texture_slots.h"
#include "render/vertex_formats.h"

u8 flat_shadows = 0;

void set_flat_shadows(u8 on) { flat_shadows = on; }

// Computes d0 x identity minus the outer product of plane and light, for row vectors; the divide
// by w finishes the projection. With the light at (0, 10, 0) and the plane y = 0, d0 is 10 and the
// vertex (2, 5, 0) becomes (20, 0, 0, 5), that is (4, 0, 0), where the ray from the light meets
// the ground.
D3DXMATRIX* build_shadow_matrix(D3DXMATRIX* out, f32 lx, f32 ly, f32 lz, f32 a, f32 b, f32 c, f32 d) {
    const f32 ground[4] = {a, b, c, d};
    const f32 light[4] = {lx, ly, lz, 1.0f};
    const f32 d0 = a * lx + b * ly + c * lz + d;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = (i == j ? d0 : 0.0f) - ground[i] * light[j];
    if (flat_shadows) {
        // The shadow keeps a third of the object's height instead of lying on the ground.
        const u32 third_bits = 0x3EAAAA3Bu;
        f32 third;
        std::memcpy(&third, &third_bits, sizeof third);
        // Only the y column is replaced; x, z and w keep the projection, so the reduced height is
        // still divided by w.
        out->m[0][1] = out->m[2][1] = out->m[3][1] = 0.0f;
        out->m[1][1] = third;
    }
    return out;
}

namespace {

void stencil_state(u32 value, u32* cache, D3DRENDERSTATETYPE state) { set_render_state_cached(value, cache, state); }

// The point the shadow of light i is cast from; false when there is none.
bool light_point(int i, f32 p[3]) {
    const Light& light = light_table[i];
    if (i == 0) {
        // Light 0 is treated as a direction: the point lies against it, so (0, -1, 0) gives a
        // height of 15.
        p[0] = -15.0f * light.x;
        p[1] = -15.0f * light.y;
        p[2] = world_z_offset - 15.0f * light.z;
        return true;
    }
    if (exact_light_positions) {
        p[0] = light.x;
        // The floor of 0.5 keeps the point above the ground plane, so d0 in build_shadow_matrix
        // stays positive.
        p[1] = light.y < 0.5f ? 0.5f : light.y;
        p[2] = light.z + world_z_offset;
        return true;
    }
    // Moves the light to height h along the line through it from (0, 6, 0). With h = 4 and the
    // light at y = 2, f is 2 / 4 = 0.5, so x and z are halved.
    const f32 h = lighting_settings.shadow_height;
    const f32 below = 6.0f - light.y;
    // A light at the viewpoint's height has no line to slide along: only its height moves.
    const f32 f = below != 0.0f ? (6.0f - h) / below : 1.0f;
    p[0] = f * light.x;
    p[1] = h;
    p[2] = f * light.z + world_z_offset;
    // A light very close to height 6 can make f overflow; such a light casts no shadow.
    return std::isfinite(p[0]) && std::isfinite(p[2]);
}

// A brighter light takes more away, so its shadow is darker. White (1, 1, 1) gives 0.34965 and
// alpha 89; as light 0 it gives 26.
u32 shadow_factor(int i) {
    const Light& light = light_table[i];
    f32 s = (light.r + light.g + light.b) * 0.333f * 0.35f;
    if (i == 0) s *= 0.3f;
    // Written as a negation so that NaN also becomes 0.
    if (!(s > 0.0f)) s = 0.0f;
    if (s > 1.0f) s = 1.0f;
    const u32 alpha = static_cast<u32>(s * 255.99f) & 0xFF;
    return (alpha << 24) | 0x00FFFFFFu;
}

}  // namespace

// Draws with whatever world transform is on the device, so the caller sets the projected one
// first. A part with triangles in range_b uses mesh_b, otherwise range_a of mesh_a.
void draw_shadow_geometry(ObjectPart* part) {
    if (!d3d_device || !part || !part->owner) return;
    SceneObject* owner = part->owner;
    const bool shadow_mesh = part->range_b[3] != 0;
    const Mesh& mesh = shadow_mesh ? owner->mesh_b : owner->mesh_a;
    const u32* range = shadow_mesh ? part->range_b : part->range_a;
    const VertexFormat format = mesh.vertex_format;
    const u32 stride = get_vertex_stride(format);
    if (stride == 0 || !mesh.vertex_buffer || !mesh.index_buffer) return;
    // Ranges hold first vertex, vertex count, first triangle, triangle count. Comparing each count
    // with what remains after the start avoids a sum that could wrap past the check.
    if (range[0] > mesh.vertex_count || range[1] > mesh.vertex_count - range[0] || range[2] > mesh.triangle_count ||
        range[3] > mesh.triangle_count - range[2])
        return;
    u32 fvf;
    switch (format) {
    case VERTEX_PNT: fvf = 0x112; break;
    case VERTEX_PNTT: fvf = 0x40212; break;
    case VERTEX_P: fvf = 0x002; break;
    case VERTEX_P2: fvf = 0x012; break;
    case VERTEX_P3: fvf = 0x10112; break;
    default: return;  // morph layouts cast no shadow
    }
    d3d_device->SetStreamSource(0, mesh.vertex_buffer, 0, stride);
    if (format == VERTEX_PNT || format == VERTEX_PNTT)
        set_vertex_declaration(vertex_declarations[vertex_declaration_index(format)]);
    set_fvf_cached(fvf);
    // The projection arrives through SetTransform and the colour through the texture factor, both
    // of which belong to the fixed-function pipeline, so no shader may stay bound.
    d3d_device->SetVertexShader(nullptr);
    d3d_device->SetPixelShader(nullptr);
    // Projected shadows are tested against depth but leave none behind. Afterwards writing is
    // switched on regardless of its earlier state.
    if (!flat_shadows) set_z_write_enable(false);
    d3d_device->SetIndices(mesh.index_buffer);
    // Indices count from the range's first vertex, which is passed as the base; the start index is
    // three per skipped triangle.
    d3d_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(range[0]), 0, range[1], 3 * range[2],
                                     range[3]);
    if (!flat_shadows) set_z_write_enable(true);
}

// Sets the shared blend, stage and stencil states once, then draws the geometry again for each
// light that qualifies. The device's world transform is left at the last shadow's matrix, while
// world_matrix itself is untouched.
void draw_part_shadow(ObjectPart* part, bool textured) {
    if (!part || !part->owner || part->particle_system || lighting_settings.flags[2] == 0) return;
    const int first = lighting_settings.flags[3] != 0 ? 0 : 1;

    clear_fixed_function_lighting();
    set_blend_mode(BLEND_SUBTRACT);
    set_texture_stage_state_cached(D3DTOP_SELECTARG1, cached_colour_op, 0, D3DTSS_COLOROP);
    set_texture_stage_state_cached(D3DTA_TFACTOR, cached_colour_arg1, 0, D3DTSS_COLORARG1);
    set_texture_stage_state_cached(D3DTOP_DISABLE, cached_colour_op, 1, D3DTSS_COLOROP);
    const Material* material = part->material;
    if (textured && material) {
        // The texture's alpha scales the shadow's, so transparent texels subtract nothing.
        bind_texture(0, current_stage_frame(&part->block, material, 1), material->clamp[1] != 0,
                     material->linear_filter[1] != 0);
        set_texture_stage_state_cached(D3DTOP_MODULATE, cached_alpha_op, 0, D3DTSS_ALPHAOP);
        set_texture_stage_state_cached(D3DTA_TFACTOR, cached_alpha_arg1, 0, D3DTSS_ALPHAARG1);
        set_texture_stage_state_cached(D3DTA_TEXTURE, cached_alpha_arg2, 0, D3DTSS_ALPHAARG2);
    } else {
        set_texture_stage_state_cached(D3DTOP_SELECTARG1, cached_alpha_op, 0, D3DTSS_ALPHAOP);
        set_texture_stage_state_cached(D3DTA_TFACTOR, cached_alpha_arg1, 0, D3DTSS_ALPHAARG1);
    }
    set_texture_stage_state_cached(D3DTOP_DISABLE, cached_alpha_op, 1, D3DTSS_ALPHAOP);
    if (!textured) {
        // Each light owns one stencil bit, so overlapping triangles darken a pixel once per light.
        // For light 2 the bit is 4: the first triangle finds 0, passes and writes 4; the next
        // finds 4 and is rejected. LIGHT_COUNT must therefore fit the stencil buffer's bits.
        stencil_state(TRUE, &cached_stencil_enable, D3DRS_STENCILENABLE);
        stencil_state(D3DSTENCILOP_KEEP, &cached_stencil_fail, D3DRS_STENCILFAIL);
        stencil_state(D3DSTENCILOP_KEEP, &cached_stencil_zfail, D3DRS_STENCILZFAIL);
        stencil_state(D3DSTENCILOP_REPLACE, &cached_stencil_pass, D3DRS_STENCILPASS);
        stencil_state(D3DCMP_NOTEQUAL, &cached_stencil_func, D3DRS_STENCILFUNC);
    }

    if (part->block.no_shadow == 0) {
        const f32 object_y = part->owner->transform.position[1];
        for (int i = first; i < LIGHT_COUNT; ++i) {
            if (!light_table[i].enabled) continue;
            f32 p[3];
            if (!light_point(i, p)) continue;
            // The test uses the owner's height, not the part's: objects at or above the light
            // point, or at 2.5 and higher, cast nothing.
            if (!(object_y < p[1] && object_y < 2.5f)) continue;
            D3DXMATRIX shadow, world;
            // The plane sits at y = -0.001 x i, so light 3 projects to -0.003 and the shadows of
            // different lights are not coplanar.
            build_shadow_matrix(&shadow, p[0], p[1], p[2], 0.0f, 1.0f, 0.0f, 0.001f * static_cast<f32>(i));
            multiply_matrices(&world, &world_matrix, &shadow);
            d3d_device->SetTransform(D3DTS_WORLD, &world);
            set_texture_factor(shadow_factor(i));
            if (!textured) {
                const u32 bit = 1u << i;
                stencil_state(bit, &cached_stencil_ref, D3DRS_STENCILREF);
                stencil_state(bit, &cached_stencil_mask, D3DRS_STENCILMASK);
                stencil_state(bit, &cached_stencil_write_mask, D3DRS_STENCILWRITEMASK);
            }
            draw_shadow_geometry(part);
        }
    }
    // Only the enable is put back; the other stencil, blend and stage settings remain as set here.
    if (!textured) stencil_state(FALSE, &cached_stencil_enable, D3DRS_STENCILENABLE);
}
