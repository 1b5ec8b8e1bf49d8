// Layer-specific controls for tests and benches; game code never includes this.
#pragma once

#include <cstddef>

namespace win32_testing {

// Folder listings opened by FindFirstFileA and not yet closed by FindClose.
std::size_t open_find_handles();

// A clock that moves only when told to: from this call on, QueryPerformanceCounter and
// GetTickCount read it, starting from the real clock's present value. A test that moves it by a
// fixed step a frame sees the same game, frame for frame, however fast the machine draws.
void use_scripted_clock();
void advance_scripted_clock(double seconds);
// Back to the real clock, which goes on from where the scripted one stood.
void use_real_clock();

// The process's number, which no other running process has: tests that the runner starts side by
// side, each as a process of its own, name their folders with it.
unsigned long process_id();

// What SIGINT or SIGTERM does: the message loops find WM_QUIT and the screen loop ends after the
// current screen. clear_quit_request forgets it, for a later run in the same process.
void request_quit();
void clear_quit_request();

}  // namespace win32_testing
