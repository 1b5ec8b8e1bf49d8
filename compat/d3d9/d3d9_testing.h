// Layer-specific controls for tests and benches; game code never includes this.
#pragma once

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

}  // namespace d3d9
