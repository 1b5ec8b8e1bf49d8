// The one-line text field of the menus, as far as the pilot profile needs it: the record that
// the profile embeds twice and stores in the pilot file, and the operations the profile calls.
// The menu widgets proper (drawing, keys, the list box, the name escaping) are built with the
// menu screens; until then game/pending/ stands in for them.
#pragma once

#include "platform/types.h"

struct ID3DXFont;

using FocusChangeFn = void (*)();

// Stored in the pilot file as 312 bytes; the font and callback words are written as 0 there.
struct TextField {
    char text[256] = {};     // zero-terminated
    f32 visible_width = 0;   // width units
    i32 caret = 0;           // 0 .. length of text
    i32 max_length = 0;      // at most 255
    i32 first_visible = 0;
    i32 visible_count = 0;
    i32 scroll_case = 0;     // which rule the last scroll applied; nothing reads it
    u32 upper_case = 0;      // non-zero: typed letters become capitals
    f32 init_values[4] = {}; // given to init; nothing reads them
    ID3DXFont* font = nullptr;  // not owned; set by the screen that draws the field
    u32 editing = 0;
    FocusChangeFn on_focus_change = nullptr;

    void init(i32 max_length, f32 a, f32 b, f32 c, f32 d, f32 visible_width);
    // Takes at most one key or character from the window; 1 and 5 mean the text changed.
    i32 handle_key();
};

inline constexpr u32 kTextFieldFileSize = 312;
