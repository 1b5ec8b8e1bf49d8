// The click of the menus' controls, placed a little to one side of the listener.
#include "game/menu_widgets.h"
#include "platform/sound_manager.h"

void play_ui_sound(const char* name, bool right) {
    sound_manager.play_sound_3d(name, right ? 0.01f : -0.01f, 0.03f, 0.0f, 1.0f, false, 1.0f);
}
