/*
 * Hands lower subsystems the functions they call above themselves: device functions, the screen
 * lookup, the game's scene hooks and the owners of overlay and water resources. The first two go
 * as table addresses, the last as a filled structure.
 */
#include "app/subsystem_wiring.h"

#include "game/scene_hooks.h"
#include "game/screen_table.h"
#include "platform/renderer_services.h"
#include "platform/screen_services.h"
#include "render/device.h"
#include "render/overlays.h"
#include "render/state_cache.h"
#include "render/water_surface.h"

namespace {

constexpr RendererServices kRenderer = {
    .create_device = create_device,
    .shutdown_device = shutdown_device,
    .reset_device = reset_device,
    .set_quality_level = set_quality_level,
};

constexpr ScreenServices kScreens = {.find_screen = find_screen};

}  // namespace

void connect_subsystems() {
    // Only an address is passed, so the table has static storage and still exists after this
    // function returns.
    set_renderer_services(&kRenderer);
    set_screen_services(&kScreens);
    hand_game_hooks_to_scene();
    device_resource_owners = {
        .create_overlay_quad = create_overlay_quad,
        .release_overlay_quad = release_overlay_quad,
        .water_device_lost = water_device_lost,
        .water_device_reset = water_device_reset,
        .release_water = release_water,
    };
}
