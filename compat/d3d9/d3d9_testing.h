// Layer-specific controls for tests and benches; game code never includes this.
#pragma once

#include <vector>

#include "compat/d3d9/d3d9.h"

namespace d3d9 {

// The adapter the layer reports: capabilities, display mode and which formats it accepts.
// Tests change it to reach every branch of the device checks; new Direct3D objects and devices
// see the settings at the time of the call.
struct AdapterProfile {
    D3DCAPS9 caps;
    D3DDISPLAYMODE mode;
    bool caps_readable;          // false: GetDeviceCaps fails with D3DERR_INVALIDCALL
    bool mode_readable;          // false: GetAdapterDisplayMode fails
    bool depth_formats[4];       // D16, D24X8, D32, D24S8 usable as depth-stencil
    bool depth_match;            // CheckDepthStencilMatch answer for those formats
    bool create_device_fails;    // CreateDevice returns D3DERR_NOTAVAILABLE
};

// The profile of this machine's OpenGL 4.5 device (every capability the renderer asks for,
// pixel shaders 2.0, vertex shaders 2.0, D24S8 depth).
AdapterProfile default_adapter_profile();

// The profile in force; starts as default_adapter_profile().
AdapterProfile& adapter_profile();
void reset_adapter_profile();

// GL calls made inside the layer since the last reset (every call through the layer's GL
// wrappers counts one), and Direct3D calls made on devices.
struct CallCounts {
    unsigned long long gl_calls;
    unsigned long long d3d_calls;
    unsigned long long gl_errors;  // errors the GL driver reported through its debug output
};
CallCounts call_counts();
void reset_call_counts();

// A picture read back from a device: 0xFFRRGGBB words, row 0 at the top.
struct Picture {
    UINT width = 0;
    UINT height = 0;
    std::vector<DWORD> pixels;
    DWORD at(UINT x, UINT y) const { return pixels[size_t(y) * width + x]; }
};

// The last frame Present showed, at the back buffer's size; empty before the first Present and
// for a device that is not this layer's.
Picture presented_frame(IDirect3DDevice9* device);

// What Present puts into the device's window: that frame fitted into the window's drawable area
// with its shape kept, black bars where the shapes differ; drawn again by the same code into
// memory, since a window's own pixels cannot be read back once they are shown.
Picture window_picture(IDirect3DDevice9* device);

// Called at the end of every Present, on the presenting thread, with the device current (so it
// may read pictures back). Null stops the calls.
using PresentObserver = void (*)(IDirect3DDevice9* device, void* context);
void set_present_observer(PresentObserver observer, void* context);

// Direct3D resources (textures, surfaces, buffers, declarations, shaders) alive on any device.
unsigned long long live_resource_count();

}  // namespace d3d9
