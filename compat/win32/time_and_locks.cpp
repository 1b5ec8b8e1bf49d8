// The high-resolution counter, sleeping, and named mutexes as file locks.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "compat/win32/handles.h"
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/win32_testing.h"
#include "compat/win32/windows.h"

using namespace win32;

namespace {

long long real_nanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool scripted = false;
long long scripted_now = 0;
long long real_offset = 0;  // added to the real clock after a scripted stretch, so time never goes back

long long now_nanoseconds() { return scripted ? scripted_now : real_nanoseconds() + real_offset; }

}  // namespace

unsigned long win32_testing::process_id() { return static_cast<unsigned long>(getpid()); }

void win32_testing::use_scripted_clock() {
    if (scripted) return;
    scripted_now = now_nanoseconds();
    scripted = true;
}

void win32_testing::advance_scripted_clock(double seconds) {
    if (scripted && seconds > 0) scripted_now += static_cast<long long>(seconds * 1e9);
}

void win32_testing::use_real_clock() {
    if (!scripted) return;
    scripted = false;
    real_offset = std::max(real_offset, scripted_now - real_nanoseconds());
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    count->QuadPart = static_cast<LONGLONG>(now_nanoseconds());
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

DWORD GetTickCount() { return static_cast<DWORD>(static_cast<unsigned long long>(now_nanoseconds()) / 1000000ULL); }

void Sleep(DWORD milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

namespace {

// Runtime folder first (per user, cleaned at logout), else the settings folder; never a fixed
// name in a shared folder such as /tmp.
std::string lock_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return runtime;
    std::string folder = config_folder();
    std::string partial;
    for (std::size_t pos = 1; pos != std::string::npos;) {
        pos = folder.find('/', pos + 1);
        ::mkdir(folder.substr(0, pos).c_str(), 0700);
    }
    return folder;
}

}  // namespace

// A named mutex exists for as long as some process holds its lock file's lock: a second
// process asking for the same name gets a handle and ERROR_ALREADY_EXISTS, as on Windows.
HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL, LPCSTR name) {
    auto* mutex = new MutexObject;
    if (!name) {
        set_last_error(0);
        return register_object(mutex);
    }
    std::string file_name = "korvan-";
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        file_name += (std::isalnum(c) || c == '-' || c == '_') ? static_cast<char>(c) : '_';
    }
    std::string path = lock_folder() + "/" + file_name + ".lock";
    mutex->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mutex->fd < 0) {
        set_last_error(error_from_errno(errno));
        delete mutex;
        return nullptr;
    }
    if (::flock(mutex->fd, LOCK_EX | LOCK_NB) != 0) {
        set_last_error(errno == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : error_from_errno(errno));
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            delete mutex;
            return nullptr;
        }
        return register_object(mutex);
    }
    set_last_error(0);
    return register_object(mutex);
}
