// Drawing the sea of water_surface and its ten parameters.
#include <cmath>
#include <cstring>

#include "compat/d3dx9/d3dx9.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/state_cache.h"
#include "render/vertex_formats.h"
#include "render/water_surface.h"
#include "render/planar_shadows.h"

namespace {

// A disabled stage ends the cascade, so its arguments no longer matter and are left as they were.
void set_colour_stage(u32 stage, u32 op, u32 arg1, u32 arg2) {
    set_texture_stage_state_cached(op, cached_colour_op, stage, D3DTSS_COLOROP);
    if (op == D3DTOP_DISABLE) return;
    set_texture_stage_state_cached(arg1, cached_colour_arg1, stage, D3DTSS_COLORARG1);
    set_texture_stage_state_cached(arg2, cached_colour_arg2, stage, D3DTSS_COLORARG2);
}

// There is no second argument because the operations used here, SELECTARG1 and DISABLE, do not
// read it.
void set_alpha_stage(u32 stage, u32 op, u32 arg1) {
    set_texture_stage_state_cached(op, cached_alpha_op, stage, D3DTSS_ALPHAOP);
    if (op != D3DTOP_DISABLE) set_texture_stage_state_cached(arg1, cached_alpha_arg1, stage, D3DTSS_ALPHAARG1);
}

// Specular is switched off in both cases, so turning lighting on never brings fixed-function
// highlights back.
void set_lighting(bool on) {
    set_render_state_bool_cached(on ? TRUE : FALSE, &cached_lighting, D3DRS_LIGHTING);
    set_render_state_bool_cached(FALSE, &cached_specular_enable, D3DRS_SPECULARENABLE);
}

// While flat_shadows is set, both the off and the on call do nothing, so drawing the sea leaves
// depth writing as it found it.
void set_depth_writing(bool on) {
    if (!flat_shadows) set_z_write_enable(on);
}

void set_texture_transforms_off(u32 first) {
    for (u32 s = first; s < 4; ++s)
        set_texture_stage_state_cached(D3DTTFF_DISABLE, cached_texture_transform_flags, s, D3DTSS_TEXTURETRANSFORMFLAGS);
}

// The lowest byte is red and the highest alpha, unlike a D3DCOLOR: 0x80FF4000 gives red 0, green
// 0.25, blue 1 and alpha 0.5.
D3DCOLORVALUE byte_colour(u32 bytes) {
    return {static_cast<f32>(bytes & 0xFF) / 255.0f, static_cast<f32>((bytes >> 8) & 0xFF) / 255.0f,
            static_cast<f32>((bytes >> 16) & 0xFF) / 255.0f, static_cast<f32>(bytes >> 24) / 255.0f};
}

// The grid's vertices stay fixed around the origin; only this translation carries the sea along z
// with the level.
void set_sea_world() {
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0.0f, 0.0f, world_z_offset);
    set_world_matrix(&world);
}

void set_vs(u32 reg, f32 x, f32 y, f32 z, f32 w) {
    const f32 c[4] = {x, y, z, w};
    set_vs_constants(reg, c, 1);
}

void set_shaders(IDirect3DVertexShader9* vs, IDirect3DPixelShader9* ps) {
    d3d_device->SetVertexShader(vs);
    d3d_device->SetPixelShader(ps);
}

// The floor's refraction rows: u' = u + 0.6 distortion du, v' = v / 12 + (z - 2) / 48 + 0.05 distortion dv.
void set_floor_rows(f32 distortion) {
    set_vs(8, 0.6f * distortion, 0.0f, 1.0f, 0.0f);
    // The grid is 4 units deep and shows a twelfth of the texture, so 48 units make a full repeat:
    // an offset of 14 shifts v by 12 / 48 = 0.25. run_update places the floor with the same two
    // factors, and they must stay equal or the simulation's mask slides away from the visible
    // floor.
    set_vs(9, 0.0f, 0.05f * distortion, 0.083333336f, (world_z_offset - 2.0f) * 0.020833334f);
}

}  // namespace

// A strip of N indices holds N - 2 triangles. Stream, indices, declaration and shaders must be set
// beforehand.
void WaterSurface::draw_grid() {
    d3d_device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, grid_vertex_count, 0, grid_index_count - 2);
}

// Below quality 3 the sea is one fixed-function pass with an animated texture. From 3 up it uses
// the maps made by run_update, either in a single per-pixel pass or in several blended passes.
// Both routes finish with shaders off and depth writing turned back on through set_depth_writing.
void WaterSurface::draw() {
    // A surface whose creation failed draws nothing.
    if (!d3d_device || quality == 0 || !grid_vb || !grid_ib) return;

    if (quality < 3) {
        set_lighting(false);
        set_zero_material();
        set_depth_writing(false);
        set_texture_transforms_off(1);
        // v' = 3 v + z - 2, u' = 3 u: three repeats across, scrolling with the level.
        D3DXMATRIX scaling;
        D3DXMatrixScaling(&scaling, 3.0f, 3.0f, 1.0f);
        // Two-component texture coordinates enter the transform as (u, v, 1), so the third row
        // acts as the translation.
        scaling._32 = world_z_offset - 2.0f;
        d3d_device->SetTransform(D3DTS_TEXTURE0, &scaling);
        set_texture_stage_state_cached(D3DTTFF_COUNT2, cached_texture_transform_flags, 0, D3DTSS_TEXTURETRANSFORMFLAGS);

        set_lighting(true);
        D3DMATERIAL9 material = {};
        material.Diffuse = byte_colour(diffuse_colour);
        material.Ambient = byte_colour(ambient_reflectance);
        d3d_device->SetMaterial(&material);
        apply_all_lights(-1.0f);
        set_render_state_bool_cached(TRUE, &cached_local_viewer, D3DRS_LOCALVIEWER);

        set_colour_stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        // The frame's alpha brightens it.
        set_colour_stage(1, D3DTOP_ADD, D3DTA_CURRENT, D3DTA_CURRENT | D3DTA_ALPHAREPLICATE);
        set_colour_stage(2, D3DTOP_DISABLE, 0, 0);
        set_alpha_stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE);
        set_alpha_stage(1, D3DTOP_SELECTARG1, D3DTA_CURRENT);
        set_alpha_stage(2, D3DTOP_DISABLE, 0);
        set_blend_mode(BLEND_OFF);

        // update counts this clock in frames, so 12.7 shows frame 12. The range test keeps the
        // index within 0 to 63 whatever the clock holds.
        u32 frame = anim_clock >= 0.0f && anim_clock < 64.0f ? static_cast<u32>(anim_clock) : 0;
        bind_texture(0, frames[frame], false, true);

        set_sea_world();
        set_vertex_declaration(vertex_declarations[vertex_declaration_index(VERTEX_PNTT)]);
        set_shaders(nullptr, nullptr);
        d3d_device->SetStreamSource(0, grid_vb, 0, 44);
        d3d_device->SetIndices(grid_ib);
        draw_grid();
        set_depth_writing(true);
        return;
    }

    const f32 rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    set_vs_constants(VS_PART_ROTATION_T, rows, 3);
    set_sea_world();
    // The light constants carry no z offset: the shaders see the grid in its own coordinates.
    const f32 saved_offset = world_z_offset;
    world_z_offset = 0.0f;
    u32 n = static_cast<u32>(upload_light_positions(-1.0f));
    world_z_offset = saved_offset;
    // The shader variants cover one to four lights, so n is kept in that range before it becomes
    // an array index; with no light the one-light variant runs.
    if (n < 1) n = 1;
    if (n > 4) n = 4;
    const f32 identity_rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    set_vs_constants(VS_WORLD, identity_rows, 4);

    set_lighting(false);
    set_zero_material();
    set_depth_writing(false);
    set_vertex_declaration(vertex_declarations[vertex_declaration_index(VERTEX_PNTT)]);
    d3d_device->SetStreamSource(0, grid_vb, 0, 44);
    d3d_device->SetIndices(grid_ib);
    set_texture_transforms_off(0);
    for (u32 s = 0; s < 4; ++s) {
        set_sampler_state_cached(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        set_sampler_state_cached(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        set_sampler_state_cached(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        set_sampler_state_cached(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    set_blend_mode(BLEND_OFF);

    const MaterialLighting fields = {ambient_reflectance, diffuse_colour, specular_level, specular_power};
    upload_material_lighting(&fields);

    // The eye is tilted down for the sea's highlights.
    f32 e[4] = {0, 0, 0, 0};
    // The eye constant is read back so that the untouched value can be restored after the passes.
    d3d_device->GetVertexShaderConstantF(VS_EYE, e, 1);
    {
        // Only y changes before normalising: an eye of (0, 5, -5) becomes (0, 0, -5) and then (0,
        // 0, -1).
        D3DXVECTOR3 tilted(e[0], e[1] - 5.0f, e[2]);
        D3DXVec3Normalize(&tilted, &tilted);
        const f32 c26[4] = {tilted.x, tilted.y, tilted.z, 0.0f};
        set_vs_constants(VS_EYE, c26, 1);
    }

    // create loads either the per-pixel set or the refraction set, depending on its quality, so
    // the shader pointer is tested along with the current quality.
    if (get_effective_quality() >= 4 && per_pixel_vs[0]) {
        upload_material_lighting_packed(&fields);
        draw_per_pixel(n);
    } else if (refraction_vs[0]) {
        // With three or four lights the diffuse and highlight parts get passes of their own. The
        // arrays hold just those two variants, hence the index n - 3.
        if (n >= 3) {
            d3d_device->SetTexture(0, normal_map);
            set_shaders(diffuse_vs[n - 3], diffuse_ps[n - 3]);
            draw_grid();
            // The refraction pass that follows is multiplied onto the diffuse light just drawn.
            // With one or two lights blending stays off and refraction is the first pass.
            set_blend_mode(BLEND_MULTIPLY);
        }
        d3d_device->SetTexture(0, dudv_map);
        bind_texture(2, floor_texture, true, true);
        d3d_device->SetTexture(3, normal_map);
        // Stages 0 and 3 were set directly on the device, so bind_texture's memory of them has to
        // be dropped.
        forget_stage_texture(0);
        forget_stage_texture(3);
        // Three and four lights share the last variant: n = 1, 2, 3, 4 gives k = 0, 1, 2, 2.
        const u32 k = n < 3 ? n - 1 : 2;
        set_shaders(refraction_vs[k], refraction_ps[k]);
        set_floor_rows(distortion);
        draw_grid();

        set_ps_constant(6, reflection_strength, reflection_strength, reflection_strength, reflection_strength);
        bind_texture(2, reflection_texture, true, true);
        // The reflection is added to the refraction already in the frame, so it has to be drawn
        // after it.
        set_blend_mode(BLEND_ONE_ONE);
        set_shaders(mirror_vs[k], mirror_ps[k]);
        draw_grid();

        if (n >= 3) {
            d3d_device->SetTexture(0, normal_map);
            set_shaders(specular_vs[n - 3], specular_ps[n - 3]);
            set_blend_mode(BLEND_ADD);
            draw_grid();
        }
    }

    // Puts the untilted eye back for whatever is drawn next.
    set_vs_constants(VS_EYE, e, 1);
    set_depth_writing(true);
    // Without this, later fixed-function drawing would still run through the sea's shaders.
    set_shaders(nullptr, nullptr);
}

// Draws refraction, reflection and lighting in one pass, with the shader pair chosen by light
// count. It relies on draw having set the grid's stream, indices and declaration, and draws
// nothing if the pair is not loaded.
void WaterSurface::draw_per_pixel(u32 light_count) {
    if (!d3d_device || !grid_vb) return;
    const u32 n = light_count < 1 ? 1 : light_count > 4 ? 4 : light_count;
    if (!per_pixel_vs[n - 1] || !per_pixel_ps[n - 1]) return;
    d3d_device->SetTexture(0, dudv_map);
    d3d_device->SetTexture(1, normal_map);
    bind_texture(2, floor_texture, true, true);
    bind_texture(3, reflection_texture, true, true);
    forget_stage_texture(0);
    forget_stage_texture(1);
    set_shaders(per_pixel_vs[n - 1], per_pixel_ps[n - 1]);
    set_ps_constant(6, specular_power, specular_power, specular_power, specular_power);
    set_ps_constant(7, 2.0f, -1.0f, reflection_strength, 0.0f);
    set_floor_rows(distortion);
    set_blend_mode(BLEND_OFF);
    draw_grid();
}

void draw_water_surface() { water_surface.draw(); }

// These setters store the value without a range check. The simulation values are read at each
// simulation step, the others at the next draw or rain drop; ambient and diffuse colours use the
// byte order of byte_colour.
void set_water_sim_a(f32 value) { water_surface.sim_a = value; }
void set_water_sim_b(f32 value) { water_surface.sim_b = value; }
void set_water_sim_c(f32 value) { water_surface.sim_c = value; }
void set_water_drop_strength(f32 value) { water_surface.drop_strength = value; }
void set_water_distortion(f32 value) { water_surface.distortion = value; }
void set_water_reflection_strength(f32 value) { water_surface.reflection_strength = value; }
void set_water_specular_power(f32 value) { water_surface.specular_power = value; }
void set_water_ambient_colour(u32 colour) { water_surface.ambient_reflectance = colour; }
void set_water_diffuse_colour(u32 colour) { water_surface.diffuse_colour = colour; }
void set_water_specular_level(u32 colour) { water_surface.specular_level = colour; }
