// The renderer handed to the main window as the program hands it, for a test that opens the main
// window and wants the device made with it.
#pragma once

#include "platform/renderer_services.h"
#include "render/device.h"
#include "render/state_cache.h"

inline void hand_renderer_to_main_window() {
    static constexpr RendererServices renderer = {create_device, shutdown_device, reset_device, set_quality_level};
    set_renderer_services(&renderer);
}
