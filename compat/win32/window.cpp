// Windows, the message queue and focus over SDL2. SDL events become the messages a window
// procedure expects: keys with virtual-key and scan codes, characters in code page 1252, the
// mouse in client coordinates, focus changes and the close button.
#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compat/win32/codepage.h"
#include "compat/win32/picture_fit.h"
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/win32_testing.h"
#include "compat/win32/windows.h"

// Keeps the program's windows as heap objects, each tied to an SDL window, and one message queue
// for them all. Pumping drains SDL's events, shows each to the observers and then queues the
// messages it stands for; peeking pumps first and takes the oldest match, and dispatching hands it
// to the procedure copied from the window's class. A class has to be registered before a window is
// made from it, and making a window starts SDL if needed. A quit signal only raises a flag, which
// a later pump turns into WM_QUIT.
struct HWND__ {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    int client_width = 0;
    int client_height = 0;
};

namespace win32 {
namespace {

// A captioned window's outer height includes its caption; the client area is the rest.
constexpr int kCaptionHeight = 26;

std::map<std::string, WNDCLASSA> window_classes;
std::map<std::string, std::string> class_names;  // owns the class name texts
std::unordered_set<HWND> windows;
std::deque<MSG> queue;
// Never destroyed: the program-wide sound and input managers are destroyed at exit, after this
// file's own objects would be, and their devices stop observing events as they go.
std::vector<std::pair<EventObserver, void*>>& observers = *new std::vector<std::pair<EventObserver, void*>>;
HWND foreground = nullptr;
HWND newest = nullptr;
int cursor_count = 0;
bool sdl_started = false;
// Stored to from a signal handler, which may portably write only a flag of this kind.
volatile std::sig_atomic_t quit_signal = 0;
// Set once the signal has become a WM_QUIT, so that later pumps do not queue another while
// quit_signal stays up.
bool quit_posted = false;

bool is_captioned(DWORD style) { return (style & WS_POPUP) == 0; }

// Looks the handle up by value without reading through it, so a handle already destroyed gives
// null instead of a read of freed memory. Functions here that take a handle go through this before
// they touch its fields.
HWND live(HWND hwnd) { return hwnd && windows.count(hwnd) ? hwnd : nullptr; }

// Stamped with GetTickCount, so under the scripted clock the message times are scripted too. With
// front set, the message is read before those already waiting.
void post(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool front = false) {
    MSG msg{hwnd, message, wparam, lparam, GetTickCount(), {0, 0}};
    if (front) queue.push_front(msg);
    else queue.push_back(msg);
}

void apply_fullscreen(HWND hwnd);

// Client coordinates of an SDL window position: a full-screen window is shown at the desktop's
// size, with the client area's picture fitted into it.
std::pair<int, int> client_position(HWND hwnd, int x, int y) {
    PictureArea area = client_area_in_window(hwnd);
    PicturePoint p = area_to_picture(area, hwnd->client_width, hwnd->client_height, x, y);
    return {p.x, p.y};
}

// Buttons and modifiers are read as SDL holds them at translation time; they are not taken from
// the event being translated.
WPARAM mouse_key_flags() {
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= 0x0001;
    if (buttons & SDL_BUTTON_RMASK) flags |= 0x0002;
    if (buttons & SDL_BUTTON_MMASK) flags |= 0x0010;
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) flags |= 0x0004;
    if (mod & KMOD_CTRL) flags |= 0x0008;
    return flags;
}

void translate(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        HWND hwnd = window_from_sdl_id(event.key.windowID);
        // A key whose SDL window is unknown still goes to the window with the focus; mouse events
        // have no such fallback and are dropped.
        if (!hwnd) hwnd = foreground;
        KeyCodes codes;
        if (!hwnd || !key_codes_of(event.key.keysym.scancode, (event.key.keysym.mod & KMOD_NUM) != 0, &codes)) return;
        bool down = event.type == SDL_KEYDOWN;
        // Repeat count 1 in the low word and the scan code in bits 16 to 23. For scan 0x14B the
        // low byte 0x4B goes there and the 0x100 mark becomes bit 24, which gives 0x014B0001.
        LPARAM lparam = 1 | static_cast<LPARAM>(codes.scan & 0xFF) << 16;
        if (codes.scan & 0x100) lparam |= 1 << 24;
        if (down && event.key.repeat) lparam |= 1 << 30;
        // Bits 30 and 31 mark a release, so scan 0x14B gives 0xC14B0001. The cast comes before the
        // shift because 3 << 30 does not fit in an int.
        if (!down) lparam |= static_cast<LPARAM>(3) << 30;
        bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        post(hwnd, message, codes.vk, lparam);
        return;
    }
    case SDL_TEXTINPUT: {
        HWND hwnd = window_from_sdl_id(event.text.windowID);
        if (!hwnd) hwnd = foreground;
        if (!hwnd) return;
        // One WM_CHAR for each code page 1252 byte. The unsigned type keeps bytes above 0x7F
        // positive: 0xE9 arrives as 233, not as a negative number widened to a huge WPARAM.
        for (unsigned char c : utf8_to_cp1252(event.text.text)) post(hwnd, WM_CHAR, c, 1);
        return;
    }
    case SDL_MOUSEMOTION: {
        HWND hwnd = window_from_sdl_id(event.motion.windowID);
        if (!hwnd) return;
        auto [x, y] = client_position(hwnd, event.motion.x, event.motion.y);
        post(hwnd, WM_MOUSEMOVE, mouse_key_flags(), MAKELPARAM(x, y));
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        HWND hwnd = window_from_sdl_id(event.button.windowID);
        if (!hwnd) return;
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        UINT message;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        // Other buttons make no message, though the observers have already seen the event.
        default: return;
        }
        auto [x, y] = client_position(hwnd, event.button.x, event.button.y);
        post(hwnd, message, mouse_key_flags(), MAKELPARAM(x, y));
        return;
    }
    case SDL_MOUSEWHEEL: {
        HWND hwnd = window_from_sdl_id(event.wheel.windowID);
        if (!hwnd) return;
        // The wheel distance sits in the high word as a signed 16-bit value: one notch back is
        // -120, stored as 0xFF88, so wparam is 0xFF880000. The WORD cast keeps the sign from
        // spreading further up.
        post(hwnd, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(event.wheel.y * 120)) << 16, 0);
        return;
    }
    case SDL_WINDOWEVENT: {
        HWND hwnd = window_from_sdl_id(event.window.windowID);
        if (!hwnd) return;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            foreground = hwnd;
            post(hwnd, WM_SETFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Cleared only if it still names this window: when another window's gain is handled
            // before this loss, the new focus must stay.
            if (foreground == hwnd) foreground = nullptr;
            post(hwnd, WM_KILLFOCUS, 0, 0);
            break;
        // Only asks: the window stays until its procedure, or DefWindowProcA on its behalf,
        // destroys it.
        case SDL_WINDOWEVENT_CLOSE: post(hwnd, WM_CLOSE, 0, 0); break;
        default: break;
        }
        return;
    }
    default: return;
    }
}

extern "C" void on_quit_signal(int) { quit_signal = 1; }

}  // namespace

// The flag is raised only after SDL has started, so a failed attempt is tried again on the next
// call. The hints are set before the start so that they are in force when the video subsystem
// comes up.
bool ensure_sdl_video() {
    if (sdl_started) return true;
    // The game ends on SIGINT and SIGTERM itself (install_quit_signals); SDL must not turn them
    // into its own quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Lets a full-screen window stay on the screen when it loses the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    sdl_started = true;
    // Keep the GL library loaded for the whole run: SDL would unload it with the last window, and
    // the driver keeps state across windows (and leak reports could then not name it).
    SDL_GL_LoadLibrary(nullptr);
    // SDL_TEXTINPUT events, the source of most WM_CHAR messages here, arrive only while text input
    // is on.
    SDL_StartTextInput();
    return true;
}

bool has_visible_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL names no driver until its video subsystem is up, so the answer is false before then.
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

SDL_Window* sdl_window(HWND hwnd) { return live(hwnd) ? hwnd->sdl : nullptr; }

HWND newest_window() { return live(newest); }

// The client size is the one the program asked for, while the SDL window may cover the whole
// desktop; fitting one into the other gives the area that mouse positions are mapped back from.
PictureArea client_area_in_window(HWND hwnd) {
    if (!live(hwnd)) return {0, 0, 1, 1};
    int w = 0, h = 0;
    SDL_GetWindowSize(hwnd->sdl, &w, &h);
    return fit_picture(hwnd->client_width, hwnd->client_height, w, h);
}

HWND window_from_sdl_id(Uint32 id) {
    for (HWND hwnd : windows)
        if (SDL_GetWindowID(hwnd->sdl) == id) return hwnd;
    return nullptr;
}

void add_event_observer(EventObserver observer, void* context) { observers.emplace_back(observer, context); }

// Both the function and the context must match what was added; every equal pair goes, so an
// observer added twice is removed by one call.
void remove_event_observer(EventObserver observer, void* context) {
    std::erase(observers, std::make_pair(observer, context));
}

void pump_events() {
    // Checked before the test for SDL, so a signal ends a message loop even when no window was
    // ever made.
    if (quit_signal && !quit_posted) {
        quit_posted = true;
        post(nullptr, WM_QUIT, 0, 0);
    }
    if (!sdl_started) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Walks a copy of the list, made anew for each event, because an observer may add or
        // remove entries while it runs and that would invalidate the iteration.
        for (auto [observer, context] : std::vector(observers)) observer(event, context);
        translate(event);
    }
}

// Stays true after WM_QUIT has been taken from the queue, until clear_quit_request.
bool quit_requested() { return quit_signal != 0; }

}  // namespace win32

void win32_testing::request_quit() { win32::quit_signal = 1; }

// Both flags go down together, or a later request would raise no WM_QUIT. The queue is cleared of
// every WM_QUIT, those from PostQuitMessage included.
void win32_testing::clear_quit_request() {
    win32::quit_signal = 0;
    win32::quit_posted = false;
    std::erase_if(win32::queue, [](const MSG& m) { return m.message == WM_QUIT; });
}

namespace win32 {

void install_quit_signals() {
    // The braces zero sa_flags, so SA_RESTART is off and a blocking call can be cut short with
    // EINTR.
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

namespace {

// A pop-up window covers its display in the desktop's own mode, and its picture is scaled to fit.
// SDL leaves the covering to a window manager, and there may be none: the window is first placed
// over the display by hand, then made full screen for a window manager to keep it there.
void apply_fullscreen(HWND hwnd) {
    if (hwnd->style & WS_POPUP) {
        SDL_SetWindowBordered(hwnd->sdl, SDL_FALSE);
        SDL_Rect bounds;
        int display = SDL_GetWindowDisplayIndex(hwnd->sdl);
        // SDL gives a negative index when it cannot tell the display; the first display is used
        // then. The client size is left alone, so the picture is scaled and not resized.
        if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0) {
            SDL_SetWindowPosition(hwnd->sdl, bounds.x, bounds.y);
            SDL_SetWindowSize(hwnd->sdl, bounds.w, bounds.h);
        }
        SDL_SetWindowFullscreen(hwnd->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(hwnd->sdl, 0);
        SDL_SetWindowBordered(hwnd->sdl, SDL_TRUE);
    }
}

}  // namespace
}  // namespace win32

using namespace win32;

WORD RegisterClassA(const WNDCLASSA* window_class) {
    if (!window_class || !window_class->lpszClassName) return 0;
    std::string name = window_class->lpszClassName;
    if (window_classes.count(name)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return 0;
    }
    class_names[name] = name;
    WNDCLASSA copy = *window_class;
    // Points the stored class at text owned here, since the caller's string may not outlive the
    // call. Map entries do not move, so the pointer holds as other classes are added.
    copy.lpszClassName = class_names[name].c_str();
    window_classes[name] = copy;
    return static_cast<WORD>(window_classes.size());
}

BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE) {
    return class_name && window_classes.erase(class_name) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width, int height,
                     HWND, HMENU, HINSTANCE, LPVOID) {
    auto found = class_name ? window_classes.find(class_name) : window_classes.end();
    if (found == window_classes.end() || !ensure_sdl_video()) return nullptr;
    // The height asked for is the outer one: 626 with a caption leaves a client area of 600, while
    // a pop-up keeps all 626. The width is not reduced.
    int client_height = is_captioned(style) ? height - kCaptionHeight : height;
    if (width <= 0 || client_height <= 0) return nullptr;
    Uint32 flags = SDL_WINDOW_OPENGL | (style & WS_VISIBLE ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    std::string title = cp1252_to_utf8(window_name ? window_name : "");
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), x, y, width, client_height, flags);
    if (!sdl) return nullptr;
    // The procedure is copied from the class, so unregistering the class later does not affect
    // this window.
    auto* hwnd = new HWND__{sdl, found->second.lpfnWndProc, style, width, client_height};
    windows.insert(hwnd);
    newest = hwnd;
    if (style & WS_POPUP) apply_fullscreen(hwnd);
    // A new visible window is activated and takes the keyboard focus.
    if (style & WS_VISIBLE) {
        foreground = hwnd;
        post(hwnd, WM_SETFOCUS, 0, 0);
    }
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    if (!live(hwnd)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Called while the handle is still valid, so the procedure can use the window as it handles
    // WM_DESTROY.
    if (hwnd->proc) hwnd->proc(hwnd, WM_DESTROY, 0, 0);
    windows.erase(hwnd);
    // Drops what still waits for this window, including messages posted during WM_DESTROY. A
    // WM_QUIT posted there has no window and survives, so the message loop can still end.
    std::erase_if(queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    if (foreground == hwnd) foreground = nullptr;
    if (newest == hwnd) newest = windows.empty() ? nullptr : *windows.begin();
    SDL_DestroyWindow(hwnd->sdl);
    delete hwnd;
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return live(hwnd) ? TRUE : FALSE; }

// Returns whether the window was visible before the call, not whether the command worked.
BOOL ShowWindow(HWND hwnd, int command) {
    if (!live(hwnd)) return FALSE;
    bool was_visible = (SDL_GetWindowFlags(hwnd->sdl) & SDL_WINDOW_SHOWN) != 0;
    switch (command) {
    case SW_HIDE: SDL_HideWindow(hwnd->sdl); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED: SDL_MinimizeWindow(hwnd->sdl); break;
    default:
        SDL_ShowWindow(hwnd->sdl);
        SDL_RestoreWindow(hwnd->sdl);
        hwnd->style |= WS_VISIBLE;
        break;
    }
    return was_visible ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    if (!live(hwnd)) return FALSE;
    // The style first: SDL keeps a full-screen window's size and place for when it is windowed
    // again, and applies them at once to a window that already is.
    if (flags & SWP_FRAMECHANGED) apply_fullscreen(hwnd);
    if (!(flags & SWP_NOSIZE)) {
        int client_height = is_captioned(hwnd->style) ? cy - kCaptionHeight : cy;
        // A size that leaves no client area is ignored; the move below still takes place and the
        // call returns TRUE.
        if (cx > 0 && client_height > 0) {
            hwnd->client_width = cx;
            hwnd->client_height = client_height;
            SDL_SetWindowSize(hwnd->sdl, cx, client_height);
        }
    }
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(hwnd->sdl, x, y);
    return TRUE;
}

// Only records the style. The window itself changes when SetWindowPos is called with
// SWP_FRAMECHANGED, which applies the recorded style.
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    if (!live(hwnd) || index != GWL_STYLE) return 0;
    LONG previous = static_cast<LONG>(hwnd->style);
    hwnd->style = static_cast<DWORD>(value);
    return previous;
}

LONG GetWindowLongA(HWND hwnd, int index) {
    return live(hwnd) && index == GWL_STYLE ? static_cast<LONG>(hwnd->style) : 0;
}

// Reports the stored client size, so a 640 by 480 pop-up still reads as 640 by 480 while its SDL
// window covers the desktop.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    if (!live(hwnd) || !rect) return FALSE;
    *rect = {0, 0, hwnd->client_width, hwnd->client_height};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    if (!live(hwnd) || !point) return FALSE;
    int x = 0, y = 0;
    SDL_GetWindowPosition(hwnd->sdl, &x, &y);
    point->x += x;
    point->y += y;
    return TRUE;
}

HWND GetForegroundWindow() { return live(foreground); }

HWND GetDesktopWindow() { return nullptr; }

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT, UINT, UINT remove) {
    pump_events();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        // WM_QUIT passes the window filter because it belongs to no window; without this exception
        // a loop that reads one window's messages would never see it.
        if (hwnd && it->hwnd != hwnd && it->message != WM_QUIT) continue;
        if (msg) *msg = *it;
        // Erasing invalidates the iterator, which is harmless only because the function returns
        // straight away.
        if (remove & PM_REMOVE) queue.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
    while (!PeekMessageA(msg, hwnd, filter_min, filter_max, PM_REMOVE)) WaitMessage();
    // FALSE on WM_QUIT is what ends the usual message loop. The pointer is read here, so unlike in
    // PeekMessageA it must not be null.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    pump_events();
    // Wakes for SDL events, and at least every tenth of a second for a quit signal.
    while (queue.empty() && !quit_signal) {
        // With a null event SDL only waits and leaves the event in its own queue, so the pump
        // below still takes it and shows it to the observers.
        if (sdl_started) SDL_WaitEventTimeout(nullptr, 100);
        else Sleep(100);
        pump_events();
    }
    // Turns a signal that ended the loop into its WM_QUIT before the caller looks at the queue.
    pump_events();
    return TRUE;
}

// Keys that make a character without SDL's text input.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    switch (msg->wParam) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    // Put at the front so that the character follows its key press directly, ahead of input
    // already queued.
    case VK_ESCAPE: post(msg->hwnd, WM_CHAR, msg->wParam, msg->lParam, true); return TRUE;
    default: return FALSE;
    }
}

LRESULT DispatchMessageA(const MSG* msg) {
    // A WM_QUIT, or a message whose window has been destroyed since it was read, is dropped here
    // with result 0.
    if (!msg || !live(msg->hwnd) || !msg->hwnd->proc) return 0;
    return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Runs the procedure at once and returns its result; messages already queued stay behind it.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!live(hwnd) || !hwnd->proc) return 0;
    return hwnd->proc(hwnd, message, wparam, lparam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (hwnd && !live(hwnd)) return FALSE;
    post(hwnd, message, wparam, lparam);
    return TRUE;
}

void PostQuitMessage(int exit_code) { post(nullptr, WM_QUIT, static_cast<WPARAM>(exit_code), 0); }

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM, LPARAM) {
    // The handle is freed by the time this returns, so a procedure that passes WM_CLOSE on must
    // not use its window afterwards.
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

int ShowCursor(BOOL show) {
    // A count, not a switch: from 0, two hides give -2, and the cursor shows again only after two
    // shows bring it back to 0.
    cursor_count += show ? 1 : -1;
    if (sdl_started) SDL_ShowCursor(cursor_count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return cursor_count;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    int x = 0, y = 0;
    if (sdl_started) SDL_GetGlobalMouseState(&x, &y);
    *point = {x, y};
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    if (!sdl_started) return FALSE;
    return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}

// A token that is not null, so a caller's check for failure passes; it points at nothing and must
// not be read through.
HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(1)); }
HICON LoadIconA(HINSTANCE, LPCSTR) { return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(1)); }
