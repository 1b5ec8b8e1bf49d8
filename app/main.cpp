// The process entry: the game takes no command line.
#include "app/subsystem_wiring.h"
#include "compat/win32/process.h"
#include "platform/entry_point.h"

int main() {
    win32::install_quit_signals();
    connect_subsystems();
    return WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
}
