// The device's passes for the overlay quad and for the sea, registered as the program registers
// them, for the tests that make a device and want those resources made and released with it. A
// test that owns the sea defines the program-wide one.
#pragma once

#include "render/device.h"
#include "render/overlays.h"
#include "render/water_surface.h"

inline void own_overlay_quad() {
    device_resource_owners.create_overlay_quad = create_overlay_quad;
    device_resource_owners.release_overlay_quad = release_overlay_quad;
}

inline void own_sea() {
    device_resource_owners.water_device_lost = water_device_lost;
    device_resource_owners.water_device_reset = water_device_reset;
    device_resource_owners.release_water = release_water;
}

inline void own_no_device_resources() { device_resource_owners = {}; }
