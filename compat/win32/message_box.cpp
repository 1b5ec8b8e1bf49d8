// Message boxes and the default browser.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "compat/win32/codepage.h"
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/windows.h"

extern char** environ;

// The text always goes to standard error too, so that a run with no display still says why it
// stopped; a box is shown only where a person can see it.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::string utf8_text = win32::cp1252_to_utf8(text ? text : "");
    std::string utf8_caption = win32::cp1252_to_utf8(caption ? caption : "");
    std::fprintf(stderr, "%s: %s\n", utf8_caption.c_str(), utf8_text.c_str());
    std::fflush(stderr);
    if (win32::ensure_sdl_video() && win32::has_visible_display()) {
        Uint32 flags = (type & 0xF0) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                       : (type & 0xF0) == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                             : SDL_MESSAGEBOX_INFORMATION;
        SDL_ShowSimpleMessageBox(flags, utf8_caption.c_str(), utf8_text.c_str(), win32::sdl_window(owner));
    }
    return IDOK;
}

// Only "open" of a web address is supported; the browser gets the address as one argument,
// never through a shell.
HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, int) {
    auto failure = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(2));
    if (!file || (operation && std::strcmp(operation, "open") != 0)) return failure;
    if (std::strncmp(file, "http://", 7) != 0 && std::strncmp(file, "https://", 8) != 0) return failure;
    std::string address = win32::cp1252_to_utf8(file);
    char program[] = "xdg-open";
    char* argv[] = {program, address.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return failure;
    // Reap earlier openers without waiting for this one, which may stay with the browser.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(42));
}
