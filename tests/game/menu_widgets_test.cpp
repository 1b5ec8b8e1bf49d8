// The menu widgets without a device: name escaping, text-field editing with code-page 1252
// characters, the list box, pixel mapping, font sizes, the blink curve, and the button springs
// and hit shapes in their fixed order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/main_menu.h"
#include "game/menu_widgets.h"
#include "game/screen_common.h"
#include "platform/main_window.h"
#include "plugin_api/scene_records.h"
#include "render/state_cache.h"

namespace {

TEST(PilotNames, EscapeAndUnescape) {
    struct Case {
        const char* name;
        const char* escaped;  // null: refused
    };
    const Case cases[] = {
        {"ACE PILOT", "ACE%20PILOT"},
        {"Jo\xE9", "Jo%E9"},
        {"", ""},
        {"a.b/c\\d", "a%2Eb%2Fc%5Cd"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},  // 20 characters
        {"ABCDEFGHIJKLMNOPQRSTU", nullptr},                // 21
    };
    for (const Case& c : cases) {
        const char* escaped = escape_pilot_name(c.name);
        if (!c.escaped) {
            EXPECT_EQ(escaped, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(escaped, nullptr) << c.name;
        EXPECT_STREQ(escaped, c.escaped);
        EXPECT_STREQ(unescape_pilot_name(escaped), c.name);
    }
    struct Back {
        const char* text;
        const char* plain;
    };
    const Back backs[] = {{"%e9", "e9"}, {"AB%4", "AB4"}, {"AB%", "AB"}, {"x-y_z", "xyz"}, {"%41%4G", "A4G"}};
    for (const Back& b : backs) EXPECT_STREQ(unescape_pilot_name(b.text), b.plain) << b.text;
}

struct KeyCase {
    const char* start;
    i32 caret;
    u32 upper;
    u32 key;  // key-table index, 0 for none
    u32 ch;   // character, 0 for none
    i32 result;
    const char* text;
    i32 caret_after;
};

TEST(TextField, EditingKeysAndCharacters) {
    const KeyCase cases[] = {
        {"ab", 2, 0, 0, 'c', 1, "abc", 3},
        {"ab", 0, 0, 0, 'c', 1, "cab", 1},
        {"", 0, 1, 0, 'a', 1, "A", 1},
        {"", 0, 1, 0, 0xE7, 1, "\xC7", 1},  // c cedilla becomes its capital
        {"", 0, 1, 0, 0xFF, 1, "\xFF", 1},  // outside 224..252: kept
        {"", 0, 0, 0, 0xE7, 1, "\xE7", 1},
        {"ABCD", 4, 0, 0, 'x', 2, "ABCD", 4},  // max_length 4 reached
        {"abc", 0, 0, 1, 0, 6, "abc", 0},      // Backspace at 0
        {"abc", 2, 0, 1, 0, 5, "ac", 1},
        {"abc", 1, 0, 33, 0, 5, "ac", 1},      // Delete
        {"abc", 3, 0, 32, 0, 6, "abc", 3},     // Num_Del at the end
        {"abc", 2, 0, 23, 0, 3, "abc", 1},     // left
        {"abc", 0, 0, 22, 0, 3, "abc", 0},
        {"abc", 3, 0, 27, 0, 4, "abc", 3},     // right at the end
        {"abc", 1, 0, 26, 0, 4, "abc", 2},
        {"abc", 1, 0, 19, 0, 8, "abc", 3},     // End
        {"abc", 2, 0, 20, 0, 7, "abc", 0},     // Num_7
        {"abc", 1, 0, 4, 0, 9, "abc", 1},      // Enter
        {"abc", 1, 0, 50, 0, 0, "abc", 1},     // another key stays for others
    };
    for (const KeyCase& c : cases) {
        TextField field;
        field.init(4, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f);
        std::strcpy(field.text, c.start);
        field.caret = c.caret;
        field.upper_case = c.upper;
        main_window.last_key_index = c.key;
        main_window.last_char = c.ch;
        EXPECT_EQ(field.handle_key(), c.result) << c.start << " key " << c.key << " ch " << c.ch;
        EXPECT_STREQ(field.text, c.text) << c.start << " key " << c.key;
        EXPECT_EQ(field.caret, c.caret_after) << c.start << " key " << c.key;
        if (c.result != 0) EXPECT_EQ(main_window.last_key_index, 0u);
        if (c.ch) EXPECT_EQ(main_window.last_char, 0u);
    }
    main_window.last_key_index = 0;
}

// A field that offers a name: what the player types first replaces it; once they have moved
// the caret into it, it edits as any text does.
TEST(TextField, AnOfferedNameGivesWayToTheFirstTypedCharacter) {
    struct Input {
        u32 key;  // key-table index, 0 for none
        u32 ch;   // character, 0 for none
    };
    const Input left{23, 0}, home{21, 0}, end{19, 0}, backspace{1, 0}, del{33, 0}, num_del{32, 0}, tab{2, 0},
        enter{4, 0};
    auto typed = [](const char* text) {
        std::vector<Input> inputs;
        for (const char* c = text; *c; ++c) inputs.push_back({0, static_cast<u8>(*c)});
        return inputs;
    };
    auto then = [](std::vector<Input> a, const std::vector<Input>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::vector<Input> inputs;
        const char* text;
        i32 caret;
        bool still_offered;
    };
    const Case cases[] = {
        {"typed over the offer", typed("Joe"), "Joe", 3, false},
        {"Backspace on the offer", {backspace}, "", 0, false},
        {"Delete on the offer", {del}, "", 0, false},
        {"Num_Del on the offer", {num_del}, "", 0, false},
        {"Backspace, then typed", then({backspace}, typed("Al")), "Al", 2, false},
        {"caret moved left, then typed", then({left}, typed("X")), "UnknowXn", 7, false},
        {"caret to the start, then typed", then({home}, typed("X")), "XUnknown", 1, false},
        {"End, where the caret stands, then typed", then({end}, typed("X")), "UnknownX", 8, false},
        {"caret moved, then Backspace", {left, backspace}, "Unknon", 5, false},
        {"Tab and Enter leave the offer", then({tab, enter}, typed("B")), "B", 1, false},
        {"twenty characters over the offer", typed("ABCDEFGHIJKLMNOPQRSTU"), "ABCDEFGHIJKLMNOPQRST", 20, false},
        {"untouched", {}, "Unknown", 7, true},
    };
    for (const Case& c : cases) {
        TextField field;
        field.init(20, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f);
        field.offer("Unknown");
        for (const Input& in : c.inputs) {
            field.editing = 1;  // after a Tab the list would hand the keys back
            main_window.last_key_index = in.key;
            main_window.last_char = in.ch;
            field.handle_key();
        }
        EXPECT_STREQ(field.text, c.text) << c.what;
        EXPECT_EQ(field.caret, c.caret) << c.what;
        EXPECT_EQ(field.is_offered(), c.still_offered) << c.what;
    }
    main_window.last_key_index = main_window.last_char = 0;

    // The offer's reports: typing over it inserts (1), erasing it deletes (5), as the owners save.
    TextField field;
    field.init(20, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f);
    field.offer("UNKNOWN");
    field.upper_case = 1;
    main_window.last_char = 'j';
    EXPECT_EQ(field.handle_key(), 1);
    EXPECT_STREQ(field.text, "J");
    field.offer("UNKNOWN");
    main_window.last_key_index = 1;
    EXPECT_EQ(field.handle_key(), 5);
    EXPECT_EQ(main_window.last_key_index, 0u);
    // Edited back to the very letters of the offer, the text stays the player's.
    for (const char* c = "UNKNOWN"; *c; ++c) {
        main_window.last_char = static_cast<u8>(*c);
        field.handle_key();
    }
    EXPECT_FALSE(field.is_offered());
    main_window.last_char = 'S';
    field.handle_key();
    EXPECT_STREQ(field.text, "UNKNOWNS");
    // A click that places the caret in the offer makes it the player's text: typing goes in there.
    field.offer("UNKNOWN");
    mouse_state.clicked = 1;
    mouse_state.click_x = (0.5f + 0.02693f) / 1.15f;  // inside the field, panel coordinates (0.5, 0.8)
    mouse_state.click_y = (0.8f - 0.03491f) / 1.15f;
    field.draw();
    EXPECT_EQ(mouse_state.clicked, 0);
    EXPECT_FALSE(field.is_offered());
    const i32 placed = field.caret;
    main_window.last_char = 'X';
    EXPECT_EQ(field.handle_key(), 1);
    EXPECT_EQ(std::string(field.text), std::string("UNKNOWN").insert(static_cast<size_t>(placed), "X"));
    // Set by its owner, a text that is not the offer is no offer.
    field.offer("UNKNOWN");
    std::strcpy(field.text, "ACE");
    EXPECT_FALSE(field.is_offered());
    main_window.last_key_index = main_window.last_char = 0;
}

int focus_calls = 0;

TEST(TextField, TabEndsEditingAndAFieldNotEditingTakesNothing) {
    TextField field;
    field.init(20, 0, 0, 0, 0, 1.0f);
    focus_calls = 0;
    field.on_focus_change = [] { ++focus_calls; };
    main_window.last_key_index = 2;
    EXPECT_EQ(field.handle_key(), 10);
    EXPECT_EQ(field.editing, 0u);
    EXPECT_EQ(focus_calls, 1);
    main_window.last_char = 'a';
    EXPECT_EQ(field.handle_key(), 0);
    EXPECT_EQ(main_window.last_char, 'a');
    main_window.last_char = 0;
    // A length above what the text holds is kept to 255 characters.
    field.init(1000, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(field.max_length, 255);
    for (int i = 0; i < 300; ++i) field.insert_char('x', static_cast<i32>(std::strlen(field.text)));
    EXPECT_EQ(std::strlen(field.text), 255u);
}

TEST(ListBox, ItemsSelectionKeysAndSorting) {
    ListBox list;
    list.init();
    EXPECT_EQ(list.add_item(std::string(50, 'q').c_str()), 0);
    EXPECT_EQ(std::strlen(list.items[0]), 39u);
    for (int i = 1; i < 100; ++i) EXPECT_EQ(list.add_item("x"), i);
    EXPECT_EQ(list.add_item("full"), -1);

    list.clear();
    for (const char* name : {"bob", "Alice", "carl"}) list.add_item(name);
    list.sort_items();
    EXPECT_STREQ(list.items[0], "Alice");
    EXPECT_STREQ(list.items[1], "bob");
    EXPECT_STREQ(list.items[2], "carl");

    EXPECT_FALSE(list.select(3));
    EXPECT_EQ(list.selection, 2);
    EXPECT_FALSE(list.select(-1));
    EXPECT_EQ(list.selection, 0);

    struct Case {
        u32 key;
        i32 result;
        i32 selection;
    };
    list.active = 1;
    const Case keys[] = {{25, 4, 0}, {28, 2, 1}, {29, 2, 2}, {28, 3, 2}, {24, 1, 1}, {17, 6, 1}, {15, 5, 1}, {2, 7, 1}};
    for (const Case& c : keys) {
        main_window.last_key_index = c.key;
        EXPECT_EQ(list.handle_key(), c.result) << c.key;
        EXPECT_EQ(list.selection, c.selection) << c.key;
    }
    EXPECT_EQ(list.first_visible, 0);  // Page Down with 3 items
    EXPECT_EQ(list.active, 0u);
    EXPECT_EQ(list.handle_key(), 0);

    // Moving below the shown rows scrolls.
    list.clear();
    for (int i = 0; i < 20; ++i) list.add_item("p");
    EXPECT_TRUE(list.select(12));
    EXPECT_EQ(list.first_visible, 5);
    EXPECT_TRUE(list.select(2));
    EXPECT_EQ(list.first_visible, 2);
}

i32 selected_index = -1;

TEST(ListBox, AClickSelectsTheRowUnderIt) {
    ListBox list;
    list.init();
    for (int i = 0; i < 20; ++i) list.add_item("p");
    list.on_select = [](i32 index) { selected_index = index; };
    // Row r's highlight band spans panel y 0.661673 - 0.1021045 r down to 0.1021045 lower; a
    // click anywhere in it, near its top, in its middle or near its bottom, picks that row.
    const struct {
        i32 first_visible;
        i32 row;
        f32 depth;  // how far down the band, 0..1
    } cases[] = {{0, 0, 0.05f}, {0, 0, 0.95f}, {0, 1, 0.05f}, {0, 1, 0.5f}, {0, 1, 0.95f},
                 {10, 3, 0.5f}, {10, 3, 0.95f}, {10, 7, 0.05f}, {10, 7, 0.95f}, {12, 7, 0.5f}};
    for (const auto& c : cases) {
        list.first_visible = c.first_visible;
        list.active = 0;
        selected_index = -1;
        const f32 py = 0.661673f - 0.1021045f * (static_cast<f32>(c.row) + c.depth);
        mouse_state.clicked = 1;
        mouse_state.click_x = 0.3f;
        mouse_state.click_y = (py - 0.03491f) / 1.15f;
        list.draw(nullptr, 0.0f);
        const i32 expected = c.first_visible + c.row;
        EXPECT_EQ(list.selection, expected) << c.first_visible << " row " << c.row << " at " << c.depth;
        EXPECT_EQ(selected_index, expected);
        EXPECT_EQ(mouse_state.clicked, 0);
        EXPECT_EQ(list.active, 1u);
    }
    // Outside the list, and on a row with no item, the click stays pending.
    for (const f32 x : {-1.0f, 0.3f}) {
        list.first_visible = x < 0 ? 0 : 15;
        list.selection = 2;
        mouse_state.clicked = 1;
        mouse_state.click_x = x;
        mouse_state.click_y = ((0.661673f - 0.1021045f * 5.5f) - 0.03491f) / 1.15f;
        list.draw(nullptr, 0.0f);
        EXPECT_EQ(mouse_state.clicked, 1) << x;
        EXPECT_EQ(list.selection, 2);
    }
    mouse_state.clicked = 0;
}

TEST(PixelMapping, UnitCoordinatesToTheDefaultViewport) {
    // Without a device the mapping takes a 640 x 480 viewport.
    struct Case {
        f32 u;
        int x, y;
    };
    const Case cases[] = {{-1.0f, 0, 0}, {0.0f, 320, 240}, {1.0f, 640, 480}, {0.79f, 572, 429}, {-1.5f, -160, -120}};
    for (const Case& c : cases) {
        EXPECT_EQ(map_to_pixel_x(c.u), c.x) << c.u;
        EXPECT_EQ(map_to_pixel_y(c.u), c.y) << c.u;
    }
    EXPECT_EQ(map_to_pixel_y(0.91858f), 460);
}

TEST(ScreenFonts, PointsRoundToTheNearestWithAHalfGoingDown) {
    struct Case {
        u32 width;
        f32 factor;
        int points;
    };
    const Case cases[] = {
        {640, 0.0125f, 8},      {640, 0.0234375f, 15}, {640, 0.015625f, 10}, {640, 0.0109375f, 7},
        {640, 0.021875f, 14},   {640, 0.0140625f, 9},  {1024, 0.0125f, 13},  {1024, 0.0109375f, 11},
        {800, 0.0140625f, 11},  {800, 0.021875f, 17},  {800, 0.0125f, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(screen_font_points(c.width, c.factor), c.points) << c.width << " " << c.factor;
}

// Every fade, glow, strip, HUD bar and the low camera move this way: the goal is taken exactly
// once it is within one step, also when it is exactly one step away, and never passed.
TEST(ScreenFades, MoveTowardStepsAndTakesTheGoalWithinOneStep) {
    struct Case {
        f32 value, goal, step, after;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.25f, 0.25f},         {1.0f, 0.0f, 0.25f, 0.75f},   // one step up, one down
        {0.75f, 1.0f, 0.25f, 1.0f},         {1.25f, 1.0f, 0.25f, 1.0f},   // exactly one step away
        {0.9f, 1.0f, 0.25f, 1.0f},          {1.1f, 1.0f, 0.25f, 1.0f},    // closer, from below and above
        {0.0f, -1.1f, 0.09f, -0.09f},       {7.0f, 5.0f, 0.36f, 6.64f},   // below 0; a strip's 4 dt
        {0.5f, 1.0f, 0.0f, 0.5f},           {-1.1f, -1.1f, 0.0f, -1.1f},  // a paused frame moves nothing
        // The distance rounds to the step: the goal is taken, where value + step would stop an ulp short.
        {-0x1.80d88ep-3f, 0x1.d5df64p-6f, 0x1.bb947ap-3f, 0x1.d5df64p-6f},
    };
    for (const Case& c : cases) {
        f32 value = c.value;
        move_toward(&value, c.goal, c.step);
        EXPECT_EQ(value, c.after) << c.value << " to " << c.goal << " by " << c.step;
    }
}

// The scores screen looks through the menus' camera but with its own aspect, 1.33333 for 1.3333:
// the width scale of the projection shows which one a screen set.
TEST(MenuCamera, TheScoresAspectDiffersFromTheMenus) {
    const f32 height_scale = 1.0f / std::tan(0.3768f / 2.0f);
    for (const f32 aspect : {1.3333f, 1.33333f}) {
        aspect == 1.3333f ? set_menu_camera() : set_menu_camera(aspect);  // the menus use the default
        EXPECT_FLOAT_EQ(projection_matrix.m[0][0], height_scale / aspect) << aspect;
        EXPECT_FLOAT_EQ(projection_matrix.m[1][1], height_scale);
        EXPECT_FLOAT_EQ(view_matrix.m[3][1], 0.0f);  // the eye 6 above, looking down along -y
        EXPECT_FLOAT_EQ(view_matrix.m[3][2], 6.0f);
    }
}

TEST(ScreenFades, PartAlphaIsTheTopByteOfTheTextureFactor) {
    ObjectPart part;
    part.block.colour[1] = 0x12345678u;
    EXPECT_EQ(part_alpha(part), 0x12u);
    set_part_alpha(part, 0xABu);
    EXPECT_EQ(part.block.colour[1], 0xAB345678u);
    set_part_alpha(part, 0x1CDu);  // only the low byte
    EXPECT_EQ(part.block.colour[1], 0xCD345678u);
    EXPECT_EQ(part.block.colour[0], 0x00FFFFFFu);  // the other stages' colours untouched
}

TEST(MenuButtons, BlinkCurve) {
    struct Case {
        f32 timer;
        int value;
        f32 timer_after;
    };
    const Case cases[] = {
        {-1.0f, -1, -1.0f}, {1.0f, 0, 1.0f},        {2.4f, 127, 2.4f},     {3.0f, 102, 3.0f},
        {4.2f, 127, 4.2f},  {5.0f, 127, 5.0f},      {5.9f, 229, 5.7f},     {5.75f, 242, 5.75f},
        {10.0f, 255, 10.0f}, {100.0f, 165, 100.0f}, {400.0f, 0, 400.0f},
    };
    for (const Case& c : cases) {
        f32 timer = c.timer;
        EXPECT_EQ(blink_alpha_value(&timer), c.value) << c.timer;
        EXPECT_NEAR(timer, c.timer_after, 1e-4f) << c.timer;
    }
    // The part's alpha byte is written, its colour kept; a timer below 0 writes nothing.
    SceneObject object;
    ASSERT_TRUE(object.alloc_parts(3));
    object.parts[2].block.colour[1] = 0x11223344;
    MenuSwingState state;
    state.blink_timer = 5.8f;
    state.blink_speed = 0.0f;
    blink_frame_alpha(&object, 2, &state, 0.1f);
    EXPECT_EQ(object.parts[2].block.colour[1], 0xFF223344u);
    state.blink_timer = -5.0f;
    blink_frame_alpha(&object, 2, &state, 0.1f);
    EXPECT_EQ(object.parts[2].block.colour[1], 0xFF223344u);
}

TEST(MenuButtons, HitShapeAndMirroring) {
    SceneObject object;
    object.transform.position[0] = 0.0f;
    object.transform.position[2] = -0.085f;  // the shape's z origin at 0
    MenuSwingState plain, mirrored;
    mirrored.mirrored = 1;
    struct Case {
        f32 x, z;  // in the shape's units (the click is these / 1.15)
        bool plain, mirrored;
    };
    const Case cases[] = {
        {0.0f, 0.0f, true, true},      {0.45f, -0.08f, true, false}, {-0.45f, -0.08f, false, true},
        {0.37f, 0.0f, true, false},    {0.37f, 0.03f, false, false}, {-0.18f, 0.0f, true, true},
        {-0.18f, 0.04f, false, true}, {0.28f, -0.15f, true, false}, {0.0f, 0.06f, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hit_test_menu_button(c.x / 1.15f, c.z / 1.15f, &object, &plain), c.plain) << c.x << "," << c.z;
        EXPECT_EQ(hit_test_menu_button(c.x / 1.15f, c.z / 1.15f, &object, &mirrored), c.mirrored)
            << c.x << "," << c.z;
    }
}

TEST(MenuButtons, TheFirstOpenUnlockedButtonTakesTheClick) {
    SceneObject a, b;
    ASSERT_TRUE(a.alloc_parts(4));
    ASSERT_TRUE(b.alloc_parts(4));
    MenuSwingState first, second;
    first.menu_code = MENU_PILOTS;
    second.menu_code = MENU_OPTIONS;
    second.open = 1;
    struct Case {
        u8 first_open, first_locked;
        u32 code;
    };
    // Folded or locked, the first lets the second take it.
    const Case cases[] = {{1, 0, MENU_PILOTS}, {0, 0, MENU_OPTIONS}, {1, 1, MENU_OPTIONS}};
    for (const Case& c : cases) {
        first.open = c.first_open;
        first.click_locked = c.first_locked;
        menu_code = MENU_IDLE;
        mouse_state.clicked = 1;
        mouse_state.click_x = 0.05f;
        mouse_state.click_y = 0.05f;
        update_button_spring(&a, &first, 0.01f);
        update_button_spring(&b, &second, 0.01f);
        EXPECT_EQ(menu_code, c.code);
        EXPECT_EQ(mouse_state.clicked, 0);
    }
    // Neither open: the click stays pending.
    first.open = second.open = 0;
    mouse_state.clicked = 1;
    menu_code = MENU_IDLE;
    update_button_spring(&a, &first, 0.01f);
    update_button_spring(&b, &second, 0.01f);
    EXPECT_EQ(menu_code, static_cast<u32>(MENU_IDLE));
    EXPECT_EQ(mouse_state.clicked, 1);
    mouse_state.clicked = 0;
}

TEST(MenuButtons, SpringFoldsTheParts) {
    SceneObject object;
    ASSERT_TRUE(object.alloc_parts(4));
    MenuSwingState state;
    state.swing = 512.0f;
    update_button_spring(&object, &state, 0.0f);  // dt 0 only places the parts
    EXPECT_FLOAT_EQ(object.parts[1].transform.rotation[2], 512.0f * 0.0026984375f);
    EXPECT_FLOAT_EQ(object.parts[3].transform.rotation[2], object.parts[1].transform.rotation[2]);
    EXPECT_FLOAT_EQ(object.parts[1].morph_weights[0], 0.0f);
    EXPECT_FLOAT_EQ(object.parts[1].morph_weights[1], 1.0f);
    // Opened, it swings toward 0 over time.
    state.open = 1;
    for (int i = 0; i < 400; ++i) update_button_spring(&object, &state, 0.02f);
    EXPECT_NEAR(state.swing, 0.0f, 1.0f);
    EXPECT_NEAR(object.parts[1].morph_weights[1], 50.0f * 0.001953125f, 0.01f);
}

}  // namespace
