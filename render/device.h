// The program's one Direct3D 9 device: creation with the capability check, frames, reset
// between screens with the lost and reset passes, and shutdown.
#pragma once

#include "compat/d3d9/d3d9.h"
#include "platform/types.h"

struct WindowInfo;

extern IDirect3D9* d3d;
extern IDirect3DDevice9* d3d_device;
extern D3DPRESENT_PARAMETERS present_params;
extern bool stencil_available;  // the depth format is D24S8: every clear includes the stencil
extern void (*device_lost_callback)();
extern void (*device_reset_callback)();

// The passes of the device resources that live outside this file (the overlay quad, the sea),
// filled by the program at start-up (and by a test that wants them); a null slot is skipped.
// Creation and reset call them in this order: lost: release_overlay_quad, (shader resources),
// water_device_lost; reset: create_overlay_quad, (shader resources), water_device_reset.
struct DeviceResourceOwners {
    void (*create_overlay_quad)();   // after creation and after each reset; a device exists
    void (*release_overlay_quad)();  // before each reset and at shutdown; also when nothing was made
    void (*water_device_lost)();     // before each reset: the sea gives back its device resources
    void (*water_device_reset)();    // after each reset: the sea made again if a level had made it
    void (*release_water)();         // at shutdown, before the device goes: the sea gone for good
};
extern DeviceResourceOwners device_resource_owners;

bool create_device(WindowInfo* window, u32 width, u32 height, bool flag);
bool shutdown_device();  // always true
void reset_device();
bool begin_frame(bool clear_colour);
void end_frame();
void set_device_lost_callback(void (*callback)());
void set_device_reset_callback(void (*callback)());

// 1 when every requirement is met; -1 .. -9 name the first one missing.
int check_device_caps();
// The text for a code, in one static buffer that each call overwrites.
const char* get_caps_error_text(int code);
