/*
 * Turns simulated key, mouse, text and window actions into SDL events addressed to the foreground
 * window, or else the newest one, and pushes them on SDL's queue. Key calls first search SDL's
 * scancodes for one that yields the wanted virtual key or DIK code. The pointer position and Num
 * Lock state are shared between calls, so what a movement or press reports depends on the calls
 * before it. Joysticks take another path: virtual SDL devices are attached, and setting an axis or
 * button changes the device's state instead of pushing an event.
 */
#include "compat/dinput/input_testing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compat/dinput/devices.h"
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/windows.h"

namespace input_testing {
namespace {

// Changed only by set_num_lock. A virtual key that needs the opposite state carries that state in
// its own event and leaves this value alone.
bool num_lock = false;
int mouse_x = 0, mouse_y = 0;  // the pointer in window units, as the last event left it
// Open handles, owned here until detach_joysticks. A position in this list is the number callers
// use, so single entries must not be erased.
std::vector<SDL_Joystick*> joysticks;

HWND target() {
    win32::ensure_sdl_video();
    HWND hwnd = GetForegroundWindow();
    return hwnd ? hwnd : win32::newest_window();
}

// Returns 0, which is no valid SDL window id, when the target has no SDL window.
Uint32 target_id() {
    SDL_Window* window = win32::sdl_window(target());
    return window ? SDL_GetWindowID(window) : 0;
}

void push(SDL_Event& event) {
    win32::ensure_sdl_video();
    SDL_PushEvent(&event);
}

// An unknown scancode pushes nothing, so a code that no key produces is silently dropped. The
// modifier field holds Num Lock at most: Shift, Ctrl or Alt held through an earlier key_down does
// not appear in it.
void push_key(SDL_Scancode scancode, bool down, bool with_num_lock) {
    if (scancode == SDL_SCANCODE_UNKNOWN) return;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = target_id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    e.key.keysym.mod = with_num_lock ? KMOD_NUM : KMOD_NONE;
    push(e);
}

// The key that sends a virtual key, and the Num Lock state it needs for it.
SDL_Scancode scancode_of_virtual_key(UINT virtual_key, bool* with_num_lock) {
    // The current Num Lock state is tried over all keys before the opposite one. Within a pass the
    // lowest scancode wins: where both Enter keys give the same code, the main one (40) is met
    // before the pad's (88).
    for (bool lock : {num_lock, !num_lock}) {
        for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
            win32::KeyCodes codes;
            if (win32::key_codes_of(static_cast<SDL_Scancode>(s), lock, &codes) && codes.vk == virtual_key) {
                *with_num_lock = lock;
                return static_cast<SDL_Scancode>(s);
            }
        }
    }
    return SDL_SCANCODE_UNKNOWN;
}

// DIK code 0 is refused, so that a scancode for which dik_of gives 0 can never match.
SDL_Scancode scancode_of_dik(BYTE dik) {
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s)
        if (dik && dinput::dik_of(static_cast<SDL_Scancode>(s)) == dik) return static_cast<SDL_Scancode>(s);
    return SDL_SCANCODE_UNKNOWN;
}

void virtual_key(UINT code, bool down) {
    bool lock = num_lock;
    SDL_Scancode scancode = scancode_of_virtual_key(code, &lock);
    push_key(scancode, down, lock);
}

// The relative movement is passed apart from the position because the two can differ at a window
// edge. The stored pointer changes only here and in mouse_down_at, and callers work out dx and dy
// from its old value.
void push_motion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = target_id();
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    push(e);
    mouse_x = x;
    mouse_y = y;
}

void push_button(int button, bool down) {
    // The table is needed because the numberings differ: DirectInput's button 1 is the right one,
    // while SDL gives right the number 3 and middle the number 2.
    static const Uint8 sdl_buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1};
    if (button < 0 || button > 3) return;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = target_id();
    e.button.button = sdl_buttons[button];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Each press counts as a single click, so two quick calls to click are not marked as a double
    // click in the events.
    e.button.clicks = 1;
    e.button.x = mouse_x;
    e.button.y = mouse_y;
    push(e);
}

void push_window_event(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = target_id();
    e.window.event = event;
    push(e);
}

}  // namespace

void key_down(UINT code) { virtual_key(code, true); }
void key_up(UINT code) { virtual_key(code, false); }
void press_key(UINT code) {
    key_down(code);
    key_up(code);
}

void dik_down(BYTE dik) { push_key(scancode_of_dik(dik), true, num_lock); }
void dik_up(BYTE dik) { push_key(scancode_of_dik(dik), false, num_lock); }
void press_dik(BYTE dik) {
    dik_down(dik);
    dik_up(dik);
}

void set_num_lock(bool on) { num_lock = on; }

void text(const char* utf8) {
    if (!utf8) return;
    // One event holds at most 31 bytes; longer text comes in pieces cut between characters.
    constexpr size_t kMax = sizeof(SDL_TextInputEvent::text) - 1;
    for (size_t at = 0, size = std::strlen(utf8); at < size;) {
        // Example with 30 ASCII bytes followed by a two-byte character: n starts at 31, byte 31 is
        // a continuation byte, so n drops to 30 and the character goes whole into the next event.
        size_t n = std::min(kMax, size - at);
        while (n > 0 && at + n < size && (static_cast<unsigned char>(utf8[at + n]) & 0xC0) == 0x80) --n;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = target_id();
        // The terminating zero comes from the cleared event, as n is at most one less than the
        // buffer.
        std::memcpy(e.text.text, utf8 + at, n);
        push(e);
        at += n;
    }
}

void type(const char* utf8) {
    if (!utf8) return;
    for (const char* c = utf8; *c;) {
        const char* next = c + 1;
        while ((static_cast<unsigned char>(*next) & 0xC0) == 0x80) ++next;
        char character[8] = {};
        std::memcpy(character, c, std::min<size_t>(next - c, sizeof character - 1));
        UINT code = 0;
        // Virtual keys for letters are the capital codes, so "a" and "A" press the same key and
        // differ only in the text sent. No Shift key is pressed for capitals.
        if (*c >= 'a' && *c <= 'z') code = static_cast<UINT>(*c - 'a' + 'A');
        else if ((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == ' ') code = static_cast<UINT>(*c);
        if (code) key_down(code);
        text(character);
        if (code) key_up(code);
        c = next;
    }
}

void move_mouse_to(int client_x, int client_y) {
    HWND hwnd = target();
    RECT client{};
    if (!GetClientRect(hwnd, &client)) return;
    // The event needs window coordinates, so the client pixel is mapped through the area the
    // picture occupies in the window.
    win32::PicturePoint p = win32::picture_to_area(win32::client_area_in_window(hwnd), client.right, client.bottom,
                                                   client_x, client_y);
    push_motion(p.x, p.y, p.x - mouse_x, p.y - mouse_y);
}

void move_mouse_in_window(int x, int y) { push_motion(x, y, x - mouse_x, y - mouse_y); }

void move_mouse_by(int dx, int dy) {
    int w = 1, h = 1;
    if (SDL_Window* window = win32::sdl_window(target())) SDL_GetWindowSize(window, &w, &h);
    // Only the position is clamped. In a window 640 wide with the pointer at 630, a dx of 50
    // leaves it at 639 while the event still reports 50. Without an SDL window the size stays 1 by
    // 1 and the position becomes 0, 0.
    push_motion(std::clamp(mouse_x + dx, 0, std::max(w - 1, 0)), std::clamp(mouse_y + dy, 0, std::max(h - 1, 0)), dx,
                dy);
}

void mouse_down(int button) { push_button(button, true); }
void mouse_up(int button) { push_button(button, false); }
void click(int button) {
    mouse_down(button);
    mouse_up(button);
}

void mouse_down_at(int button, int x, int y) {
    // Set before the press because push_button takes its coordinates from here; the next movement
    // is then also measured from this point.
    mouse_x = x;
    mouse_y = y;
    push_button(button, true);
}

void wheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = target_id();
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(e);
}

void focus_lost() { push_window_event(SDL_WINDOWEVENT_FOCUS_LOST); }
void focus_gained() { push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED); }
void close_window() { push_window_event(SDL_WINDOWEVENT_CLOSE); }

int attach_joystick() {
    win32::ensure_sdl_video();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return -1;
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 32, 1);
    if (index < 0) return -1;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) {
        // Without a handle the device could not be driven or found again by detach_joysticks, so
        // it is removed at once.
        SDL_JoystickDetachVirtual(index);
        return -1;
    }
    joysticks.push_back(joystick);
    return static_cast<int>(joysticks.size()) - 1;
}

void set_joystick_axis(int joystick, int axis, short value) {
    if (joystick >= 0 && joystick < static_cast<int>(joysticks.size()))
        SDL_JoystickSetVirtualAxis(joysticks[joystick], axis, value);
}

void set_joystick_button(int joystick, int button, bool down) {
    if (joystick >= 0 && joystick < static_cast<int>(joysticks.size()))
        SDL_JoystickSetVirtualButton(joysticks[joystick], button, down ? SDL_PRESSED : SDL_RELEASED);
}

void detach_joysticks() {
    for (SDL_Joystick* joystick : joysticks) {
        // The instance id is read while the handle is still open. Device indexes shift as devices
        // go, so each one is looked up afresh by its id before detaching.
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
    }
    // Numbering starts again at 0 with the next attach_joystick.
    joysticks.clear();
}

}  // namespace input_testing
