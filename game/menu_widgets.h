// The small widgets and helpers that the menu screens share: unit coordinates to pixels, the
// click sound, pilot names as file names, the one-line text field and the list of short texts.
// Both widgets read the window's last key and character and the mouse's click; they report
// through result codes and their callbacks, so the screen that owns them decides what follows.
#pragma once

#include "platform/types.h"

struct ID3DXFont;

using FocusChangeFn = void (*)();
using SelectFn = void (*)(i32 index);

// Unit coordinates (-1 .. 1 across the viewport) to viewport pixels, truncated toward zero.
int map_to_pixel_x(f32 u);
int map_to_pixel_y(f32 v);
// A click of the named sound, a little to the right or to the left of the listener.
void play_ui_sound(const char* name, bool right);
// The file-name form of a pilot name (ASCII letters and digits kept, every other byte "%XX");
// null for a name of more than 20 characters. The next call overwrites the result.
const char* escape_pilot_name(const char* name);
// The reverse; characters that are neither letters, digits nor a "%XX" are dropped.
const char* unescape_pilot_name(const char* text);

// Panel coordinates of a point in view units (the hit areas of the panels are given in them).
inline f32 panel_x(f32 view_x) { return 1.15f * view_x - 0.02693f; }
inline f32 panel_y(f32 view_y) { return 1.15f * view_y + 0.03491f; }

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
    // Not stored: a name the program offers (a text that outlives the field), in force while the
    // field still holds it and the player has not touched it. The first typed character replaces
    // it and Backspace or Delete clears it; a key that moves the caret, or a click that places
    // it, makes it the player's text to edit.
    const char* offered_text = nullptr;

    void init(i32 max_length, f32 a, f32 b, f32 c, f32 d, f32 visible_width);
    // Width units: pixel width x 2.8993068 / viewport width. count 0 measures to the end.
    f32 measure_text(const char* text, i32 start, i32 count);
    void scroll_to_caret();
    // Takes at most one key or character from the window; 1 and 5 mean the text changed.
    i32 handle_key();
    // Sets the text and offers it, with the caret after it.
    void offer(const char* text);
    bool is_offered() const;
    bool insert_char(u8 c, i32 position);
    bool delete_char(i32 position);
    // The pilot panel's layout, with the panel's fade level 0..1.
    void draw(f32 fade = 1.0f);
    // Only the caret and the click test, at the cockpit's layout.
    void draw_with_caret(i32 ignored, f32 alpha);

private:
    i32 length() const;
    void clear_offer();
    void draw_caret(f32 position_factor, f32 width_factor, f32 offset, f32 y0, f32 y1, u32 colour);
    void take_click();
};

inline constexpr u32 kTextFieldFileSize = 312;

inline constexpr i32 kListBoxCapacity = 100;
inline constexpr i32 kListItemSize = 40;

struct ListBox {
    i32 visible_rows = 8;
    i32 first_visible = 0;
    u32 active = 0;
    FocusChangeFn on_focus_change = nullptr;
    SelectFn on_select = nullptr;
    i32 selection = 0;
    i32 count = 0;
    // Non-zero: the selection is highlighted even while the list does not take the keys (the
    // pilot panel marks the pilot whose name is typed).
    u32 show_selection = 0;
    char items[kListBoxCapacity][kListItemSize] = {};

    void init();
    // The new item's index, or -1 when the list is full; longer texts keep 39 characters.
    i32 add_item(const char* text);
    void clear();
    // The names of "pilotos\*.pil", unescaped, in the order the folder lists them.
    void fill_with_pilot_files();
    void sort_items();
    bool select(i32 index);
    i32 handle_key();
    // The pilot panel's layout with the given font and the panel's fade level 0..1.
    void draw(ID3DXFont* font, f32 fade);
};

extern ListBox pilot_list;
