// The menus' shared widgets: pixel mapping, the click sound, pilot-name escaping, the text field
// and the list box at the pilot panel's layout.
#include "game/menu_widgets.h"

#include <cmath>
#include <cstring>

#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/windows.h"
#include "platform/main_window.h"
#include "render/blend_modes.h"
#include "render/device.h"
#include "render/drawing_2d.h"
#include "render/state_cache.h"

// Edits a line of text and scrolls a list from the keys and clicks of the main window, and
// converts pilot names to and from the form used in file names. handle_key changes the caret, text
// or selection; draw shows the state and then looks for a click, which can also give the widget
// the focus. Key, character and click are shared globals, and whichever widget uses one sets it to
// zero so that no other acts on it again. Text widths, panel coordinates and pixels are three
// different scales, joined by the constants in the measuring, hit and drawing code.
ListBox pilot_list;

namespace {

// Key-table indexes the widgets react to.
constexpr u32 kBackspace = 1, kTab = 2, kEnter = 4;
constexpr u32 kNum9 = 14, kPageUp = 15, kNum3 = 16, kPageDown = 17;
constexpr u32 kNum1 = 18, kEnd = 19, kNum7 = 20, kHome = 21;
constexpr u32 kNum4 = 22, kLeft = 23, kNum8 = 24, kUp = 25, kNum6 = 26, kRight = 27, kDown = 28, kNum2 = 29;
constexpr u32 kNumDel = 32, kDelete = 33;

// The top byte is left empty because the draw methods put the fade's alpha there.
constexpr u32 kPanelGreen = 0x80FF80;

void viewport_size(u32* width, u32* height) {
    // These values stand when there is no device yet, so the pixel mapping still works as for 640
    // by 480.
    D3DVIEWPORT9 viewport{0, 0, 640, 480, 0.0f, 1.0f};
    if (d3d_device) d3d_device->GetViewport(&viewport);
    *width = viewport.Width;
    *height = viewport.Height;
}

u32 fade_alpha(f32 fade) {
    // Written as a negated test so that a NaN fade also ends as 0, before the cast to an integer.
    if (!(fade > 0.0f)) return 0;
    if (fade > 1.0f) fade = 1.0f;
    return static_cast<u32>(fade * 255.0f);
}

bool is_ascii_alnum(u8 c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int hex_digit(char c) {
    // Lower-case digits are refused; escape_pilot_name writes upper-case ones.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void lower_copy(const char* text, char* out) {
    int i = 0;
    for (; text[i] && i < kListItemSize - 1; ++i) out[i] = (text[i] >= 'A' && text[i] <= 'Z') ? text[i] + 32 : text[i];
    out[i] = 0;
}

bool is_caret_key(u32 key) {
    return key == kLeft || key == kNum4 || key == kRight || key == kNum6 || key == kEnd || key == kNum1 ||
           key == kHome || key == kNum7;
}

void depth_always() { set_render_state_if_changed(D3DRS_ZFUNC, D3DCMP_ALWAYS); }
void depth_less_equal() { set_render_state_if_changed(D3DRS_ZFUNC, D3DCMP_LESSEQUAL); }

}  // namespace

// Maps -1..1 to 0..width and drops the fraction: at a width of 640, -0.035 gives 308.
int map_to_pixel_x(f32 u) {
    u32 w, h;
    viewport_size(&w, &h);
    return static_cast<int>((u + 1.0f) * static_cast<f32>(w) * 0.5f);
}

int map_to_pixel_y(f32 v) {
    u32 w, h;
    viewport_size(&w, &h);
    return static_cast<int>((v + 1.0f) * static_cast<f32>(h) * 0.5f);
}

// The limit of 20 keeps the worst case, three characters for each byte plus the terminator, at 61
// of the 64 bytes. A null or longer name gives nullptr. The result lies in a static buffer that
// the next call overwrites. "a b" becomes "a%20b".
const char* escape_pilot_name(const char* name) {
    static char escaped[64];
    if (!name || std::strlen(name) > 20) return nullptr;
    static const char digits[] = "0123456789ABCDEF";
    char* out = escaped;
    for (const u8* p = reinterpret_cast<const u8*>(name); *p; ++p) {
        if (is_ascii_alnum(*p)) {
            *out++ = static_cast<char>(*p);
        } else {
            *out++ = '%';
            *out++ = digits[*p >> 4];
            *out++ = digits[*p & 15];
        }
    }
    *out = 0;
    return escaped;
}

// Reverses escape_pilot_name into its own static buffer, so a second call overwrites the first
// result. Characters that are neither alphanumeric nor part of a valid escape are dropped:
// "a%20b-c" gives "a bc". Null gives an empty string.
const char* unescape_pilot_name(const char* text) {
    static char plain[MAX_PATH + 1];
    int n = 0;
    if (text) {
        for (int i = 0; text[i] && n < MAX_PATH; ++i) {
            const char c = text[i];
            if (is_ascii_alnum(static_cast<u8>(c))) {
                plain[n++] = c;
            } else if (c == '%' && text[i + 1] && text[i + 2] && hex_digit(text[i + 1]) >= 0 &&
                       hex_digit(text[i + 2]) >= 0) {
                plain[n++] = static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
                i += 2;
            }
        }
    }
    plain[n] = 0;
    return plain;
}

// ---- TextField ------------------------------------------------------------------------------

void TextField::init(i32 max, f32 a, f32 b, f32 c, f32 d, f32 width) {
    text[0] = 0;
    caret = first_visible = visible_count = scroll_case = 0;
    upper_case = 0;
    // The text array holds 255 characters and the terminator.
    max_length = max < 0 ? 0 : max > 255 ? 255 : max;
    init_values[0] = a;
    init_values[1] = b;
    init_values[2] = c;
    init_values[3] = d;
    visible_width = width;
    editing = 1;
    on_focus_change = nullptr;
    offered_text = nullptr;
}

// Puts a suggested text into the field with the caret at its end. The pointer itself is kept for
// is_offered to compare with, so the caller's string must stay alive and unchanged while the offer
// stands. A text above the limit is cut and then no longer matches.
void TextField::offer(const char* text_to_offer) {
    const i32 limit = max_length < 0 ? 0 : max_length > 255 ? 255 : max_length;
    const size_t n = strnlen(text_to_offer, static_cast<size_t>(limit));
    std::memcpy(text, text_to_offer, n);
    text[n] = 0;
    caret = static_cast<i32>(n);
    scroll_to_caret();
    offered_text = text_to_offer;
}

bool TextField::is_offered() const {
    return offered_text && std::strncmp(text, offered_text, sizeof text) == 0;
}

void TextField::clear_offer() {
    text[0] = 0;
    caret = first_visible = visible_count = 0;
    offered_text = nullptr;
}

i32 TextField::length() const { return static_cast<i32>(strnlen(text, sizeof text - 1)); }

// Returns the width of count characters from start, in the field's own units; a count of 0 or less
// means up to the end. The characters are copied first so that the range can be cut with a
// terminator. 100 pixels at a viewport width of 640 give about 0.453.
f32 TextField::measure_text(const char* source, i32 start, i32 count) {
    char copy[256];
    const i32 n = static_cast<i32>(strnlen(source, 255));
    if (start < 0) start = 0;
    if (start > n) start = n;
    std::memcpy(copy, source + start, n - start);
    copy[n - start] = 0;
    if (count > 0 && count < n - start) copy[count] = 0;
    // Without a font the right edge stays at 10, so the width is then a small fixed value instead
    // of 0.
    RECT rect{0, 0, 10, 10};
    if (font) {
        font->Begin();
        font->DrawTextA(copy, -1, &rect, DT_LEFT | DT_TOP | DT_CALCRECT, 0xFFFFFFFF);
        font->End();
    }
    u32 w, h;
    viewport_size(&w, &h);
    return static_cast<f32>(rect.right) * 2.8993068f / static_cast<f32>(w ? w : 1);
}

// Chooses the range of characters to show so that the caret stays in view. Callers run it after
// they change the text or the caret, since it relies on the current values of both.
void TextField::scroll_to_caret() {
    const i32 n = length();
    if (measure_text(text, 0, 0) < visible_width) {
        first_visible = 0;
        visible_count = n;
        scroll_case = 0;
    } else if (caret > 0 && caret >= first_visible + visible_count) {
        // The caret has passed the right end: start with the character before it and grow to the
        // left until the width is filled. The count starts at 1 because measure_text takes 0 as
        // the whole rest of the text.
        first_visible = caret - 1;
        visible_count = 1;
        while (first_visible > 0 && measure_text(text, first_visible, visible_count) < visible_width) {
            --first_visible;
            ++visible_count;
        }
        scroll_case = 1;
    } else if (caret < first_visible) {
        // The caret has passed the left end: it becomes the first shown character, and the range
        // grows to the right.
        first_visible = caret;
        visible_count = 1;
        while (first_visible + visible_count < n && measure_text(text, first_visible, visible_count) < visible_width)
            ++visible_count;
        scroll_case = 2;
    } else {
        const i32 k = visible_count;
        while (measure_text(text, first_visible, visible_count) < visible_width && first_visible + visible_count <= n)
            ++visible_count;
        if (visible_count < k - 1) visible_count = k - 1;
        scroll_case = 3;
    }
}

bool TextField::insert_char(u8 c, i32 position) {
    const i32 limit = max_length > 255 ? 255 : max_length;
    if (position < 0 || position >= limit || length() >= limit) return false;
    // Going from the end down keeps each character until it has been copied; "abd" with c at 2
    // becomes "abcd". The terminator moves along too, except in a text one short of the limit,
    // where the write to text[limit] supplies it.
    for (i32 i = limit - 1; i > position; --i) text[i] = text[i - 1];
    text[position] = static_cast<char>(c);
    text[limit] = 0;
    return true;
}

bool TextField::delete_char(i32 position) {
    const i32 limit = max_length > 255 ? 255 : max_length;
    // A position at the end of the text fails, as does the -1 that Backspace passes with the caret
    // at 0.
    if (position < 0 || position > limit || length() < position + 1) return false;
    if (position >= limit) return true;
    for (i32 i = position; i < limit; ++i) text[i] = text[i + 1];
    return true;
}

// Handles one key or character and returns what happened: 0 nothing, 1 inserted, 2 refused, 3
// left, 4 right, 5 deleted, 6 nothing to delete, 7 start, 8 end, 9 Enter, 10 focus given up by
// Tab. A character comes before the key switch, since one press can set both.
i32 TextField::handle_key() {
    if (!editing) return 0;
    // References, so that writing 0 below consumes the input in main_window itself.
    u32& key = main_window.last_key_index;
    u32& ch = main_window.last_char;
    if (key == kTab) {
        key = 0;
        editing = 0;
        if (on_focus_change) on_focus_change();
        return 10;
    }
    const bool erases = key == kBackspace || key == kDelete || key == kNumDel;
    const bool edits = ch >= 32 || erases || is_caret_key(key);
    // An untouched offer acts as one unit: an erasing key removes all of it, a typed character
    // replaces it, and a caret key keeps it as ordinary text. This must come before offered_text
    // is cleared below, after which is_offered is false.
    if (edits && is_offered()) {
        if (ch < 32 && erases) {
            key = 0;
            clear_offer();
            scroll_to_caret();
            return 5;
        }
        if (ch >= 32) clear_offer();  // the typed character below replaces the offer
    }
    // From the first edit on the text is the player's, even where it spells the offer again.
    if (edits) offered_text = nullptr;
    if (ch >= 32) {
        // Capitals lie 32 below their small letters in both ranges: 97 becomes 65 and 228 becomes
        // 196.
        if (upper_case && ((ch >= 'a' && ch <= 'z') || (ch >= 224 && ch <= 252))) ch -= 32;
        const bool inserted = insert_char(static_cast<u8>(ch), caret);
        if (inserted && caret < max_length) ++caret;
        scroll_to_caret();
        ch = 0;
        key = 0;
        return inserted ? 1 : 2;
    }
    switch (key) {
    case kLeft:
    case kNum4:
        key = 0;
        if (caret > 0) --caret;
        scroll_to_caret();
        return 3;
    case kRight:
    case kNum6:
        key = 0;
        if (caret < length()) ++caret;
        scroll_to_caret();
        return 4;
    case kDelete:
    case kNumDel: {
        key = 0;
        const bool deleted = delete_char(caret);
        scroll_to_caret();
        return deleted ? 5 : 6;
    }
    case kBackspace:
        key = 0;
        // The character before the caret goes first, and the caret follows only if that worked.
        if (!delete_char(caret - 1)) return 6;
        if (caret > 0) --caret;
        scroll_to_caret();
        return 5;
    case kEnd:
    case kNum1:
        key = 0;
        caret = length();
        scroll_to_caret();
        return 8;
    case kHome:
    case kNum7:
        key = 0;
        caret = 0;
        scroll_to_caret();
        return 7;
    case kEnter: key = 0; return 9;
    default: return 0;
    }
}

void TextField::draw_caret(f32 position_factor, f32 width_factor, f32 offset, f32 y0, f32 y1, u32 colour) {
    f32 w = measure_text(text, caret, 1) * width_factor;
    // A measured width of 0, as with no character under the caret, would give an invisible bar.
    if (w == 0.0f) w = 0.02f;
    // A count of 0 would measure to the end: the caret at the first shown character is at 0.
    const f32 x0 =
        (caret > first_visible ? measure_text(text, first_visible, caret - first_visible) * position_factor : 0.0f) +
        offset;
    draw_colour_rect(x0 + 2.0f * w, y0, x0, y1, colour);
}

void TextField::take_click() {
    if (!mouse_state.clicked) return;
    const f32 px = panel_x(mouse_state.click_x), py = panel_y(mouse_state.click_y);
    if (!(px > -0.09345f && px < 0.86418f && py > 0.72717f && py < 0.89301f)) return;
    editing = 1;
    offered_text = nullptr;  // the player places the caret in the offered name to edit it
    mouse_state.clicked = 0;
    if (on_focus_change) on_focus_change();
    const f32 t = (px + 0.09345f) * 0.86956525f;
    const i32 n = length();
    // Finds the first prefix at least as wide as the click's distance t, then steps back to stand
    // before the clicked character. With characters 0.05 wide and t 0.12, the loop stops at 3 and
    // the caret goes to 2. It starts one past first_visible because a count of 0 would measure the
    // whole rest.
    caret = first_visible + 1;
    while (caret < n && measure_text(text, first_visible, caret - first_visible) < t) ++caret;
    --caret;
}

void TextField::draw(f32 fade) {
    const u32 colour = (fade_alpha(fade) << 24) | kPanelGreen;
    // With colour writes off the rectangle leaves no colour, only its effect on depth. The mask
    // must be restored before the text, or that would not show either.
    set_colour_write_mask(0);
    draw_colour_rect_z(1.20767f, 0.88671f, -0.08252f, -0.24567f, -0.1f, 0x55555555);
    set_colour_write_mask(0xF);

    const i32 n = length();
    // Both clamps must precede the copy, whose length is computed from first_visible.
    if (first_visible < 0) first_visible = 0;
    if (first_visible > n) first_visible = n;
    if (visible_count < 1) visible_count = n - first_visible;
    char shown[256];
    std::memcpy(shown, text + first_visible, n - first_visible + 1);
    // Two characters beyond the counted ones are kept, so that one cut by the edge still shows;
    // the text rectangle clips the rest.
    if (visible_count + 2 < n - first_visible) shown[visible_count + 2] = 0;

    set_blend_mode(BLEND_ADD);
    if (font) {
        RECT rect{map_to_pixel_x(-0.035f), map_to_pixel_y(-0.75f), map_to_pixel_x(0.54134f), map_to_pixel_y(0.0f)};
        font->Begin();
        font->DrawTextA(shown, -1, &rect, DT_LEFT | DT_TOP, colour);
        font->End();
    }
    if (editing) {
        depth_always();
        draw_caret(1.04926f, 0.52463f, -0.05332f, 0.76f, 0.74f, colour);
        depth_less_equal();
    }
    take_click();
}

// Draws the caret in white but no text, and ignores its first parameter. The click is looked for
// even while not editing, as that is how the field regains the focus.
void TextField::draw_with_caret(i32, f32 alpha) {
    if (editing) {
        set_blend_mode(BLEND_ADD);
        set_cull_mode(D3DCULL_NONE);
        depth_always();
        draw_caret(1.7884f, 0.8942f, -2.47493f, 0.85298f, 0.84298f, (fade_alpha(alpha) << 24) | 0xFFFFFF);
        set_cull_mode(D3DCULL_CCW);
        depth_less_equal();
    }
    take_click();
}

// ---- ListBox --------------------------------------------------------------------------------

void ListBox::init() {
    visible_rows = 8;
    first_visible = 0;
    active = 0;
    on_focus_change = nullptr;
    on_select = nullptr;
    selection = 0;
    count = 0;
    show_selection = 0;
}

// Returns the index of the new item, or -1 when the list is full. Longer texts are cut to
// kListItemSize - 1 characters, and null is stored as an empty item.
i32 ListBox::add_item(const char* text) {
    if (count < 0) count = 0;
    if (count >= kListBoxCapacity) return -1;
    std::strncpy(items[count], text ? text : "", kListItemSize - 1);
    items[count][kListItemSize - 1] = 0;
    return count++;
}

// Selection and scroll position keep their old values, so a caller that refills the list has to
// set them anew.
void ListBox::clear() { count = 0; }

// Appends to the list without clearing it, in the order in which the system reports the files;
// sort_items is a separate step.
void ListBox::fill_with_pilot_files() {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA("pilotos\\*.pil", &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        char title[MAX_PATH];
        std::strncpy(title, found.cFileName, sizeof title - 1);
        title[sizeof title - 1] = 0;
        const size_t n = std::strlen(title);
        // Cuts the four characters of ".pil", so "Max%201.pil" is listed as "Max 1".
        title[n >= 4 ? n - 4 : 0] = 0;
        if (add_item(unescape_pilot_name(title)) < 0) break;
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

void ListBox::sort_items() {
    char a[kListItemSize], b[kListItemSize], swap[kListItemSize];
    for (i32 i = 0; i < count; ++i) {
        // The inner loop runs over all items, not only the later ones, and this makes the "less
        // than" swap sort upwards. b, c, a becomes c, b, a after the first pass, b, c, a after the
        // second and a, b, c after the third. The selection index does not follow its item.
        for (i32 j = 0; j < count; ++j) {
            if (j == i) continue;
            lower_copy(items[i], a);
            lower_copy(items[j], b);
            if (std::strcmp(a, b) < 0) {
                std::memcpy(swap, items[i], kListItemSize);
                std::memcpy(items[i], items[j], kListItemSize);
                std::memcpy(items[j], swap, kListItemSize);
            }
        }
    }
}

// An index outside the list moves the selection to the nearest end, returns false and leaves the
// scroll position alone. In an empty list, index 0 leaves the selection at -1, which draw and its
// highlight test accept as no selection.
bool ListBox::select(i32 index) {
    selection = index;
    if (index >= count) {
        selection = count - 1;
        return false;
    }
    if (index < 0) {
        selection = 0;
        return false;
    }
    if (index < first_visible) first_visible = index;
    // Scrolls just far enough to make the item the last row: with 8 rows, index 10 gives a first
    // row of 3.
    if (index > first_visible + visible_rows - 1) first_visible = index - visible_rows + 1;
    return true;
}

i32 ListBox::handle_key() {
    if (!active) return 0;
    u32& key = main_window.last_key_index;
    switch (key) {
    case kTab:
        key = 0;
        active = 0;
        if (on_focus_change) on_focus_change();
        return 7;
    case kUp:
    case kNum8:
        key = 0;
        // At either end on_select is not called, as the selection has not moved to another item.
        if (!select(selection - 1)) return 4;
        if (on_select) on_select(selection);
        return 1;
    case kDown:
    case kNum2:
        key = 0;
        if (!select(selection + 1)) return 3;
        if (on_select) on_select(selection);
        return 2;
    case kPageUp:
    case kNum9: key = 0; first_visible = 0; return 5;
    case kPageDown:
    case kNum3:
        key = 0;
        // Page keys go straight to the first or last full page and leave the selection where it
        // is. A list shorter than a page would give a negative start, hence the clamp.
        first_visible = count - visible_rows;
        if (first_visible < 0) first_visible = 0;
        return 6;
    default: return 0;
    }
}

void ListBox::draw(ID3DXFont* font, f32 fade) {
    const u32 colour = (fade_alpha(fade) << 24) | kPanelGreen;
    set_blend_mode(BLEND_ADD);
    if (font) {
        font->Begin();
        // One row more than visible_rows is drawn; the rectangle's fixed bottom edge clips it to a
        // strip, and clicks do not count it.
        for (i32 r = 0; first_visible + r < count && r <= visible_rows; ++r) {
            if (first_visible + r < 0) continue;
            RECT rect{map_to_pixel_x(-0.035f), map_to_pixel_y(0.089146f * static_cast<f32>(r) - 0.58383f),
                      map_to_pixel_x(0.54134f), map_to_pixel_y(0.18716f)};
            font->DrawTextA(items[first_visible + r], -1, &rect, DT_LEFT | DT_TOP, colour);
        }
        font->End();
    }
    if (mouse_state.clicked) {
        const f32 px = panel_x(mouse_state.click_x), py = panel_y(mouse_state.click_y);
        if (px > -0.06347f && px < 0.84661f && py > -0.155163f && py < 0.661673f) {
            // The row whose highlight band (below) lies under the click.
            const i32 row = static_cast<i32>(std::floor(9.793888f * (0.661673f - py)));
            // Panel y grows upwards, so rows count down from the top edge at 0.661673: a click at
            // 0.4 gives 2.56, which is row 2.
            const i32 index = first_visible + row;
            if (index >= 0 && index < count && row < visible_rows) {
                // Set before on_select runs and without select, since a clicked row is already in
                // view and needs no scrolling.
                selection = index;
                mouse_state.clicked = 0;
                if (on_select) on_select(selection);
                active = 1;
                if (on_focus_change) on_focus_change();
            }
        }
    }
    if (selection >= 0 && selection < count && (active || show_selection) && fade > 0.005f) {
        set_blend_mode(BLEND_ADD);
        depth_always();
        // One row is 0.1021045 high, the inverse of the 9.793888 used for clicks, so both must
        // change together.
        const f32 d = static_cast<f32>(selection - first_visible) * -0.1021045f;
        draw_colour_rect_z(0.84661f, 0.661673f + d, -0.06347f, 0.5588f + d, 0.0f, colour);
        depth_less_equal();
    }
}
