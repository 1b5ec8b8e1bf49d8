// The device's Set/Get methods: render targets, transforms, viewport, material, lights, render,
// stage and sampler states, scissor, textures, streams and indices.
#include <cstring>

#include "compat/d3d9/device_shared.h"

namespace d3d9 {

// ---- render targets -------------------------------------------------------------------------------------------------
HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    D3D_CALL();
    // The index is checked before the surface, so clearing a slot the device does not have
    // succeeds: with one target, index 1 and null give D3D_OK, index 1 and a surface an error.
    // Slot 0 cannot be cleared, since null fails the next test.
    if (index >= caps_.NumSimultaneousRTs) return surface ? D3DERR_INVALIDCALL : D3D_OK;
    auto* s = static_cast<Surface*>(surface);
    if (!s || !readable_colour(s)) return D3DERR_INVALIDCALL;
    hold(render_target_, s);
    fb_dirty_ = true;
    // As in Direct3D: the viewport and the scissor rectangle become the whole new target.
    viewport_ = {0, 0, s->width_, s->height_, 0.f, 1.f};
    scissor_rect_ = {0, 0, LONG(s->width_), LONG(s->height_)};
    // The scissor rectangle reaches GL through apply_output_merger, so its flag is raised along
    // with the viewport's.
    viewport_dirty_ = om_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (index >= caps_.NumSimultaneousRTs) return D3DERR_INVALIDCALL;
    if (!render_target_) return D3DERR_NOTFOUND;
    *out = render_target_;
    // The caller gets its own reference and must release it, as COM rules ask.
    render_target_->AddRef();
    return D3D_OK;
}

// Null is accepted and unbinds the surface. The output merger is flagged too, because
// apply_output_merger turns the depth and stencil tests on only while a surface is bound.
HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    D3D_CALL();
    auto* s = static_cast<Surface*>(surface);
    if (s && !format_info(s->format_).depth) return D3DERR_INVALIDCALL;
    hold(depth_stencil_, s);
    fb_dirty_ = om_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = depth_stencil_;
    if (!depth_stencil_) return D3DERR_NOTFOUND;
    depth_stencil_->AddRef();
    return D3D_OK;
}

// ---- transforms, viewport, material, lights ------------------------------------------------------------------------
static D3DMATRIX* transform_slot(D3DTRANSFORMSTATETYPE state, D3DMATRIX* world, D3DMATRIX* view, D3DMATRIX* projection,
                                 D3DMATRIX* textures) {
    // Shared by the setter and the getter so that both agree on which states are stored. World
    // matrices past the first have no slot and give null.
    if (state == D3DTS_WORLD) return world;
    if (state == D3DTS_VIEW) return view;
    if (state == D3DTS_PROJECTION) return projection;
    if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) return &textures[state - D3DTS_TEXTURE0];
    return nullptr;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3D_CALL();
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX* slot = transform_slot(state, &world_, &view_, &projection_, texture_matrices_);
    // States below 512 without a slot are accepted and dropped, such as 257, the second world
    // matrix; GetTransform reports identity for them.
    if (!slot) return unsigned(state) < 512 ? D3D_OK : D3DERR_INVALIDCALL;
    if (std::memcmp(slot, matrix, sizeof *matrix) == 0) return D3D_OK;
    *slot = *matrix;
    // Light positions and directions are stored in view space, so a new view matrix makes
    // update_ff_lights run as well as update_ff_transforms. Texture matrices take the last branch
    // because update_ff_lights is what copies them.
    if (slot == &view_) ff_lights_dirty_ = true;
    if (slot == &world_ || slot == &view_ || slot == &projection_)
        ff_transforms_dirty_ = true;
    else
        ff_lights_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX* slot = transform_slot(state, &world_, &view_, &projection_, texture_matrices_);
    *matrix = slot ? *slot : identity();
    return D3D_OK;
}

// The new matrix goes on the left, so with row vectors it acts before the one already set.
// Counting, the unchanged test and the dirty flags are left to SetTransform; a state without a
// slot is multiplied with identity and then dropped or refused there.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX current;
    GetTransform(state, &current);
    D3DMATRIX product = multiply(*matrix, current);
    return SetTransform(state, &product);
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
    D3D_CALL();
    if (!viewport || !render_target_) return D3DERR_INVALIDCALL;
    const D3DVIEWPORT9& v = *viewport;
    // The sums are made in 64 bits: X = 0xFFFFFFFF with Width = 2 would wrap to 1 in 32 bits and
    // pass. The depth tests are written as negated ranges so that a NaN fails them.
    if (v.Width == 0 || v.Height == 0 || ULONGLONG(v.X) + v.Width > render_target_->width_ ||
        ULONGLONG(v.Y) + v.Height > render_target_->height_ || !(v.MinZ >= 0.f && v.MinZ <= 1.f) ||
        !(v.MaxZ >= 0.f && v.MaxZ <= 1.f))
        return D3DERR_INVALIDCALL;
    if (std::memcmp(&viewport_, &v, sizeof v) == 0) return D3D_OK;
    viewport_ = v;
    viewport_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
    D3D_CALL();
    if (!material) return D3DERR_INVALIDCALL;
    if (std::memcmp(&material_, material, sizeof *material) == 0) return D3D_OK;
    material_ = *material;
    // update_ff_lights copies the material together with the lights, so they share a flag.
    ff_lights_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = material_;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    D3D_CALL();
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL || light->Range < 0.f)
        return D3DERR_INVALIDCALL;
    // A light seen for the first time is stored disabled and waits for LightEnable; replacing one
    // keeps its enabled state.
    auto found = lights_.find(index);
    if (found == lights_.end())
        lights_[index] = {*light, false};
    else {
        // The types of enabled lights are part of the vertex program key. A changed colour or
        // position only needs new constants, a changed type may need another program.
        if (found->second.light.Type != light->Type && found->second.enabled) ff_vertex_key_dirty_ = true;
        found->second.light = *light;
    }
    ff_lights_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
    auto found = lights_.find(index);
    if (!light || found == lights_.end()) return D3DERR_INVALIDCALL;
    *light = found->second.light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    D3D_CALL();
    auto found = lights_.find(index);
    if (found == lights_.end()) {
        // Enabling a light never set gives Direct3D's default: white, directional, along +z.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.f, 1.f, 1.f, 0.f};
        light.Direction = {0.f, 0.f, 1.f};
        // The slot is created even when the caller asks for disabling, so GetLight and
        // GetLightEnable can find this index afterwards.
        found = lights_.emplace(index, LightSlot{light, false}).first;
    }
    bool on = enable != FALSE;
    if (found->second.enabled == on) return D3D_OK;
    found->second.enabled = on;
    // The constants and the key both list enabled lights only, packed from slot 0, so a switch can
    // move other lights to new slots and change the count.
    ff_lights_dirty_ = ff_vertex_key_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
    auto found = lights_.find(index);
    if (!enable || found == lights_.end()) return D3DERR_INVALIDCALL;
    *enable = found->second.enabled ? TRUE : FALSE;
    return D3D_OK;
}

// ---- states -----------------------------------------------------------------------------------------------------
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    D3D_CALL();
    if (DWORD(state) >= 256) return D3DERR_INVALIDCALL;
    if (render_states_[state] == value) return D3D_OK;
    render_states_[state] = value;
    // Each state raises the flag of the code that reads it: key flags for what is built into a
    // fixed-function program, ff_lights_dirty_ and ff_pixel_dirty_ for constants. Whatever is not
    // listed goes to the output merger, so a new state read elsewhere needs its own case here.
    switch (state) {
    case D3DRS_LIGHTING:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE: ff_vertex_key_dirty_ = true; break;
    case D3DRS_SPECULARENABLE: ff_vertex_key_dirty_ = ff_pixel_key_dirty_ = true; break;
    case D3DRS_AMBIENT: ff_lights_dirty_ = true; break;
    case D3DRS_TEXTUREFACTOR: ff_pixel_dirty_ = true; break;
    default: om_dirty_ = true; break;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || DWORD(state) >= 256) return D3DERR_INVALIDCALL;
    *value = render_states_[state];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    D3D_CALL();
    if (stage >= kStages || DWORD(type) > 32) return D3DERR_INVALIDCALL;
    if (stage_states_[stage][type] == value) return D3D_OK;
    stage_states_[stage][type] = value;
    // Bump values and the stage constant are uploaded by update_ff_stages and need no new program.
    // Texture transform flags enter both keys: the vertex key takes the count and the projected
    // flag, the pixel key the projected count.
    switch (type) {
    case D3DTSS_TEXCOORDINDEX: ff_vertex_key_dirty_ = true; break;
    case D3DTSS_TEXTURETRANSFORMFLAGS: ff_vertex_key_dirty_ = ff_pixel_key_dirty_ = true; break;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
    case D3DTSS_CONSTANT: ff_pixel_dirty_ = true; break;
    default: ff_pixel_key_dirty_ = true; break;
    }
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= kStages || DWORD(type) > 32) return D3DERR_INVALIDCALL;
    *value = stage_states_[stage][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    D3D_CALL();
    if (sampler >= kStages || DWORD(type) >= 14 || type == 0) return D3DERR_INVALIDCALL;
    if (sampler_states_[sampler][type] == value) return D3D_OK;
    sampler_states_[sampler][type] = value;
    // Flagged per sampler, so apply_textures sets the parameters of the changed ones only.
    samplers_dirty_[sampler] = true;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= kStages || DWORD(type) >= 14) return D3DERR_INVALIDCALL;
    *value = sampler_states_[sampler][type];
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* rect) {
    D3D_CALL();
    // An empty rectangle, with left equal to right, is allowed; inverted ones fail.
    if (!rect || rect->left > rect->right || rect->top > rect->bottom) return D3DERR_INVALIDCALL;
    scissor_rect_ = *rect;
    om_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = scissor_rect_;
    return D3D_OK;
}

// ---- textures, streams and indices ----------------------------------------------------------------------------------------
HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** out) {
    if (!out || stage >= kStages) return D3DERR_INVALIDCALL;
    *out = textures_[stage];
    safe_add_ref(textures_[stage]);
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    D3D_CALL();
    if (stage >= kStages) return D3DERR_INVALIDCALL;
    auto* t = static_cast<Texture*>(texture);
    if (t == textures_[stage]) return D3D_OK;
    // The two negations compare presence, not identity. The pixel key records whether a stage has
    // a texture, so swapping one texture for another only needs a rebind, while going to or from
    // null may need a different program.
    if (!t != !textures_[stage]) ff_pixel_key_dirty_ = true;
    hold(textures_[stage], t);
    textures_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    D3D_CALL();
    if (stream >= 16) return D3DERR_INVALIDCALL;
    // No dirty flag is raised for streams: bind_streams compares buffer, offset and stride with
    // what the vertex array was last given.
    hold(streams_[stream], static_cast<VertexBuffer*>(buffer));
    stream_offsets_[stream] = offset;
    stream_strides_[stream] = stride;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** out, UINT* offset, UINT* stride) {
    if (stream >= 16 || !out || !offset || !stride) return D3DERR_INVALIDCALL;
    *out = streams_[stream];
    safe_add_ref(streams_[stream]);
    *offset = stream_offsets_[stream];
    *stride = stream_strides_[stream];
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer) {
    D3D_CALL();
    // No flag here either; bind_streams receives the element buffer as an argument and compares it
    // itself.
    hold(indices_, static_cast<IndexBuffer*>(buffer));
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = indices_;
    safe_add_ref(indices_);
    return D3D_OK;
}

}  // namespace d3d9
