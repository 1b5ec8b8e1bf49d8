// Copies of the test process for the tests that kill work midway or run it side by side.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "compat/win32/win32_testing.h"

namespace win32_testing {

// A child still running is killed and reaped here, so it neither outlives its test nor stays a
// zombie.
ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !ended_) kill();
    if (from_child_ >= 0) close(from_child_);
}

// An object starts one child at most, as pid_ is never reset. In the child this call does not
// return: work runs on the child's copy of the object.
bool ChildProcess::start(const std::function<void(ChildProcess& self)>& work) {
    if (pid_ > 0) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        to_test_ = fds[1];
        try {
            work(*this);
        } catch (...) {
            // _exit skips the exit handlers and the stdio buffers inherited from the test, which
            // would otherwise run or be flushed twice.
            _exit(3);
        }
        _exit(0);
    }
    // With the parent's write end closed, next sees end of file once the child is gone, instead of
    // blocking.
    close(fds[1]);
    from_child_ = fds[0];
    pid_ = pid;
    return true;
}

bool ChildProcess::announce(std::uint32_t n) {
    return to_test_ >= 0 && write(to_test_, &n, sizeof n) == static_cast<ssize_t>(sizeof n);
}

bool ChildProcess::next(std::uint32_t* n) {
    if (from_child_ < 0) return false;
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(n);
    while (got < sizeof *n) {
        // A pipe may deliver fewer bytes than asked, so the number is collected piecewise.
        ssize_t r = read(from_child_, bytes + got, sizeof *n - got);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

bool ChildProcess::kill() {
    if (pid_ <= 0 || ended_) return false;
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    if (waitpid(static_cast<pid_t>(pid_), &status_, 0) != static_cast<pid_t>(pid_)) return false;
    ended_ = true;
    // False if the child had already exited by itself before the signal.
    return WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL;
}

bool ChildProcess::ended(int* exit_code) {
    if (pid_ <= 0) return false;
    if (!ended_) {
        // A child can be reaped only once, so its status is kept for later calls.
        if (waitpid(static_cast<pid_t>(pid_), &status_, WNOHANG) != static_cast<pid_t>(pid_)) return false;
        ended_ = true;
    }
    if (exit_code) *exit_code = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    return true;
}

}  // namespace win32_testing
