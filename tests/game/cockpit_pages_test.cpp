#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "game/catalogues.h"
#include "game/cockpit_pages.h"
#include "game/cockpit_screen.h"
#include "game/pilot_profile.h"
#include "game/score_table.h"
#include "platform/binding_capture.h"
#include "tests/game/game_test_objects.h"
#include "tests/platform/input_events.h"

ScoreTable score_tables[2];

namespace {

namespace fs = std::filesystem;

// A press at a point given in the screen's click units (the controls page shifts y).
void press_at(f32 cx, f32 cy, bool controls_page = false) {
    mouse_state.click_x = (cx / 1.69342f + 0.02693f) / 1.15f;
    mouse_state.click_y = (cy / 1.69342f - (controls_page ? 0.02491f : 0.03491f)) / 1.15f;
    mouse_state.clicked = 1;
    mouse_state.left_down = 1;
}
// A press on a row of the controls list, a fraction of the row's height below the top of its
// text, in the middle of the list's width.
void press_on_row(const ControlRow& row, f32 fraction) {
    press_at(0.0f, 1.0f, true);
    mouse_state.click_y = -(row.v + fraction * kControlRowPitch);
}
// A press on the strip at view x, inside the strip's band.
void press_strip_at(f32 x, f32 cy) {
    press_at(0, cy);
    mouse_state.click_x = x;
}

constexpr f32 kUpgradeX = 0.63f, kUpgradeY = 0.6f;

class CockpitPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) /
                 ("pages_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::strcpy(pilot_file_path, (folder / "TEST.pil").string().c_str());
        pilot_profile.reset();
        ship_scroll = ship_scroll_goal = gun_scroll = gun_scroll_goal = 0;
        gun_category = GUN_FRONTAL;
        mouse_state = MouseState{};
    }
    void TearDown() override {
        mouse_state = MouseState{};
        fs::remove_all(folder);
    }
    fs::path folder;
};

// UPGRADE buys the browsed item at its catalogue price, and only once.
TEST_F(CockpitPagesTest, UpgradeBuysAtTheCataloguePrice) {
    struct Case {
        const char* what;
        bool gun;
        u32 category, item;
        i64 credit_offset;  // credits = price + offset
        bool owned_after;
    };
    const Case cases[] = {
        {"ship with the exact price", false, 0, 2, 0, true},
        {"ship one credit short", false, 0, 2, -1, false},
        {"owned ship", false, 0, 1, 5, true},
        {"gun with the exact price", true, GUN_ADVANCED, 3, 0, true},
        {"gun one credit short", true, GUN_ADVANCED, 3, -1, false},
        {"owned gun", true, GUN_SPECIAL, 1, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pilot_profile.reset();
        const u32 price = c.gun ? gun_descriptions[c.category][c.item].cost : ship_descriptions[c.item].cost;
        const bool owned_before = c.gun ? pilot_profile.owns_gun(c.category, c.item) : pilot_profile.owns_ship(c.item);
        pilot_profile.credits = static_cast<u32>(static_cast<i64>(price) + c.credit_offset);
        const u32 credits = pilot_profile.credits;
        press_at(kUpgradeX, kUpgradeY);
        if (c.gun) {
            gun_category = c.category;
            pilot_profile.set_browsed_gun(c.category, c.item);
            click_guns_page();
            EXPECT_EQ(pilot_profile.owns_gun(c.category, c.item), c.owned_after);
        } else {
            pilot_profile.set_browsed_ship(c.item);
            click_ships_page();
            EXPECT_EQ(pilot_profile.owns_ship(c.item), c.owned_after);
        }
        EXPECT_EQ(mouse_state.clicked, 0);  // taken whatever the result
        const bool bought = c.owned_after && !owned_before;
        EXPECT_EQ(pilot_profile.credits, bought ? credits - price : credits);
        EXPECT_FLOAT_EQ(upgrade_glow_goal, c.owned_after ? 0.2f : 0.4f);
    }
}

// Browsing an owned item selects it; an item the other crew member uses cannot be browsed,
// except gun 0, which both may keep.
TEST_F(CockpitPagesTest, StripPressesBrowseAndSelectOwnedItems) {
    const f32 ship_x[3] = {-0.27f, 0.02f, 0.32f};  // cards 0, 1, 2 of the strip at rest
    pilot_profile.select_ship(1);
    press_strip_at(ship_x[0], 1.0f);
    click_ships_page();
    EXPECT_EQ(pilot_profile.get_browsed_ship(), 0u);
    EXPECT_EQ(pilot_profile.get_current_ship(), 0u);
    press_strip_at(ship_x[2], 1.0f);  // not owned: browsed only
    click_ships_page();
    EXPECT_EQ(pilot_profile.get_browsed_ship(), 2u);
    EXPECT_EQ(pilot_profile.get_current_ship(), 0u);
    press_strip_at(-0.6f, 1.0f);  // outside the strip: left pending
    click_ships_page();
    EXPECT_EQ(mouse_state.clicked, 1);

    const auto gun_x = [](u32 i) { return (static_cast<f32>(i) + 0.5f) / 6.666222f - 0.42f; };
    pilot_profile.set_copilot(true);
    pilot_profile.set_editing_pilot(false);
    pilot_profile.owned_guns[GUN_ADVANCED][3] = 1;
    gun_category = GUN_ADVANCED;
    press_strip_at(gun_x(3), 1.13f);
    click_guns_page();
    EXPECT_EQ(pilot_profile.get_current_gun(GUN_ADVANCED), 3u);  // the co-pilot's
    pilot_profile.set_editing_pilot(true);
    pilot_profile.select_gun(GUN_ADVANCED, 0);
    press_strip_at(gun_x(3), 1.13f);
    click_guns_page();
    EXPECT_EQ(mouse_state.clicked, 0);
    EXPECT_EQ(pilot_profile.get_browsed_gun(GUN_ADVANCED), 0u);
    EXPECT_EQ(pilot_profile.get_current_gun(GUN_ADVANCED), 0u);
    press_strip_at(gun_x(2), 1.13f);  // not owned
    click_guns_page();
    EXPECT_EQ(pilot_profile.get_browsed_gun(GUN_ADVANCED), 2u);
    EXPECT_EQ(pilot_profile.get_current_gun(GUN_ADVANCED), 0u);
}

TEST_F(CockpitPagesTest, StripGoalsCategoriesAndTheTitleCycle) {
    for (int i = 0; i < 7; ++i) {
        press_at(1.08f, 1.05f);  // next
        click_ships_page();
        press_at(1.08f, 1.09f);
        click_guns_page();
    }
    EXPECT_FLOAT_EQ(ship_scroll_goal, 5.0f);
    EXPECT_FLOAT_EQ(gun_scroll_goal, 2.0f);
    f32 position = 0;
    for (int frame = 0; frame < 100; ++frame) move_strip(&position, 5.0f, 0.09f);
    EXPECT_FLOAT_EQ(position, 5.0f);  // stops exactly on the goal
    for (int i = 0; i < 7; ++i) {
        press_at(-0.99f, 1.05f);  // previous
        click_ships_page();
    }
    EXPECT_FLOAT_EQ(ship_scroll_goal, 0.0f);

    const struct {
        f32 cx, cy;
        u32 category;
    } ship_spots[] = {{1.39f, 1.0f, GUN_ADVANCED}, {1.8f, 0.75f, GUN_EXTREME}, {1.8f, 1.45f, GUN_FRONTAL},
                      {2.2f, 1.0f, GUN_SPECIAL}};
    for (const auto& spot : ship_spots) {
        press_at(spot.cx, spot.cy);
        click_guns_page();
        EXPECT_EQ(gun_category, spot.category);
    }
    gun_category = GUN_FRONTAL;
    for (u32 expected : {1u, 2u, 3u, 0u}) {
        press_at(0.0f, 1.36f);  // title
        click_guns_page();
        EXPECT_EQ(gun_category, expected);
    }
}

// A press on a row starts the capture of that row's slot; the key pressed next is bound.
TEST_F(CockpitPagesTest, RowPressCapturesTheRowsBinding) {
    using namespace input_test;
    if (!main_window.hwnd) main_window = make_window();
    const struct {
        const char* label;
        int slot;
        BYTE key;
        u32 code;
    } cases[] = {{"MOVE RIGHT :", 0, DIK_J, 0x24}, {"FAST ESCAPE <<< :", 5, DIK_K, 0x25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ControlRow* row = nullptr;
        for (const ControlRow& r : control_rows)
            if (std::strcmp(r.label, c.label) == 0) row = &r;
        ASSERT_NE(row, nullptr);
        press_on_row(*row, 0.5f);
        click_controls_page();
        EXPECT_EQ(mouse_state.clicked, 0);
        ASSERT_TRUE(binding_capture_active);
        EXPECT_EQ(pilot_profile.capture_slot, static_cast<u32>(c.slot));
        mouse_state.left_down = 0;
        input_testing::dik_down(c.key);
        EXPECT_FALSE(pilot_profile.step_binding_capture(0.016f));
        EXPECT_FALSE(binding_capture_active);
        EXPECT_EQ(*binding_slot_code(&pilot_profile.pilot_controls, c.slot), c.code);
        EXPECT_TRUE(pilot_profile.step_binding_capture(0.016f));
        input_testing::dik_up(c.key);
        drain();
    }
}

// A press anywhere on a row's drawn text captures that row, down to the last row; presses above
// the first and below the last are left pending.
TEST_F(CockpitPagesTest, PressesPickTheRowDrawnUnderThem) {
    using namespace input_test;
    if (!main_window.hwnd) main_window = make_window();
    for (const ControlRow& row : control_rows)
        for (f32 fraction : {0.05f, 0.5f, 0.95f}) {
            SCOPED_TRACE(std::string(row.label) + " at " + std::to_string(fraction));
            press_on_row(row, fraction);
            click_controls_page();
            EXPECT_EQ(mouse_state.clicked, 0);
            EXPECT_EQ(pilot_profile.capture_slot, static_cast<u32>(row.slot));
        }
    for (f32 v : {control_rows[0].v - 0.01f, control_rows[kControlRowCount - 1].v + kControlRowPitch + 0.01f}) {
        press_on_row(control_rows[0], 0.0f);
        mouse_state.click_y = -v;
        click_controls_page();
        EXPECT_EQ(mouse_state.clicked, 1) << v;
    }
    // The capture still runs: the next key ends it.
    mouse_state = MouseState{};
    input_testing::dik_down(DIK_J);
    EXPECT_FALSE(pilot_profile.step_binding_capture(0.016f));
    EXPECT_FALSE(binding_capture_active);
    input_testing::dik_up(DIK_J);
    drain();
}

TEST_F(CockpitPagesTest, KnobDragSetsTheMouseSpeedFromEndToEnd) {
    press_at(1.7f, 1.3f, true);
    const struct {
        f32 x, speed;
    } drags[] = {{-1.0f, 0.0f}, {2.0f, 1.0f}, {0.9015f, 0.5f}};
    for (const auto& d : drags) {
        mouse_state.x = d.x;
        click_controls_page();
        EXPECT_TRUE(slider_dragging);
        EXPECT_NEAR(pilot_profile.get_mouse_speed(), d.speed, 1e-4f);
    }
    mouse_state.left_down = 0;
    click_controls_page();
    EXPECT_FALSE(slider_dragging);
}

}  // namespace
