#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "game/main_menu.h"
#include "game/menu_widgets.h"
#include "game/pilot_panel.h"
#include "game/pilot_profile.h"
#include "game/score_table.h"
#include "platform/main_window.h"
#include "tests/game/game_test_objects.h"

ScoreTable score_tables[2];

namespace {

namespace fs = std::filesystem;

// Each test runs in a game folder of its own, where ".\pilotos" is the pilots' folder.
class PilotPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        folder = fs::path(::testing::TempDir()) /
                 ("panel_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "pilotos");
        fs::current_path(folder);
        pilot_list.init();
        pilot_name_field.init(20, 0.035f, 0.78f, 0, 0.04f, 0.75f);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(folder);
    }
    void type(const char* name) {
        std::strcpy(pilot_name_field.text, name);
        pilot_name_field.caret = static_cast<i32>(std::strlen(name));
        select_typed_pilot();
    }
    std::string listed(i32 i) const { return pilot_list.items[i]; }

    fs::path previous, folder;
};

TEST_F(PilotPanelTest, NewCreatesTheEscapedFileAndACapitalisedProfile) {
    type("Joe Smith");
    EXPECT_TRUE(new_enabled);
    EXPECT_FALSE(delete_enabled);
    EXPECT_FALSE(ok_enabled);
    create_pilot();
    ASSERT_TRUE(fs::exists("pilotos/Joe%20Smith.pil"));
    ASSERT_EQ(pilot_list.count, 1);
    EXPECT_EQ(listed(0), "Joe Smith");
    EXPECT_FALSE(new_enabled);
    EXPECT_TRUE(delete_enabled);
    EXPECT_TRUE(ok_enabled);
    PilotProfile saved;
    ASSERT_TRUE(saved.load(".\\pilotos\\Joe%20Smith.pil"));
    EXPECT_STREQ(saved.pilot_name.text, "JOE SMITH");

    // Twenty characters name the file; the profile keeps nineteen.
    type("abcdefghijklmnopqrst");
    create_pilot();
    ASSERT_TRUE(fs::exists("pilotos/abcdefghijklmnopqrst.pil"));
    ASSERT_TRUE(saved.load(".\\pilotos\\abcdefghijklmnopqrst.pil"));
    EXPECT_STREQ(saved.pilot_name.text, "ABCDEFGHIJKLMNOPQRS");
    ASSERT_EQ(pilot_list.count, 2);
}

// A name differing from a listed pilot only in letter case is that pilot: NEW stays off and
// never replaces the file.
TEST_F(PilotPanelTest, NewIgnoresLetterCaseAndNeverReplacesAPilot) {
    type("Ace");
    create_pilot();
    PilotProfile ace;
    ASSERT_TRUE(ace.load(".\\pilotos\\Ace.pil"));
    ace.credits = 777;
    ace.save();

    type("ACE");
    EXPECT_FALSE(new_enabled);
    EXPECT_TRUE(delete_enabled);
    EXPECT_TRUE(ok_enabled);
    EXPECT_EQ(pilot_list.selection, 0);
    create_pilot();  // even when asked directly
    PilotProfile again;
    ASSERT_TRUE(again.load(".\\pilotos\\Ace.pil"));
    EXPECT_EQ(again.credits, 777u);
    EXPECT_EQ(pilot_list.count, 1);
}

TEST_F(PilotPanelTest, RefusedNamesWriteDeleteAndChooseNothing) {
    std::strcpy(pilot_file_path, "unchanged");
    const char* refused[] = {"", "abcdefghijklmnopqrstu"};  // empty; 21 characters cannot be escaped
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        type(name);
        if (!name[0]) EXPECT_FALSE(new_enabled);
        create_pilot();
        EXPECT_TRUE(fs::is_empty("pilotos"));
        EXPECT_FALSE(choose_typed_pilot());
        EXPECT_STREQ(pilot_file_path, "unchanged");
        delete_pilot();
        EXPECT_EQ(pilot_list.count, 0);
    }
}

TEST_F(PilotPanelTest, SelectingDeletingAndChoosingAListedPilot) {
    for (const char* name : {"Zed", "amy", "Bob"}) {
        type(name);
        create_pilot();
    }
    ASSERT_EQ(pilot_list.count, 3);
    i32 zed = 0;
    while (zed < pilot_list.count && listed(zed) != "Zed") ++zed;
    ASSERT_LT(zed, 3);

    pilot_name_field.caret = 0;
    select_listed_pilot(zed);
    EXPECT_STREQ(pilot_name_field.text, "Zed");
    EXPECT_TRUE(ok_enabled);
    EXPECT_FALSE(new_enabled);
    EXPECT_TRUE(choose_typed_pilot());
    EXPECT_STREQ(pilot_file_path, ".\\pilotos\\Zed.pil");

    delete_pilot();
    EXPECT_FALSE(fs::exists("pilotos/Zed.pil"));
    EXPECT_EQ(pilot_list.count, 2);
    EXPECT_STREQ(pilot_name_field.text, "");
    EXPECT_EQ(pilot_name_field.caret, 0);
    EXPECT_FALSE(new_enabled || delete_enabled || ok_enabled);
    EXPECT_EQ(pilot_name_field.editing, 1u);
    EXPECT_EQ(pilot_list.active, 0u);

    // A file that is not there cannot be deleted: nothing changes.
    type("Ghost");
    delete_pilot();
    EXPECT_STREQ(pilot_name_field.text, "Ghost");
    EXPECT_EQ(pilot_list.count, 2);
}

// What the player types over the offered name is the pilot's whole name; a listed name picked
// instead is theirs to edit, with the caret after it.
TEST_F(PilotPanelTest, TypedNamesReplaceTheOfferAndAListedNameEditsAtItsEnd) {
    auto key_in = [](u32 key, u32 ch) {
        main_window.last_key_index = key;
        main_window.last_char = ch;
        const i32 result = pilot_name_field.handle_key();
        if (result == 1 || result == 5) select_typed_pilot();
    };
    pilot_name_field.offer("Unknown");
    for (const char* c = "Tester"; *c; ++c) key_in(0, static_cast<u8>(*c));
    EXPECT_STREQ(pilot_name_field.text, "Tester");
    create_pilot();
    EXPECT_TRUE(fs::exists("pilotos/Tester.pil"));
    EXPECT_EQ(pilot_list.count, 1);

    pilot_name_field.offer("Unknown");
    key_in(1, 0);  // Backspace clears the offer: no name, nothing to create
    EXPECT_STREQ(pilot_name_field.text, "");
    EXPECT_FALSE(new_enabled);

    type("Zed");
    create_pilot();
    pilot_name_field.offer("Unknown");
    i32 zed = 0;
    while (zed < pilot_list.count && listed(zed) != "Zed") ++zed;
    ASSERT_LT(zed, pilot_list.count);
    select_listed_pilot(zed);
    EXPECT_FALSE(pilot_name_field.is_offered());
    EXPECT_EQ(pilot_name_field.caret, 3);
    key_in(0, 'x');
    EXPECT_STREQ(pilot_name_field.text, "Zedx");
    EXPECT_TRUE(new_enabled);
    main_window.last_key_index = main_window.last_char = 0;
}

// The list marks the pilot whose name is typed even while the name field has the keys, and
// marks nothing when the typed name is no listed pilot.
TEST_F(PilotPanelTest, TheTypedPilotIsMarkedInTheList) {
    for (const char* name : {"Zed", "amy"}) {
        type(name);
        create_pilot();
        ASSERT_EQ(pilot_list.show_selection, 1u) << name;
        EXPECT_STREQ(pilot_list.items[pilot_list.selection], name);
        EXPECT_EQ(pilot_list.active, 0u);
    }
    type("Zeb");
    EXPECT_EQ(pilot_list.show_selection, 0u);
    select_listed_pilot(1);
    EXPECT_EQ(pilot_list.show_selection, 1u);
    delete_pilot();
    EXPECT_EQ(pilot_list.show_selection, 0u);
}

}  // namespace
