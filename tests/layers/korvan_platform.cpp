// Links the platform alone (with the compat layers under it): the settings are read and the screen
// loop, entered with SCREEN_QUIT, ends at once, with no renderer and no screens handed to it.
#include "platform/entry_point.h"
#include "platform/registry_key.h"
#include "platform/text.h"

int main() {
    RegistryKey key;
    const VideoSettings settings = read_video_settings(&key);
    if (settings.width != 640 || !equals_ignore_case("800X600", "800x600")) return 1;
    set_current_screen(SCREEN_QUIT);
    return run_screen_loop();
}
