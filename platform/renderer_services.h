// The renderer's device as the platform calls it: the main window makes and ends the device, the
// screen loop resets it between screens and hands it the quality level. The renderer lies above
// the platform, so the program hands this table over at start-up (app/subsystem_wiring.cpp).
#pragma once

#include "platform/types.h"

struct WindowInfo;

struct RendererServices {
    // Makes the device on the window's client area; false when it cannot (it has shown its own box).
    bool (*create_device)(WindowInfo* window, u32 width, u32 height, bool flag);
    // Ends the device and everything made on it; safe when there is none; returns true.
    bool (*shutdown_device)();
    // The back buffer takes the window's client size; every device resource is released and made again.
    void (*reset_device)();
    // The quality level, 1 to 4, from the settings; called before the window exists and before each reset.
    void (*set_quality_level)(u32 level);
};

// The table stays the caller's and must outlive its use. Null (the start): no device is made,
// the window opens without one and the loop resets nothing.
void set_renderer_services(const RendererServices* services);
const RendererServices* renderer_services();
