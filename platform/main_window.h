// The game's one window: creation, display modes, and the window procedure that turns keys,
// the mouse and focus changes into the state the menus read.
#pragma once

#include "compat/win32/windows.h"
#include "platform/types.h"

using FocusCallback = void (*)();

struct WindowInfo {
    HWND hwnd = nullptr;
    u8 fullscreen = 0;
    u8 focus_lost = 0;
    u32 last_char = 0;
    u32 last_key_index = 0;  // 0: none
    FocusCallback on_focus_lost = nullptr;
    FocusCallback on_focus_regained = nullptr;
};

// Cursor position in view units: x from -1.3333 (left) to 1.3333, y from 1 (top) to -1.
struct MouseState {
    f32 x = 0, y = 0;
    u8 left_down = 0;
    u8 right_down = 0;
    u8 right_went_down = 0;  // cleared by the reader that consumes it
    u8 clicked = 0;          // cleared by the reader that consumes it
    f32 click_x = 0, click_y = 0;
};

struct DisplayMode {
    u32 width, height, bpp;
};
struct WindowSize {
    u32 width, height;
};

struct KeyEntry {
    u32 virtual_key;
    u32 scan_code;  // 0x100 marks an extended key
    char name[20];
};

inline constexpr u32 KEY_TABLE_SIZE = 98;
// Indexes the screens ask for.
inline constexpr u8 KEY_ENTER = 4;
inline constexpr u8 KEY_NUM_ENTER = 5;
inline constexpr u8 KEY_ESC = 12;
inline constexpr u8 KEY_UP = 25;
inline constexpr u8 KEY_DOWN = 28;
inline constexpr u8 KEY_F12 = 84;

extern WindowInfo main_window;
extern MouseState mouse_state;
extern DisplayMode display_mode;
extern WindowSize window_size;
extern POINT saved_cursor_pos;
extern const KeyEntry key_table[KEY_TABLE_SIZE];

bool create_main_window(HINSTANCE instance, u32 width, u32 height, u32 bpp, bool fullscreen);
bool destroy_main_window();
bool set_video_mode(u32 width, u32 height, u32 bpp, bool fullscreen);
bool change_display_mode(u32 width, u32 height, u32 bpp);
LRESULT handle_window_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

void set_focus_lost_handler(FocusCallback callback);
void set_focus_regained_handler(FocusCallback callback);
// True once per press of the key at `key_index`.
bool was_key_pressed(u8 key_index);
void clear_key_states();
bool is_focus_lost();
void save_cursor_position();
void restore_cursor_position();
void minimize_main_window();

// The key-table index of a key message's virtual key and lParam; KEY_TABLE_SIZE when none.
u32 find_key_index(WPARAM virtual_key, LPARAM lparam);
