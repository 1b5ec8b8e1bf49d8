// How the process is asked to end: SIGINT and SIGTERM end the game cleanly. The message queue
// then holds WM_QUIT, and the screen loop leaves with SCREEN_QUIT after the current screen.
#pragma once

namespace win32 {

// Installs the handlers; the program's entry calls it once.
void install_quit_signals();
// True once a quit signal arrived.
bool quit_requested();

}  // namespace win32
