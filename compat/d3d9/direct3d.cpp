// The Direct3D object: the adapter's capabilities, display mode and formats, and device creation.
#include <SDL.h>

#include "compat/d3d9/device.h"
#include "compat/win32/sdl_bridge.h"

namespace d3d9 {

// Counters for the whole process. D3D_CALL raises d3d_call_count, call_counts reads all three and
// reset_call_counts zeroes them together.
unsigned long long gl_call_count = 0;
unsigned long long d3d_call_count = 0;
unsigned long long gl_error_count = 0;

// Builds the description of the adapter that the Direct3D object's queries answer from. The
// capabilities are fixed values, not read from the GL driver; only the display mode comes from the
// running system. A capability bit left out here reads as unsupported.
AdapterProfile default_adapter_profile() {
    AdapterProfile p{};
    D3DCAPS9& c = p.caps;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps2 = D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANMANAGERESOURCE;
    c.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                          D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP |
                          D3DPMISCCAPS_BLENDOP;
    c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_COLORPERSPECTIVE;
    c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
    c.SrcBlendCaps = c.DestBlendCaps = 0x3FFF;
    c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    // Power-of-two together with the conditional flag means that other sizes are allowed only
    // under restrictions, such as clamped addressing and no mipmaps.
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                    D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                           D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND;
    c.MaxTextureWidth = c.MaxTextureHeight = 4096;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = 4096;
    c.MaxAnisotropy = 1;
    c.MaxVertexW = 1e10f;
    c.GuardBandLeft = c.GuardBandTop = -32768.f;
    c.GuardBandRight = c.GuardBandBottom = 32767.f;
    // The eight basic stencil operations. The two-sided bit is left out, and apply_output_merger
    // sets one stencil state for both faces.
    c.StencilCaps = 0xFF;
    // The low part is the number of texture coordinate sets, eight, as many as ff_vertex_program
    // puts in its key.
    c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    // One bit for each operation from D3DTOP_DISABLE to D3DTOP_LERP, 26 in all; ff_pixel_program
    // treats higher values as disabled.
    c.TextureOpCaps = 0x03FFFFFF;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    c.MaxActiveLights = 8;
    c.MaxPointSize = 64.f;
    c.MaxPrimitiveCount = 0xFFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    // Agrees with the bound of 16 in SetStreamSource and bind_streams; change them together.
    c.MaxStreams = 16;
    c.MaxStreamStride = 508;
    c.VertexShaderVersion = D3DVS_VERSION(2, 0);
    c.MaxVertexShaderConst = 96;
    c.PixelShaderVersion = D3DPS_VERSION(2, 0);
    c.PixelShader1xMaxValue = 1.f;
    c.NumberOfAdaptersInGroup = 1;
    c.DeclTypes = 0x3FF;
    c.NumSimultaneousRTs = 1;
    c.VS20Caps.NumTemps = 12;
    c.PS20Caps.NumTemps = 12;
    c.PS20Caps.NumInstructionSlots = 96;
    // Fallback for when SDL has no video or reports no usable desktop size. The format stays
    // X8R8G8B8 in both cases, and GetAdapterModeCount and EnumAdapterModes offer this one mode
    // only.
    p.mode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    SDL_DisplayMode mode;
    if (win32::ensure_sdl_video() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
        p.mode = {UINT(mode.w), UINT(mode.h), UINT(mode.refresh_rate), D3DFMT_X8R8G8B8};
    // The flags set from here on permit the matching queries. Clearing one makes its query fail,
    // as on an adapter that cannot give the answer.
    p.caps_readable = p.mode_readable = true;
    for (bool& f : p.depth_formats) f = true;
    p.depth_match = true;
    return p;
}

static AdapterProfile& profile_storage() {
    // Built on first use, not at program start, because the default profile may bring up SDL
    // video. The callers get the stored object itself, so changes made through adapter_profile
    // last until reset_adapter_profile, which also reads the desktop mode again.
    static AdapterProfile profile = default_adapter_profile();
    return profile;
}
AdapterProfile& adapter_profile() { return profile_storage(); }
void reset_adapter_profile() { profile_storage() = default_adapter_profile(); }

CallCounts call_counts() { return {gl_call_count, d3d_call_count, gl_error_count}; }
void reset_call_counts() { gl_call_count = d3d_call_count = gl_error_count = 0; }

// ---- the Direct3D object ----------------------------------------------------------------------------
UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    return adapter == 0 && format == profile_.mode.Format ? 1 : 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
    if (adapter != 0 || !out || mode != 0 || format != profile_.mode.Format) return D3DERR_INVALIDCALL;
    *out = profile_.mode;
    return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter != 0 || !mode || !profile_.mode_readable) return D3DERR_INVALIDCALL;
    *mode = profile_.mode;
    // A mode the program set is the screen's size for it, as after a real switch (the picture is
    // shown scaled in the desktop's own mode), so that a capture of the screen holds the whole frame.
    int width = 0, height = 0;
    // Only the size is replaced; refresh rate and format stay those of the profile.
    if (win32::set_display_mode(&width, &height)) mode->Width = UINT(width), mode->Height = UINT(height);
    return D3D_OK;
}

static bool is_display_format(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8; }

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                  D3DFORMAT back_buffer_format, BOOL) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !is_display_format(adapter_format)) return D3DERR_NOTAVAILABLE;
    // An unknown back buffer format passes, since Direct3D takes it to mean the current display
    // format for a window.
    if (back_buffer_format != D3DFMT_UNKNOWN && !is_display_format(back_buffer_format)) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

// Gives the index into the profile's depth_formats, or -1 for a format not offered as a depth
// buffer. Callers must test the sign before indexing. These numbers are what gives the array's
// entries their meaning.
static int depth_slot(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_D16: return 0;
    case D3DFMT_D24X8: return 1;
    case D3DFMT_D32: return 2;
    case D3DFMT_D24S8: return 3;
    default: return -1;
    }
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                                    D3DRESOURCETYPE resource_type, D3DFORMAT format) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !is_display_format(adapter_format)) return D3DERR_NOTAVAILABLE;
    FormatInfo f = format_info(format);
    if (!f.valid) return D3DERR_NOTAVAILABLE;
    // The order of the tests decides the answer. D24S8 asked for as depth-stencil goes to slot 3
    // and follows the profile; without that usage it falls to the next test and passes as a
    // texture whatever the profile says.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        int slot = depth_slot(format);
        return slot >= 0 && profile_.depth_formats[slot] ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (f.depth) return resource_type == D3DRTYPE_TEXTURE && depth_slot(format) >= 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_RENDERTARGET) return is_display_format(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (resource_type != D3DRTYPE_TEXTURE && resource_type != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL,
                                             D3DMULTISAMPLE_TYPE samples, DWORD* quality) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (quality) *quality = samples == D3DMULTISAMPLE_NONE ? 1 : 0;
    return samples == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                         D3DFORMAT render_target_format, D3DFORMAT depth_format) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !is_display_format(adapter_format) || !is_display_format(render_target_format))
        return D3DERR_NOTAVAILABLE;
    int slot = depth_slot(depth_format);
    if (slot < 0 || !profile_.depth_formats[slot] || !profile_.depth_match) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (adapter != 0 || !caps || !profile_.caps_readable) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    *caps = profile_.caps;
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* params,
                               IDirect3DDevice9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (adapter != 0 || !params) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || profile_.create_device_fails) return D3DERR_NOTAVAILABLE;
    if (!(flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                   D3DCREATE_MIXED_VERTEXPROCESSING)))
        return D3DERR_INVALIDCALL;
    // The device window wins over the focus window, and the one chosen is written back to the
    // caller's parameters on success.
    HWND hwnd = params->hDeviceWindow ? params->hDeviceWindow : focus;
    SDL_Window* window = win32::sdl_window(hwnd);
    if (!window) return D3DERR_INVALIDCALL;
    // Tested before the GL context is created, so that a bad format leaves no context to undo.
    if (params->EnableAutoDepthStencil && depth_slot(params->AutoDepthStencilFormat) < 0) return D3DERR_INVALIDCALL;

    // SDL reads these attributes when it creates the context, so they come first. GL 4.5 brought
    // the direct state access calls used for drawing, such as glNamedFramebufferTexture and
    // glBindTextureUnit. The window asks for no depth or stencil of its own, because draws go to
    // the device's framebuffer object and the depth surface is attached there.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return D3DERR_NOTAVAILABLE;
    // The swap interval applies to the current context, so this must come before it. Every
    // interval except immediate waits for one refresh.
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(params->PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    D3DPRESENT_PARAMETERS p = *params;
    p.hDeviceWindow = hwnd;
    auto* device = new Device(this, window, context, p);
    // A failed device is released, not deleted, since it is reference counted. At this point *out
    // is still null and the caller's parameters have not been written.
    if (!device->initialise()) {
        device->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *params = p;
    *out = device;
    return D3D_OK;
}

}  // namespace d3d9

IDirect3D9* Direct3DCreate9(UINT) {
    // The version argument is ignored. Null tells the caller that SDL video could not start.
    if (!win32::ensure_sdl_video()) return nullptr;
    return new d3d9::Direct3D();
}
