// The cockpit and the pilot panel on a device, in a game folder made in code: a load without a
// pilot file writes a fresh profile, and frames of the run draw and take presses until START;
// the panel slides in, its buttons create and choose a pilot, and it slides away.
#include <gtest/gtest.h>

#include "tests/game/screen_test_folder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/win32/windows.h"
#include "content/image_writers.h"
#include "content/scene_writers.h"
#include "content/wav_writer.h"
#include "game/cockpit_pages.h"
#include "game/cockpit_screen.h"
#include "game/main_menu.h"
#include "game/options_panel.h"
#include "game/pilot_panel.h"
#include "game/pilot_photos.h"
#include "game/pilot_profile.h"
#include "game/score_table.h"
#include "game/screen_common.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "platform/registry_key.h"
#include "platform/stream.h"
#include "platform/timer.h"
#include "render/device.h"
#include "render/texture_registry.h"
#include "scene/registries.h"
#include "platform/binding_capture.h"
#include "tests/game/game_test_objects.h"
#include "tests/game/screen_pictures.h"
#include "compat/dinput/dinput.h"
#include "compat/dinput/input_testing.h"

ScoreTable score_tables[2];

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

namespace {

f32 frame_time = 0.09f;
f32 fixed_delta() { return frame_time; }

void write_file(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(save_bytes(path.c_str(), bytes)) << path;
}

Bytes picture() { return content::write_tga(content::checker_image(16, 16, 0xFF2040A0, 0xFF80C0FF, 4)); }

Bytes object_with_parts(u32 parts) {
    content::ObjectRecipe recipe;
    recipe.mesh_a = content::make_quad_mesh(content::vertex_format_codes_in_files[0]);
    for (u32 i = 0; i < parts; ++i)
        recipe.parts.push_back(content::whole_mesh_part("p" + std::to_string(i), recipe.mesh_a));
    return content::write_object_file(recipe);
}

// The cockpit's folder with stand-ins; `ship_cards`, when given, is the picture of the ship strip's
// sheet.
void write_cockpit(const fs::path& folder, const Bytes* ship_cards = nullptr) {
    for (const char* object : {"vidro_cockpit", "mouse", "nave_principal"})
        write_file(folder / "Objetos" / (std::string(object) + ".QZO"), object_with_parts(1));
    write_file(folder / "Objetos" / "cp_paineltop.QZO", object_with_parts(4));
    write_file(folder / "fundo" / "fundo.tga", picture());
    for (const char* texture :
         {"cp_fotopiloto", "cp_nomepiloto", "cp_botaotabtriplo0", "cp_botaotabtriplo1", "cp_botaotabtriplo2",
          "cp_recursos", "cp_janelacontrole", "cp_janelamouse", "cp_janelajoy", "cp_mouse01", "cp_janelanaves",
          "cp_botaonext", "cp_botaoprev", "cp_naveselect", "cp_botaohabilitar", "cp_naves", "cp_barra",
          "cp_janelaarmas", "cp_armaselect", "cp_nave_armas", "cp_armas", "cp_armaply"})
        write_file(folder / "texturas" / (std::string(texture) + ".tga"), picture());
    if (ship_cards) write_file(folder / "texturas" / "cp_naves.tga", *ship_cards);
}

class CockpitRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root = enter_screen_test_folder("cockpit_run_test", "korvncpt.qzt");
        screen_frame_delta = fixed_delta;
    }
    static void TearDownTestSuite() { leave_screen_test_folder(root); }
    void SetUp() override {
        fs::remove_all("Menus");
        fs::remove_all("pilotos");
        fs::create_directories("pilotos");
        RegistryKey key;
        write_default_settings(&key);
        note_screen_load_failure("");
    }
    static inline fs::path root;
};

TEST_F(CockpitRunTest, FreshProfileWithoutAPilotFileThenFramesUntilStart) {
    write_cockpit("Menus/Cockpit");
    write_file("Pilotos/Fotos/ana.tga", picture());
    std::strcpy(pilot_file_path, ".\\pilotos\\NEWCOMER.pil");
    ASSERT_TRUE(load_cockpit_screen()) << screen_load_failure();
    EXPECT_TRUE(fs::exists("pilotos/NEWCOMER.pil"));
    EXPECT_STREQ(pilot_profile.pilot_name.text, "UNKNOWN");
    EXPECT_FALSE(pilot_profile.has_copilot());
    EXPECT_EQ(pilot_profile.get_credits(), 0u);
    EXPECT_EQ(photo_count, 1u);

    // The run's start, then frames: nothing of the header shows in the first 1.5 s.
    cockpit_text_timer = 0;
    cockpit_page = PAGE_CONTROLS;
    set_current_screen(SCREEN_COCKPIT);
    mouse_state = MouseState{};
    for (int frame = 0; frame < 10; ++frame) {
        step_cockpit_frame();
        EXPECT_FLOAT_EQ(cockpit_text_alpha, 0.0f);
    }
    for (u32 page : {PAGE_SHIPS, PAGE_GUNS, PAGE_CONTROLS}) {
        cockpit_page = page;
        for (int frame = 0; frame < 5; ++frame) step_cockpit_frame();
    }

    // A press on START with the cursor over the folded panel is taken once it has unfolded.
    mouse_state.x = mouse_state.click_x = (-0.3f / 1.69342f + 0.02693f) / 1.15f;
    mouse_state.y = mouse_state.click_y = (1.6f / 1.69342f - 0.03491f) / 1.15f;
    mouse_state.clicked = 1;
    cockpit_leave = false;
    int frames = 0;
    while (!cockpit_leave && frames < 100) {
        step_cockpit_frame();
        ++frames;
    }
    EXPECT_TRUE(cockpit_leave);
    EXPECT_GT(frames, 1);
    EXPECT_EQ(get_current_screen(), SCREEN_GAME);

    unload_cockpit_screen();
    EXPECT_EQ(object_registry.records.count, 0u);
    EXPECT_EQ(cockpit_font, nullptr);
    EXPECT_EQ(pilot_profile.pilot_name.font, nullptr);
}

// The cockpit loaded from stand-ins into its run's first state, on the given page.
void start_cockpit_run(u32 page) {
    std::strcpy(pilot_file_path, ".\\pilotos\\RUN.pil");
    ASSERT_TRUE(load_cockpit_screen()) << screen_load_failure();
    cockpit_text_timer = 0;
    cockpit_page = page;
    set_current_screen(SCREEN_COCKPIT);
    mouse_state = MouseState{};
}

// The ship strip shows its cards inside its window only: the glass, lying over the strip's
// height everywhere, hides them elsewhere.
TEST_F(CockpitRunTest, StripCardsShowInsideTheirWindowOnly) {
    const Bytes red = content::write_tga(content::checker_image(16, 16, 0xFFFF0000, 0xFFFF0000, 4));
    write_cockpit("Menus/Cockpit", &red);
    start_cockpit_run(PAGE_SHIPS);
    pilot_profile.owned_ships[3] = 1;  // an owned card is drawn opaque
    ship_scroll = ship_scroll_goal = 0;
    for (int frame = 0; frame < 20; ++frame) step_cockpit_frame();  // the glass has turned into place
    const ScreenPicture picture(save_screen_picture());
    unload_cockpit_screen();
    // Card 0 lies inside the window; card 3 reaches past its right edge (0.953), where the glass
    // still lies. Both are owned, so drawn untinted.
    auto is_red = [](Rgb p) { return p.r > 150 && p.g < 90 && p.b < 90; };
    const ViewSpot inside = view_spot(-0.55f, 1.04f, -0.05f), outside = view_spot(1.15f, 1.04f, -0.05f);
    EXPECT_TRUE(is_red(picture.at(inside.fx, inside.fy)));
    EXPECT_FALSE(is_red(picture.at(outside.fx, outside.fy)));
}

// The edited crew member's photo stands upright in its square at the top left.
TEST_F(CockpitRunTest, ThePhotoStandsUprightInItsSquare) {
    write_cockpit("Menus/Cockpit");
    content::Image photo;
    photo.width = photo.height = 16;
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x) photo.pixels.push_back(y < 8 ? 0xFFFF2020u : 0xFF2020FFu);  // red over blue
    write_file("Pilotos/Fotos/ana.tga", content::write_tga(photo));
    start_cockpit_run(PAGE_CONTROLS);
    for (int frame = 0; frame < 30; ++frame) step_cockpit_frame();  // the photo fades in after 1.5 s
    ASSERT_GT(cockpit_text_alpha, 0.3f);
    const ScreenPicture picture(save_screen_picture());
    unload_cockpit_screen();
    // The square runs from x -2.46773 to -1.9454 and z 1.01979 to 1.53944.
    const ViewSpot top = view_spot(-2.2f, 1.45f), bottom = view_spot(-2.2f, 1.1f);
    const Rgb upper = picture.at(top.fx, top.fy), lower = picture.at(bottom.fx, bottom.fy);
    EXPECT_GT(upper.r, upper.b + 40) << upper.r << " " << upper.g << " " << upper.b;
    EXPECT_GT(lower.b, lower.r + 40) << lower.r << " " << lower.g << " " << lower.b;
}

// While a control is being bound the keys are the capture's: the crew member's name, which
// takes the typed keys otherwise, stays as it was.
TEST_F(CockpitRunTest, KeysOfABindingCaptureDoNotRenameTheCrew) {
    write_cockpit("Menus/Cockpit");
    start_cockpit_run(PAGE_CONTROLS);
    const ControlRow& row = control_rows[3];  // "MOVE RIGHT :", slot 0
    mouse_state.click_y = mouse_state.y = -(row.v + 0.5f * kControlRowPitch);
    mouse_state.clicked = mouse_state.left_down = 1;
    step_cockpit_frame();
    ASSERT_TRUE(binding_capture_active);
    mouse_state.left_down = 0;

    auto type = [](BYTE key, const char* text) {
        input_testing::dik_down(key);
        input_testing::text(text);
    };
    type(DIK_J, "j");
    bool leave = false;
    for (int frame = 0; frame < 10 && binding_capture_active; ++frame) {
        pump_screen_messages(&leave);
        step_cockpit_frame();
    }
    EXPECT_FALSE(binding_capture_active);
    EXPECT_EQ(*binding_slot_code(&pilot_profile.pilot_controls, row.slot), 0x24u);  // J
    for (int frame = 0; frame < 3; ++frame) {
        pump_screen_messages(&leave);
        step_cockpit_frame();
    }
    EXPECT_STREQ(pilot_profile.pilot_name.text, "UNKNOWN");

    // Without a capture the name takes what is typed: the first letter replaces the offered name.
    input_testing::dik_up(DIK_J);
    type(DIK_K, "k");
    pump_screen_messages(&leave);
    step_cockpit_frame();
    EXPECT_STREQ(pilot_profile.pilot_name.text, "K");
    input_testing::dik_up(DIK_K);
    pump_screen_messages(&leave);
    unload_cockpit_screen();
}

// The cursor at a point in the pilot panel's coordinates.
void cursor_at_panel(f32 mx, f32 my) {
    mouse_state.x = mouse_state.click_x = (mx + 0.02693f) / 1.15f;
    mouse_state.y = mouse_state.click_y = (my - 0.03491f) / 1.15f;
}

void panel_frames(int n) {
    for (int i = 0; i < n; ++i) {
        begin_frame(false);
        update_pilot_panel(0.09f);
        end_frame();
    }
}

TEST_F(CockpitRunTest, PilotPanelSlidesInCreatesAndChoosesAPilotAndSlidesAway) {
    write_file("Menus/Principal/Objetos/frame_piloto.QZO", object_with_parts(2));
    ASSERT_NE(object_registry.load_file(".\\Menus\\Principal\\Objetos\\frame_piloto.QZO"), nullptr);
    ASSERT_TRUE(init_pilot_panel());
    EXPECT_STREQ(pilot_name_field.text, "Unknown");
    EXPECT_TRUE(new_enabled);

    pilot_panel_open = true;
    pilot_panel_state.target = -0.195f;
    options_panel_state.swing = 512.0f;  // the options panel is out of the way
    mouse_state = MouseState{};
    panel_frames(60);
    EXPECT_NEAR(pilot_panel_state.swing, -0.195f, 0.01f);
    EXPECT_FLOAT_EQ(pilot_panel_fade, 1.0f);

    std::strcpy(pilot_name_field.text, "Joe");
    select_typed_pilot();
    cursor_at_panel(0.6f, -0.29f);  // NEW
    mouse_state.clicked = 1;
    panel_frames(1);
    EXPECT_EQ(mouse_state.clicked, 0);
    EXPECT_TRUE(fs::exists("pilotos/Joe.pil"));
    EXPECT_FALSE(new_enabled);

    menu_code = MENU_IDLE;
    cursor_at_panel(0.46f, -0.46f);  // OK
    mouse_state.clicked = 1;
    panel_frames(1);
    EXPECT_EQ(menu_code, static_cast<u32>(MENU_TO_COCKPIT));
    EXPECT_STREQ(pilot_file_path, ".\\pilotos\\Joe.pil");

    pilot_panel_open = false;
    pilot_panel_state.target = 2.1f;
    panel_frames(100);
    EXPECT_LT(pilot_panel_fade, 0.0f);
    EXPECT_GT(pilot_panel_state.swing, 2.09f);
    object_registry.clear();
}

}  // namespace
