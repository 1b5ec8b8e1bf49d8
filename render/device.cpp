/*
 * Starts and shuts down Direct3D 9, carries the device through resets, and wraps each frame in a
 * clear and a present. create_device checks the adapter, fills present_params from the window and
 * the display format, creates the device and then the resources and states that depend on it.
 * reset_device reuses present_params and puts release steps before the reset and rebuild steps
 * after it. Other modules join in through the hooks in device_resource_owners and the two
 * callbacks.
 */
#include "render/device.h"

#include <cstring>
#include <initializer_list>

#include "compat/win32/windows.h"
#include "platform/main_window.h"
#include "platform/text.h"
#include "render/lights.h"
#include "render/shader_library.h"
#include "render/state_cache.h"
#include "render/texture_slots.h"

IDirect3D9* d3d = nullptr;
IDirect3DDevice9* d3d_device = nullptr;
D3DPRESENT_PARAMETERS present_params = {};
bool stencil_available = false;
void (*device_lost_callback)() = nullptr;
void (*device_reset_callback)() = nullptr;
DeviceResourceOwners device_resource_owners = {};

namespace {

constexpr UINT ADAPTER = 0;

// A null hook is skipped, so an owner with nothing to do can leave its entry empty.
void call(void (*hook)()) {
    if (hook) hook();
}

void show_error(const char* text) { MessageBoxA(nullptr, text, "Korvan", MB_ICONEXCLAMATION | MB_OK); }

bool hardware_vertex_processing() {
    D3DCAPS9 caps;
    if (FAILED(d3d->GetDeviceCaps(ADAPTER, D3DDEVTYPE_HAL, &caps))) return false;
    const DWORD vertex_needs =
        D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER | D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_TEXGEN;
    // All the listed vertex capabilities must be there, along with hardware transform and vertex
    // shader 1.1. If one is missing, create_device asks for software vertex processing.
    return (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) && (caps.VertexProcessingCaps & vertex_needs) == vertex_needs &&
           caps.VertexShaderVersion >= D3DVS_VERSION(1, 1);
}

D3DFORMAT choose_depth_format(D3DFORMAT display_format) {
    D3DFORMAT choice = D3DFMT_D16;
    // The last format that passes wins, so the list runs from least to most wanted: if D24X8 and
    // D24S8 both pass, D24S8 is taken. D16 remains when none passes or when the winner does not
    // match the display format.
    for (D3DFORMAT f : {D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D24S8})
        if (SUCCEEDED(d3d->CheckDeviceFormat(ADAPTER, D3DDEVTYPE_HAL, display_format, D3DUSAGE_DEPTHSTENCIL,
                                             D3DRTYPE_SURFACE, f)))
            choice = f;
    if (FAILED(d3d->CheckDepthStencilMatch(ADAPTER, D3DDEVTYPE_HAL, display_format, display_format, choice)))
        choice = D3DFMT_D16;
    return choice;
}

void client_size(HWND hwnd, UINT* width, UINT* height) {
    RECT r = {0, 0, 0, 0};
    GetClientRect(hwnd, &r);
    *width = static_cast<UINT>(r.right - r.left);
    *height = static_cast<UINT>(r.bottom - r.top);
}

u32 shader_level_of(DWORD version) {
    // Tested from the highest version down, so 1.4 stops at level 3 and anything below 1.1 ends at
    // level 1.
    if (version >= D3DPS_VERSION(2, 0)) return 4;
    if (version >= D3DPS_VERSION(1, 2)) return 3;
    if (version >= D3DPS_VERSION(1, 1)) return 2;
    return 1;
}

}  // namespace

int check_device_caps() {
    D3DCAPS9 caps;
    if (!d3d || FAILED(d3d->GetDeviceCaps(ADAPTER, D3DDEVTYPE_HAL, &caps))) return -1;
    static const DWORD misc[] = {D3DPMISCCAPS_BLENDOP, D3DPMISCCAPS_COLORWRITEENABLE, D3DPMISCCAPS_CULLCCW,
                                 D3DPMISCCAPS_CULLCW,  D3DPMISCCAPS_CULLNONE,         D3DPMISCCAPS_MASKZ,
                                 D3DPMISCCAPS_TSSARGTEMP};
    // The position in misc decides the code, so its order must match the cases in
    // get_caps_error_text: D3DPMISCCAPS_CULLCCW at index 2 gives -4.
    for (int i = 0; i < 7; ++i)
        if (!(caps.PrimitiveMiscCaps & misc[i])) return -2 - i;
    const DWORD z_needs = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                          D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL | D3DPCMPCAPS_ALWAYS;
    if ((caps.ZCmpCaps & z_needs) != z_needs) return -9;
    return 1;
}

const char* get_caps_error_text(int code) {
    // Shared by all calls, so the returned text lasts only until the next one.
    static char text[64];
    const char* t;
    switch (code) {
    case -1: t = "Impossivel obter capacidades."; break;
    case -2: t = "Device nao suporta blend."; break;
    case -3: t = "Device nao suporta mascara de cor."; break;
    case -4: t = "Device nao suporta counterclockwise culling."; break;
    case -5: t = "Device nao suporta clockwise culling."; break;
    case -6: t = "Device nao suporta triangle culling."; break;
    case -7: t = "Device nao suporta mascara z."; break;
    case -8: t = "Device nao suporta D3DTA_TEMP."; break;
    case -9: t = "Device nao suporta alguma fun\xE7\xE3o do zbuffer."; break;
    default: t = "Erro desconhecido."; break;
    }
    copy_text_bounded(text, t, sizeof text);
    return text;
}

// The last three arguments are ignored: the back buffer takes the size of the window's client
// area, and the device is created windowed.
bool create_device(WindowInfo* window, u32, u32, bool) {
    d3d = Direct3DCreate9(31);
    if (!d3d) return false;

    const int caps_code = check_device_caps();
    if (caps_code < 0) {
        show_error(get_caps_error_text(caps_code));
        return false;
    }

    const DWORD vertex_processing =
        hardware_vertex_processing() ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;

    D3DDISPLAYMODE mode;
    if (FAILED(d3d->GetAdapterDisplayMode(ADAPTER, &mode))) {
        show_error("1");
        shutdown_device();
        return false;
    }

    const HWND hwnd = window ? window->hwnd : nullptr;
    std::memset(&present_params, 0, sizeof present_params);
    client_size(hwnd, &present_params.BackBufferWidth, &present_params.BackBufferHeight);
    present_params.BackBufferFormat = mode.Format;
    present_params.BackBufferCount = 1;
    present_params.MultiSampleType = D3DMULTISAMPLE_NONE;
    present_params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    present_params.hDeviceWindow = hwnd;
    present_params.Windowed = TRUE;
    present_params.EnableAutoDepthStencil = TRUE;
    present_params.AutoDepthStencilFormat = choose_depth_format(mode.Format);
    present_params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // Must be set before the first begin_frame below, because a clear that asks for stencil
    // without a stencil buffer fails as a whole.
    stencil_available = present_params.AutoDepthStencilFormat == D3DFMT_D24S8;

    if (FAILED(d3d->CreateDevice(ADAPTER, D3DDEVTYPE_HAL, hwnd, vertex_processing, &present_params, &d3d_device)) ||
        !d3d_device) {
        d3d_device = nullptr;
        shutdown_device();
        return false;
    }

    begin_frame(true);
    end_frame();

    D3DCAPS9 caps;
    shader_level = SUCCEEDED(d3d_device->GetDeviceCaps(&caps)) ? shader_level_of(caps.PixelShaderVersion) : 1;

    create_shader_resources();
    reset_device_states();
    reset_lights();
    call(device_resource_owners.create_overlay_quad);
    empty_texture_slots();
    for (TextureId& id : stage_texture_ids) id = TEXTURE_NONE;
    return true;
}

bool shutdown_device() {
    // create_device also calls this after a failure, when there is no device yet. Unbinding first
    // drops the device's references to buffers, shaders and textures before their owners release
    // them.
    if (d3d_device) {
        d3d_device->SetIndices(nullptr);
        d3d_device->SetStreamSource(0, nullptr, 0, 0);
        for (DWORD stage = 0; stage < 4; ++stage) d3d_device->SetTexture(stage, nullptr);
        d3d_device->SetFVF(D3DFVF_XYZ);
        d3d_device->SetVertexShader(nullptr);
        d3d_device->SetPixelShader(nullptr);
        for (TextureId& id : stage_texture_ids) id = TEXTURE_NONE;
        release_texture_slot(0);
    }
    call(device_resource_owners.release_overlay_quad);
    release_shader_resources();
    // The water's device resources must not outlive the device.
    call(device_resource_owners.release_water);
    release_all_texture_slots();
    if (d3d_device) {
        d3d_device->Release();
        d3d_device = nullptr;
    }
    if (d3d) {
        d3d->Release();
        d3d = nullptr;
    }
    return true;
}

void reset_device() {
    if (!d3d_device) return;
    client_size(present_params.hDeviceWindow, &present_params.BackBufferWidth, &present_params.BackBufferHeight);

    // Reset fails while a default-pool resource is still alive, so the owners must have let go of
    // theirs by the time these hooks return.
    call(device_resource_owners.release_overlay_quad);
    release_shader_resources();
    call(device_resource_owners.water_device_lost);
    call(device_lost_callback);

    d3d_device->Reset(&present_params);

    // A reset drops render states and lights, so both are set again before the callback runs and
    // the resources are rebuilt.
    reset_device_states();
    reset_lights();
    call(device_reset_callback);

    call(device_resource_owners.create_overlay_quad);
    create_shader_resources();
    call(device_resource_owners.water_device_reset);
    // The reset also unbound the textures, so the remembered ids are cleared to match.
    for (TextureId& id : stage_texture_ids) id = TEXTURE_NONE;
}

bool begin_frame(bool clear_colour) {
    if (!d3d_device) return false;
    // Depth is cleared to the far value 1.0 in each frame, colour only on request. The result is
    // false without a device or when BeginScene fails.
    DWORD flags = D3DCLEAR_ZBUFFER;
    if (clear_colour) flags |= D3DCLEAR_TARGET;
    if (stencil_available) flags |= D3DCLEAR_STENCIL;
    d3d_device->Clear(0, nullptr, flags, D3DCOLOR_ARGB(0, 0, 0, 0), 1.0f, 0);
    return d3d_device->BeginScene() == D3D_OK;
}

void end_frame() {
    if (!d3d_device) return;
    d3d_device->EndScene();
    d3d_device->Present(nullptr, nullptr, nullptr, nullptr);
}

// Holds one callback at a time, and null switches it off. reset_device calls this one before the
// reset and the other after it.
void set_device_lost_callback(void (*callback)()) { device_lost_callback = callback; }
void set_device_reset_callback(void (*callback)()) { device_reset_callback = callback; }
