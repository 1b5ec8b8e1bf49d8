// Stand-ins for the menu widgets while the program is built without them: the field starts as
// its owner sets it up, and takes no keys.
#include "game/menu_widgets.h"

void TextField::init(i32 max, f32 a, f32 b, f32 c, f32 d, f32 width) {
    text[0] = 0;
    caret = first_visible = visible_count = scroll_case = 0;
    upper_case = 0;
    max_length = max;
    init_values[0] = a;
    init_values[1] = b;
    init_values[2] = c;
    init_values[3] = d;
    visible_width = width;
    editing = 1;
    on_focus_change = nullptr;
}

i32 TextField::handle_key() { return 0; }
