// Layer-specific controls for tests and benches; game code never includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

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

// A copy of this process (as fork makes it) that runs `work`, for tests that cut work off as a
// power cut would, or run it beside themselves. The copy ends with code 0 when `work` returns and
// 3 when it throws; it never runs the test program's own exit. `work` may hand numbers to the test
// with announce(), which the test reads in order with next().
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A copy still running is killed and waited for.
    ~ChildProcess();

    // Starts the copy; false when it cannot be made.
    bool start(const std::function<void(ChildProcess& self)>& work);
    // In the copy: hands `n` to the test; false when the test no longer listens.
    bool announce(std::uint32_t n);
    // The next number announced; waits for it, false once the copy has ended and all were read.
    bool next(std::uint32_t* n);
    // Kills the copy at once, without a chance to finish anything, and waits for it; true when
    // the kill is what ended it (false when it had ended by itself).
    bool kill();
    // Without waiting: true once the copy has ended, with its exit code (-1 when a signal ended it).
    bool ended(int* exit_code);

private:
    long pid_ = 0;
    int from_child_ = -1;  // the test's end of the pipe
    int to_test_ = -1;     // the copy's end
    bool ended_ = false;
    int status_ = 0;
};

}  // namespace win32_testing
