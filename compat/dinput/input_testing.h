// Input for tests and benches, made as a person at the keyboard, the mouse and a joystick makes
// it: each call puts the device's own event into the event queue, so that the next message pump
// turns it into the window's messages and the DirectInput devices read it, exactly as they would
// a real one. Code above compat/ drives the game through this and never names SDL. Game code
// never includes it.
//
// Events go to the window that has the focus, else to the window made last.
#pragma once

#include "compat/win32/win_types.h"

namespace input_testing {

// ---- keyboard ---------------------------------------------------------------------------------
// By virtual key: the main key of that code (VK_RETURN is the main Enter, VK_CONTROL the left
// Ctrl, VK_UP the cursor block's arrow); the pad's digits (VK_NUMPAD0..9) with Num Lock on.
void key_down(UINT virtual_key);
void key_up(UINT virtual_key);
void press_key(UINT virtual_key);  // down, then up
// By DirectInput key code (DIK_*), which names every key apart (DIK_NUMPADENTER, DIK_RCONTROL).
void dik_down(BYTE dik);
void dik_up(BYTE dik);
void press_dik(BYTE dik);
// The Num Lock state that later key events carry; off at first.
void set_num_lock(bool on);
// Characters as the keyboard's text input delivers them, in UTF-8.
void text(const char* utf8);
// Text typed key by key: for a letter, digit or space its key goes down, the character follows,
// the key comes up; any other character comes as text alone.
void type(const char* utf8);

// ---- mouse --------------------------------------------------------------------------------------
// To a pixel of the window's client area, through the place its picture has on screen (a
// full-screen window shows the picture scaled): the game reads back this very pixel.
void move_mouse_to(int client_x, int client_y);
// To a point of the window as the screen shows it (the screen's own pixels in full screen).
void move_mouse_in_window(int x, int y);
// A relative movement, in the mouse's own units (DirectInput's mickeys); the pointer follows,
// held inside the window.
void move_mouse_by(int dx, int dy);
// Buttons as DirectInput numbers them: 0 left, 1 right, 2 middle, 3 the first side button.
void mouse_down(int button);
void mouse_up(int button);
void click(int button);
// A press at a point of the window (as move_mouse_in_window) that no movement reported first, as
// when the pointer came there while the window was not looking.
void mouse_down_at(int button, int x, int y);
void wheel(int notches);  // away from the user positive

// ---- window -------------------------------------------------------------------------------------
void focus_lost();
void focus_gained();
void close_window();

// ---- joysticks ----------------------------------------------------------------------------------
// Attaches a virtual joystick (6 axes, 32 buttons, one hat); returns its number, 0 for the first
// attached, or -1 when none can be made.
int attach_joystick();
void set_joystick_axis(int joystick, int axis, short value);
void set_joystick_button(int joystick, int button, bool down);
// Detaches every joystick attached here.
void detach_joysticks();

}  // namespace input_testing
