/*
 * Runs the cockpit's resource lookups, click handler and full load against made-up state and
 * compares what they leave behind. The lookup test fills the global registries by hand and leaves
 * out one resource per case. The click tests draw nothing: they put a press into mouse_state, call
 * handle_cockpit_clicks and read the profile, page and screen globals. A press that was taken
 * shows as clicked back at 0, one that was refused or still waits as 1. As these globals outlive a
 * test, the fixture sets them anew each time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "content/scene_writers.h"
#include "game/cockpit_pages.h"
#include "game/cockpit_screen.h"
#include "game/main_menu.h"
#include "game/pilot_photos.h"
#include "game/pilot_profile.h"
#include "game/score_table.h"
#include "game/screen_common.h"
#include "platform/entry_point.h"
#include "tests/game/game_test_objects.h"
#include "tests/scene/scene_test_support.h"

ScoreTable score_tables[2];

namespace {

namespace fs = std::filesystem;

// The second string is the part count, turned into a number by the lookup test.
const char* const kObjects[][2] = {{"vidro_cockpit", "1"}, {"mouse", "1"}, {"cp_paineltop", "4"},
                                   {"nave_principal", "1"}};
const char* const kTextures[] = {
    "fundo", "cp_fotopiloto", "cp_nomepiloto", "cp_botaotabtriplo0", "cp_botaotabtriplo1", "cp_botaotabtriplo2",
    "cp_recursos", "cp_janelacontrole", "cp_janelamouse", "cp_janelajoy", "cp_mouse01", "cp_janelanaves",
    "cp_botaonext", "cp_botaoprev", "cp_naveselect", "cp_botaohabilitar", "cp_naves", "cp_barra",
    "cp_janelaarmas", "cp_armaselect", "cp_nave_armas", "cp_armas", "cp_armaply"};

// The screen's registries filled with named stand-ins: objects of the given part counts made by
// the writers, and texture names without images.
class CockpitResources {
public:
    // Writes the object to bytes and parses them back, so it enters the registry by way of the
    // real object parser.
    void add_object(const char* name, u32 parts) {
        content::ObjectRecipe recipe;
        recipe.mesh_a = content::make_quad_mesh(0);
        for (u32 i = 0; i < parts; ++i)
            recipe.parts.push_back(content::whole_mesh_part("p" + std::to_string(i), recipe.mesh_a));
        std::vector<u8> bytes = content::write_object_file(recipe);
        BytesStream stream(bytes);
        // A failed ASSERT leaves this helper only, not the calling test, so the message carries
        // the parser's own reason.
        ASSERT_NE(object_registry.parse_object(stream, name), nullptr) << name << ": " << scene_read_failure();
    }
    void add_texture(const char* name) {
        auto* entry = new TextureEntry{};
        // Copying stops one byte short of the array, so the zero left by the entry's
        // initialisation ends even a name that is too long.
        std::strncpy(entry->alias, name, sizeof entry->alias - 1);
        entry->id = ++next_id;
        texture_registry.entries.append(entry);
        entries.push_back(entry);
    }
    // Empties both registries so that the next case starts from nothing. The body runs before the
    // members are destroyed, so the fake mesh buffers still exist while the objects are cleared.
    ~CockpitResources() {
        object_registry.clear();
        for (TextureEntry* e : entries) delete e;
        texture_registry.entries.clear();
    }

private:
    FakeMeshBuffers buffers;
    std::vector<TextureEntry*> entries;
    TextureId next_id = 100;
};

// What the load's lookups report: "" when everything is found.
std::string cockpit_lookup_failure() {
    // The common resources report a failure by throwing their message, the page loaders by
    // returning false. The first failure ends the check, so a page is reached only when the common
    // lookups passed.
    try {
        find_cockpit_resources();
    } catch (const char* message) {
        return message;
    }
    if (!load_controls_page_sprites()) return "controls";
    if (!load_ships_page_sprites()) return "ships";
    if (!load_guns_page_sprites()) return "guns";
    return "";
}

TEST(CockpitScreen, EveryMissingResourceFailsTheLoadWithItsMessage) {
    struct Case {
        const char* missing;  // object or texture left out
        u32 parts;            // for an object: the part count it has instead (0: none at all)
        const char* failure;
    };
    const Case cases[] = {
        {"", 0, ""},
        {"fundo", 0, ""},  // the background may be missing
        {"vidro_cockpit", 0, "Impossivel carregar cp_vidro"},
        {"mouse", 0, "Impossivel carregar mouse"},
        {"cp_paineltop", 0, "Impossivel carregar cp_paineltop"},
        {"cp_paineltop", 3, "Impossivel carregar cp_paineltop"},  // its part 3 blinks
        {"cp_fotopiloto", 0, "Impossivel carregar cp_fotopiloto"},
        {"cp_botaotabtriplo1", 0, "Impossivel carregar cp_botaotabtriplo1"},
        {"cp_recursos", 0, "Impossivel carregar cp_recursos"},
        {"cp_mouse01", 0, "controls"},
        {"cp_barra", 0, "ships"},
        {"nave_principal", 0, "ships"},
        {"cp_armaply", 0, "guns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // Built inside the loop: its destructor clears the registries before the next case fills
        // them.
        CockpitResources resources;
        for (const auto& object : kObjects) {
            const u32 parts = static_cast<u32>(std::stoul(object[1]));
            // The missing object is skipped when c.parts is 0. Otherwise it is added with that
            // count, as with cp_paineltop and 3 parts, which the lookup must refuse although the
            // name is found.
            if (std::strcmp(object[0], c.missing) != 0) resources.add_object(object[0], parts);
            else if (c.parts) resources.add_object(object[0], c.parts);
        }
        for (const char* texture : kTextures)
            if (std::strcmp(texture, c.missing) != 0) resources.add_texture(texture);
        EXPECT_EQ(cockpit_lookup_failure(), c.failure);
    }
}

// The screen's presses, given in click units.
void press_at(f32 cx, f32 cy) {
    // Turns click units back into raw cursor coordinates. For cx = 1.0 this gives (0.5905 +
    // 0.02693) / 1.15, about 0.537.
    mouse_state.click_x = (cx / 1.69342f + 0.02693f) / 1.15f;
    mouse_state.click_y = (cy / 1.69342f - 0.03491f) / 1.15f;
    mouse_state.clicked = 1;
    mouse_state.left_down = 1;
}

class CockpitClicks : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder, so tests do not meet each other's pilot files.
        folder = fs::path(::testing::TempDir()) /
                 ("cockpit_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(folder);
        std::strcpy(pilot_file_path, (folder / "TEST.pil").string().c_str());
        pilot_profile.reset();
        mouse_state = MouseState{};
        top_panel_state = MenuSwingState{};
        // Far from unfolded, so START has to wait unless a test lowers the swing.
        top_panel_state.swing = 512.0f;
        cockpit_leave = false;
        cockpit_page = PAGE_CONTROLS;
        set_current_screen(SCREEN_COCKPIT);
    }
    void TearDown() override {
        mouse_state = MouseState{};
        fs::remove_all(folder);
    }
    fs::path folder;
};

TEST_F(CockpitClicks, TwoPlayerAndCrewSwitches) {
    press_at(-2.2f, 1.6f);  // crew switch without a co-pilot: not taken
    handle_cockpit_clicks();
    EXPECT_EQ(mouse_state.clicked, 1);
    EXPECT_TRUE(pilot_profile.is_editing_pilot());

    press_at(1.0f, -1.0f);  // two players: the co-pilot is edited at once
    handle_cockpit_clicks();
    EXPECT_TRUE(pilot_profile.has_copilot());
    EXPECT_FALSE(pilot_profile.is_editing_pilot());
    EXPECT_FLOAT_EQ(copilot_overlay_goal, 1.0f);

    // The same spot that was refused above is taken now that there is a co-pilot, and editing goes
    // back to the pilot.
    press_at(-2.2f, 1.6f);
    handle_cockpit_clicks();
    EXPECT_EQ(mouse_state.clicked, 0);
    EXPECT_TRUE(pilot_profile.is_editing_pilot());

    // A second press on the switch removes the co-pilot again, and the overlay goal returns to 0.
    press_at(1.0f, -1.0f);
    handle_cockpit_clicks();
    EXPECT_FALSE(pilot_profile.has_copilot());
    EXPECT_TRUE(pilot_profile.is_editing_pilot());
    EXPECT_FLOAT_EQ(copilot_overlay_goal, 0.0f);

    press_at(-1.7f, 0.7f);
    handle_cockpit_clicks();
    EXPECT_EQ(cockpit_page, static_cast<u32>(PAGE_SHIPS));
}

// START waits, pending, until the top panel has nearly unfolded.
TEST_F(CockpitClicks, StartActsOnlyOnceThePanelIsOpen) {
    press_at(-0.3f, 1.6f);
    handle_cockpit_clicks();
    EXPECT_EQ(mouse_state.clicked, 1);
    EXPECT_FALSE(cockpit_leave);
    // The press from above is still pending in mouse_state, so the second call needs no new one.
    top_panel_state.swing = 149.0f;
    handle_cockpit_clicks();
    EXPECT_EQ(mouse_state.clicked, 0);
    EXPECT_TRUE(cockpit_leave);
    EXPECT_EQ(get_current_screen(), SCREEN_GAME);

    cockpit_leave = false;
    press_at(0.4f, 1.6f);
    handle_cockpit_clicks();
    EXPECT_TRUE(cockpit_leave);
    EXPECT_EQ(get_current_screen(), SCREEN_MAIN_MENU);
}

TEST_F(CockpitClicks, PhotoStepsWrapAroundTheLoadedPhotos) {
    photo_count = 3;
    pilot_profile.set_current_photo(2);
    // With three photos the step forward from index 2 wraps to 0. The right press after it steps
    // back from 0 to 2.
    press_at(-2.2f, 1.2f);
    handle_cockpit_clicks();
    EXPECT_EQ(pilot_profile.get_current_photo(), 0u);
    mouse_state.right_went_down = mouse_state.right_down = 1;  // at the last left press
    handle_cockpit_clicks();
    EXPECT_EQ(pilot_profile.get_current_photo(), 2u);
    EXPECT_EQ(mouse_state.right_went_down, 0);

    // A stored index past the photos steps to the first or the last; with none nothing moves.
    pilot_profile.photo[0] = 7;
    // A plain wrap would give (7 + 1) % 3 = 2; the expected result is the first photo, 0.
    step_current_photo(1);
    EXPECT_EQ(pilot_profile.get_current_photo(), 0u);
    pilot_profile.photo[0] = 7;
    step_current_photo(-1);
    EXPECT_EQ(pilot_profile.get_current_photo(), 2u);
    // With no photos there is no count to wrap by, so the index has to stay at 2.
    photo_count = 0;
    step_current_photo(1);
    EXPECT_EQ(pilot_profile.get_current_photo(), 2u);
}

}  // namespace

namespace {

// A game folder without the screen's resources fails at the first object and leaves nothing
// loaded.
TEST(CockpitScreen, LoadWithoutResourcesFailsAndUnloads) {
    // The load looks for its files relative to the working directory, so the test moves into an
    // empty folder and must move back before removing it.
    const fs::path previous = fs::current_path();
    const fs::path folder = fs::path(::testing::TempDir()) / "cockpit_no_folder";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    EXPECT_FALSE(load_cockpit_screen());
    EXPECT_STREQ(screen_load_failure(), "Impossivel carregar cp_vidro");
    // A failed load has to undo its own work: no object records and no font may remain.
    EXPECT_EQ(object_registry.records.count, 0u);
    EXPECT_EQ(cockpit_font, nullptr);
    fs::current_path(previous);
    fs::remove_all(folder);
}

}  // namespace
