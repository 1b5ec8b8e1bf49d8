// The process entry: the game takes no command line.
#include "compat/win32/process.h"
#include "game/scene_hooks.h"
#include "platform/entry_point.h"

int main() {
    win32::install_quit_signals();
    hand_game_hooks_to_scene();
    return WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
}
