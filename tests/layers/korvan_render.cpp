// Links the renderer alone (with the platform and the compat layers under it): the quality level
// is held to 1..4, and a device shut down before any was made is no fault.
#include "render/device.h"
#include "render/state_cache.h"

int main() {
    set_quality_level(9);
    if (quality_level != 4) return 1;
    set_quality_level(0);
    if (quality_level != 1) return 1;
    return shutdown_device() ? 0 : 1;
}
