// SDL keys as the Windows keyboard reports them: virtual-key code and scan code of set 1,
// with 0x100 for the extended keys (the cursor block, right Ctrl and Alt, the pad's Enter and /).
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/windows.h"

namespace win32 {
namespace {

// Translates a physical key into the pair of numbers a Windows key message carries, by linear
// search through two constant tables. The pad's digits and decimal point have their own table,
// because their virtual key depends on Num Lock; the other keys have one fixed pair each. The
// lookup at the end tries the pad table first, then the general one, and reports failure for a key
// in neither. The tables are read-only, so the lookup keeps no state between calls.
struct Entry {
    SDL_Scancode sdl;
    // Letters and digits use their uppercase ASCII value as the code. A lowercase letter would
    // name another key: 'a' is 0x61, which is VK_NUMPAD1.
    unsigned vk;
    // The low byte is the scan code proper. Shifted left by 16, 0x11C becomes 0x011C0000: 0x1C in
    // bits 16 to 23 and the extended flag in bit 24, the layout of a key message's lParam.
    unsigned scan;
};

// Left and right Shift, Ctrl and Alt share a virtual key, as do both Enters, so only the scan code
// tells them apart: 0x1C for Return, 0x11C for the pad's. SDL scancodes name positions on a US
// keyboard, so the letters here follow position, not the printed label.
constexpr Entry kKeys[] = {
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01},
    {SDL_SCANCODE_1, '1', 0x02}, {SDL_SCANCODE_2, '2', 0x03}, {SDL_SCANCODE_3, '3', 0x04},
    {SDL_SCANCODE_4, '4', 0x05}, {SDL_SCANCODE_5, '5', 0x06}, {SDL_SCANCODE_6, '6', 0x07},
    {SDL_SCANCODE_7, '7', 0x08}, {SDL_SCANCODE_8, '8', 0x09}, {SDL_SCANCODE_9, '9', 0x0A},
    {SDL_SCANCODE_0, '0', 0x0B},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E}, {SDL_SCANCODE_TAB, VK_TAB, 0x0F},
    {SDL_SCANCODE_Q, 'Q', 0x10}, {SDL_SCANCODE_W, 'W', 0x11}, {SDL_SCANCODE_E, 'E', 0x12},
    {SDL_SCANCODE_R, 'R', 0x13}, {SDL_SCANCODE_T, 'T', 0x14}, {SDL_SCANCODE_Y, 'Y', 0x15},
    {SDL_SCANCODE_U, 'U', 0x16}, {SDL_SCANCODE_I, 'I', 0x17}, {SDL_SCANCODE_O, 'O', 0x18},
    {SDL_SCANCODE_P, 'P', 0x19},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D},
    {SDL_SCANCODE_A, 'A', 0x1E}, {SDL_SCANCODE_S, 'S', 0x1F}, {SDL_SCANCODE_D, 'D', 0x20},
    {SDL_SCANCODE_F, 'F', 0x21}, {SDL_SCANCODE_G, 'G', 0x22}, {SDL_SCANCODE_H, 'H', 0x23},
    {SDL_SCANCODE_J, 'J', 0x24}, {SDL_SCANCODE_K, 'K', 0x25}, {SDL_SCANCODE_L, 'L', 0x26},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29}, {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B},
    {SDL_SCANCODE_Z, 'Z', 0x2C}, {SDL_SCANCODE_X, 'X', 0x2D}, {SDL_SCANCODE_C, 'C', 0x2E},
    {SDL_SCANCODE_V, 'V', 0x2F}, {SDL_SCANCODE_B, 'B', 0x30}, {SDL_SCANCODE_N, 'N', 0x31},
    {SDL_SCANCODE_M, 'M', 0x32},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35}, {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, VK_MENU, 0x38},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A},
    {SDL_SCANCODE_F1, VK_F1, 0x3B}, {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C}, {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D},
    {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E}, {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F}, {SDL_SCANCODE_F6, VK_F1 + 5, 0x40},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41}, {SDL_SCANCODE_F8, VK_F1 + 7, 0x42}, {SDL_SCANCODE_F9, VK_F1 + 8, 0x43},
    {SDL_SCANCODE_F10, VK_F10, 0x44},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A}, {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56},
    {SDL_SCANCODE_F11, VK_F11, 0x57}, {SDL_SCANCODE_F12, VK_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x11C}, {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x11D},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x135}, {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x137},
    {SDL_SCANCODE_RALT, VK_MENU, 0x138}, {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x145},
    {SDL_SCANCODE_HOME, VK_HOME, 0x147}, {SDL_SCANCODE_UP, VK_UP, 0x148}, {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x149},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x14B}, {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x14D}, {SDL_SCANCODE_END, VK_END, 0x14F},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x150}, {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x151},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x152}, {SDL_SCANCODE_DELETE, VK_DELETE, 0x153},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x15B}, {SDL_SCANCODE_RGUI, VK_RWIN, 0x15C},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x15D},
};

// The pad's digit keys: the virtual key with Num Lock on, the navigation key with it off.
struct PadEntry {
    SDL_Scancode sdl;
    unsigned digit_vk;
    unsigned navigation_vk;
    // The same in both Num Lock states and without 0x100, so pad 7 as VK_HOME (0x47) still differs
    // from the Home key (0x147).
    unsigned scan;
};
constexpr PadEntry kPad[] = {
    {SDL_SCANCODE_KP_7, VK_NUMPAD7, VK_HOME, 0x47}, {SDL_SCANCODE_KP_8, VK_NUMPAD8, VK_UP, 0x48},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9, VK_PRIOR, 0x49}, {SDL_SCANCODE_KP_4, VK_NUMPAD4, VK_LEFT, 0x4B},
    {SDL_SCANCODE_KP_5, VK_NUMPAD5, VK_CLEAR, 0x4C}, {SDL_SCANCODE_KP_6, VK_NUMPAD6, VK_RIGHT, 0x4D},
    {SDL_SCANCODE_KP_1, VK_NUMPAD1, VK_END, 0x4F}, {SDL_SCANCODE_KP_2, VK_NUMPAD2, VK_DOWN, 0x50},
    {SDL_SCANCODE_KP_3, VK_NUMPAD3, VK_NEXT, 0x51}, {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT, 0x52},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE, 0x53},
};

}  // namespace

// num_lock matters only for keys in kPad: SDL_SCANCODE_KP_7 gives VK_NUMPAD7 when it is true and
// VK_HOME when false, with scan 0x47 both times. out must not be null.
bool key_codes_of(SDL_Scancode scancode, bool num_lock, KeyCodes* out) {
    for (const PadEntry& e : kPad) {
        if (e.sdl == scancode) {
            *out = {num_lock ? e.digit_vk : e.navigation_vk, e.scan};
            return true;
        }
    }
    for (const Entry& e : kKeys) {
        if (e.sdl == scancode) {
            *out = {e.vk, e.scan};
            return true;
        }
    }
    // An unlisted key leaves *out as it was, so the caller must test the result before reading it.
    return false;
}

}  // namespace win32
