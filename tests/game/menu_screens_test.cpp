// The menu screens on a device, in a game folder made in code: the loads' failures, the start
// and end screens run to their next screen on a driven clock, the credits' click, the options
// panel writing the settings, and the score page's code.
#include <gtest/gtest.h>

#include "tests/game/screen_test_folder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "compat/win32/win32_testing.h"
#include "compat/win32/windows.h"
#include "content/image_writers.h"
#include "content/package_writer.h"
#include "content/scene_writers.h"
#include "content/wav_writer.h"
#include "game/credits_screen.h"
#include "game/main_menu.h"
#include "game/options_panel.h"
#include "game/pilot_panel.h"
#include "game/score_page.h"
#include "game/score_table.h"
#include "game/scores_screen.h"
#include "game/screen_common.h"
#include "game/screen_table.h"
#include "game/start_end_screens.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "platform/registry_key.h"
#include "platform/timer.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "scene/registries.h"
#include "scene/resource_package.h"

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

namespace {

// Counts calls of the clock below, which the tests read as the number of frames a screen's loop
// has run.
int frames = 0;
f32 frame_time = 0.09f;
// Takes the place of the real frame clock, so a run of several seconds finishes at once and always
// in the same number of frames.
f32 counted_delta() {
    ++frames;
    return frame_time;
}

// A failed assertion leaves only this helper, not the test that called it; the test is still
// marked as failed.
void write_file(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(save_bytes(path.c_str(), bytes)) << path;
}

Bytes picture() { return content::write_tga(content::checker_image(16, 16, 0xFF2040A0, 0xFF80C0FF, 4)); }

// All parts cover the same quad and differ only in name, p0, p1 and so on, since the screens'
// loads look at how many parts there are.
Bytes object_with_parts(u32 parts) {
    content::ObjectRecipe recipe;
    recipe.mesh_a = content::make_quad_mesh(content::vertex_format_codes_in_files[0]);
    for (u32 i = 0; i < parts; ++i) recipe.parts.push_back(content::whole_mesh_part("p" + std::to_string(i), recipe.mesh_a));
    return content::write_object_file(recipe);
}

// A package of one entry count and nothing after it: present but unreadable.
Bytes broken_package() { return Bytes{1, 0, 0, 0, 7, 7}; }

// With its defaults this writes a folder the main menu loads from. Each argument spoils one thing,
// so that a load can be made to fail at a chosen step: fewer parts per button, no options panel or
// no pilot frame.
void write_main_menu(const fs::path& folder, u32 button_parts = 4, bool panel = true, bool pilot_frame = true) {
    write_file(folder / "Objetos" / "mouse.QZO", object_with_parts(1));
    if (pilot_frame) write_file(folder / "Objetos" / "frame_piloto.QZO", object_with_parts(2));
    for (int i = 1; i <= 6; ++i)
        write_file(folder / "Objetos" / ("frame_botao" + std::to_string(i) + ".QZO"), object_with_parts(button_parts));
    if (panel) write_file(folder / "Objetos" / "frame_painel.QZO", object_with_parts(17));
    write_file(folder / "fundo" / "fundo.tga", picture());
}

// Returns a marker when the key or value is absent, so a setting that was never written cannot
// pass for an expected 0.
u32 setting(const char* name) {
    RegistryKey key;
    u32 value = 0xDEADBEEF;
    if (key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY)) key.get_dword(name, &value);
    return value;
}
// The same for one-byte settings, with a marker that is neither 0 nor 1.
u8 byte_setting(const char* name) {
    RegistryKey key;
    u8 value = 0xEE;
    if (key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY)) key.get_byte(name, &value);
    return value;
}

// One folder serves the whole suite, and the tests write to it by relative path. Each test starts
// with menus, pilots and settings removed and the default settings written again, so the order of
// tests does not matter.
class MenuScreensTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root = enter_screen_test_folder("menu_screens_test", "korvnmms.qzt");
        // Must be installed before a screen runs; the loops then take their time from the counter
        // instead of the real clock.
        screen_frame_delta = counted_delta;
    }
    static void TearDownTestSuite() { leave_screen_test_folder(root); }
    void SetUp() override {
        fs::remove_all("Menus");
        fs::remove_all("pilotos");
        fs::remove_all(root / "config" / "korvan");
        RegistryKey key;
        write_default_settings(&key);
        frames = 0;
        frame_time = 0.09f;
        // Clears the last message, so that a failure printed by a test is one of its own loads.
        note_screen_load_failure("");
    }
    // What the tests mean by nothing loaded: no texture and no object record remains.
    static bool registries_empty() {
        return texture_registry.entries.count == 0 && object_registry.records.count == 0;
    }
    static inline fs::path root;
};

TEST_F(MenuScreensTest, LoadFailuresGiveTheirMessagesAndLeaveNothingLoaded) {
    struct Case {
        const char* what;
        bool (*load)();
        std::function<void()> make;
        const char* message;
    };
    // The cases for a screen go step by step through its load: an empty folder, an unreadable
    // package, then folders that satisfy the earlier checks and fail at a later one. A main menu
    // with only its cursor stops at the first button, and so does one whose buttons have three
    // parts instead of four.
    const Case cases[] = {
        {"start, empty", load_start_screen, [] {}, "Impossivel encontrar fundo"},
        {"start, package", load_start_screen, [] { write_file("Menus/Inicio/Inicio.uni", broken_package()); },
         "Impossivel carregar Inicio.uni"},
        {"start, bad object", load_start_screen,
         [] {
             write_file("Menus/Inicio/fundo/fundo.tga", picture());
             write_file("Menus/Inicio/Objetos/quebrado.QZO", Bytes{1, 2, 3});
         },
         "Impossivel carregar objeto."},
        {"end, empty", load_end_screen, [] {}, "Impossivel encontrar fundo"},
        {"end, package", load_end_screen, [] { write_file("Menus/Fim/Fim.uni", broken_package()); },
         "Impossivel carregar Fim.uni"},
        {"main menu, empty", load_main_menu_screen, [] {}, "Impossivel encontrar mouse"},
        {"main menu, package", load_main_menu_screen,
         [] { write_file("Menus/Principal/Principal.uni", broken_package()); }, "Impossivel carregar Principal.uni"},
        {"main menu, no buttons", load_main_menu_screen,
         [] { write_file("Menus/Principal/Objetos/mouse.QZO", object_with_parts(1)); }, "Impossivel encontrar botao1"},
        {"main menu, short buttons", load_main_menu_screen, [] { write_main_menu("Menus/Principal", 3); },
         "Impossivel encontrar botao1"},
        {"main menu, no panel", load_main_menu_screen, [] { write_main_menu("Menus/Principal", 4, false); },
         "Impossivel carregar painel opcoes"},
        {"main menu, no pilot frame", load_main_menu_screen,
         [] { write_main_menu("Menus/Principal", 4, true, false); }, "Impossivel encontrar frame_piloto"},
        {"credits, empty", load_credits_screen, [] {}, "Impossivel carregar mouse"},
        {"credits, package", load_credits_screen,
         [] { write_file("Menus/Creditos/Creditos.uni", broken_package()); }, "Impossivel carregar Creditos.uni"},
        {"scores, empty", load_scores_screen, [] {}, "Impossivel carregar mouse"},
        {"scores, package", load_scores_screen, [] { write_file("Menus/Pontos/Pontos.uni", broken_package()); },
         "Impossivel carregar Pontos.uni"},
    };
    for (const Case& c : cases) {
        // Files of the previous case would otherwise satisfy a check that this case expects to
        // fail.
        fs::remove_all("Menus");
        c.make();
        EXPECT_FALSE(c.load()) << c.what;
        EXPECT_STREQ(screen_load_failure(), c.message) << c.what;
        // No unload is called after a failed load, so the load itself has to release what it had
        // read up to the failure.
        EXPECT_TRUE(registries_empty()) << c.what;
    }
}

TEST_F(MenuScreensTest, StartScreenPassesToTheMainMenuOnTheFrameAfterThreeSeconds) {
    write_file("Menus/Inicio/fundo/fundo.tga", picture());
    write_file("Menus/Inicio/musicas/leia.txt", Bytes{'x'});  // a stray file changes nothing
    // At most 0.09 s a frame counts: 0.2 s frames last 34 frames, as 0.09 s ones do.
    for (f32 time : {0.2f, 0.09f}) {
        ASSERT_TRUE(load_start_screen()) << screen_load_failure();
        frame_time = time;
        // Reset after the load, so that only frames of the run are counted.
        frames = 0;
        set_current_screen(SCREEN_START);
        run_start_screen();
        // 33 frames make 2.97 s and 34 make 3.06 s. Without the limit on a frame's time, 0.2 s
        // frames would pass three seconds after about 15.
        EXPECT_EQ(frames, 34) << time;
        EXPECT_EQ(get_current_screen(), SCREEN_MAIN_MENU);
        unload_start_screen();
        EXPECT_TRUE(registries_empty());
    }
}

// The same picture as a package entry in place of a loose file. One frame is stepped to show that
// the screen can be drawn from it.
TEST_F(MenuScreensTest, StartScreenFromItsPackage) {
    content::PackageRecipe recipe;
    recipe.entries.push_back({PACKAGE_TEXTURE_2, "fundo", picture()});
    write_file("Menus/Inicio/Inicio.uni", content::write_package(recipe));
    ASSERT_TRUE(load_start_screen()) << screen_load_failure();
    step_start_frame();
    unload_start_screen();
    EXPECT_TRUE(registries_empty());
}

TEST_F(MenuScreensTest, EndScreenEndsTheProgramAfterFiveSeconds) {
    // A bitmap here, where the other tests use TGA: the background is found in either format.
    write_file("Menus/Fim/fundo/fundo.bmp", content::write_bmp(content::checker_image(8, 8, 0xFF000000, 0xFFFFFFFF)));
    ASSERT_TRUE(load_end_screen()) << screen_load_failure();
    set_current_screen(SCREEN_END);
    run_end_screen();
    EXPECT_EQ(frames, 56);  // 55 x 0.09 is 4.95
    // The quit id has no entry in the screen table, so there is no further screen to load after
    // this one.
    EXPECT_EQ(get_current_screen(), SCREEN_QUIT);
    unload_end_screen();
    EXPECT_TRUE(registries_empty());
}

TEST_F(MenuScreensTest, AQuitMessageEndsTheRunWithTheScreenUnchanged) {
    write_file("Menus/Fim/fundo/fundo.tga", picture());
    ASSERT_TRUE(load_end_screen());
    set_current_screen(SCREEN_END);
    // Posted before the run, so the loop meets it at its first look at the message queue. At most
    // one frame may pass, depending on whether it looks before or after stepping.
    PostQuitMessage(0);
    run_end_screen();
    EXPECT_LE(frames, 1);
    // The screen id tells the two endings apart: running its course would have set the quit
    // screen.
    EXPECT_EQ(get_current_screen(), SCREEN_END);
    unload_end_screen();
}

// SIGTERM while a screen loads: the loaders pump messages between their files, and the quit they
// find is left for the screen's loop, which then ends at once instead of running its course.
TEST_F(MenuScreensTest, AQuitSignalDuringTheLoadEndsTheRunThatFollows) {
    // Loose files and packages are read along different paths, and a quit arriving during either
    // must survive until the run.
    const std::function<void()> layouts[] = {
        [] { write_file("Menus/Inicio/fundo/fundo.tga", picture()); },
        [] {
            content::PackageRecipe recipe;
            recipe.entries.push_back({PACKAGE_TEXTURE_2, "fundo", picture()});
            write_file("Menus/Inicio/Inicio.uni", content::write_package(recipe));
        },
    };
    for (const auto& layout : layouts) {
        fs::remove_all("Menus");
        layout();
        frames = 0;
        set_current_screen(SCREEN_START);
        // Requested before the load and not between load and run, so that the message pumping
        // inside the load is what meets it.
        win32_testing::request_quit();
        ASSERT_TRUE(load_start_screen()) << screen_load_failure();
        run_start_screen();
        EXPECT_LE(frames, 1);
        EXPECT_EQ(get_current_screen(), SCREEN_START);
        unload_start_screen();
        // The request belongs to the process and not to the screen, so it would also end the next
        // layout's run and later tests.
        win32_testing::clear_quit_request();
    }
}

TEST_F(MenuScreensTest, ScreensAreInTheTable) {
    for (ScreenId id : {SCREEN_END, SCREEN_START, SCREEN_MAIN_MENU, SCREEN_SCORES, SCREEN_CREDITS}) {
        const ScreenFunctions* functions = find_screen(id);
        ASSERT_NE(functions, nullptr) << id;
        // All three are needed, since a screen is loaded, run and unloaded through this entry.
        EXPECT_TRUE(functions->load && functions->run && functions->unload) << id;
    }
    EXPECT_EQ(find_screen(SCREEN_QUIT), nullptr);
    // An id outside the known range gives null, as the quit id does, instead of reading past the
    // table.
    EXPECT_EQ(find_screen(static_cast<ScreenId>(99)), nullptr);
}

TEST_F(MenuScreensTest, CreditsReturnToTheMainMenuOnAnyClick) {
    write_file("Menus/Creditos/Objetos/mouse.QZO", object_with_parts(1));
    write_file("Menus/Creditos/fundo/tela_credito.tga", picture());
    ASSERT_TRUE(load_credits_screen()) << screen_load_failure();
    set_current_screen(SCREEN_CREDITS);
    // A frame without a click first, to show that the screen does not leave by itself.
    step_credits_frame();
    EXPECT_EQ(get_current_screen(), SCREEN_CREDITS);
    mouse_state.clicked = 1;
    // A point near a corner of the window, since the click counts wherever it falls.
    mouse_state.click_x = 1.2f;
    mouse_state.click_y = -0.9f;
    step_credits_frame();
    // The click is used up here; left set, it could press something on the main menu that follows.
    EXPECT_EQ(mouse_state.clicked, 0);
    EXPECT_EQ(get_current_screen(), SCREEN_MAIN_MENU);
    unload_credits_screen();
    EXPECT_TRUE(registries_empty());
}

TEST_F(MenuScreensTest, MainMenuLoadsAndItsBarOpensButtonByButton) {
    write_main_menu("Menus/Principal");
    ASSERT_TRUE(load_main_menu_screen()) << screen_load_failure();
    // All buttons start folded, with the full swing still ahead of them.
    for (const MenuSwingState& state : menu_button_states) EXPECT_EQ(state.swing, 512.0f);
    // The sixth button is the back button of the panels. It sits on the right and opens mirrored,
    // and it takes no part in opening the bar.
    EXPECT_FLOAT_EQ(menu_buttons[5]->transform.position[0], 1.03814f);
    EXPECT_EQ(menu_button_states[5].mirrored, 1);
    // The run's start: wait 1 s, then one button every 0.15 s.
    menu_code = MENU_WAIT;
    menu_next = MENU_OPEN_BAR;
    menu_wait = 1.0f;
    int steps = 0;
    // The step limit turns a bar that never settles into a failed check instead of an endless
    // loop.
    while (menu_code != MENU_IDLE && steps < 100) {
        update_menu_button_bar(0.05f);
        ++steps;
    }
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(menu_button_states[i].open, 1) << i;
    EXPECT_EQ(menu_button_states[5].open, 0);
    // The wait takes 20 steps of 0.05 s, and four gaps of 0.15 s between five buttons take 12
    // more, so an opening within 30 steps would have skipped the wait or the spacing.
    EXPECT_GT(steps, 30);
    // Draws one complete frame with the bar open, beyond the bare updates above.
    step_main_menu_frame();
    // Exit folds the whole bar, then leaves with the end screen next.
    main_menu_leave = false;
    menu_code = MENU_EXIT;
    steps = 0;
    while (!main_menu_leave && steps < 200) {
        // The leave flag and the next screen are set by the bar's own update once the folding is
        // done, not when the exit code is given.
        update_menu_button_bar(0.05f);
        ++steps;
    }
    EXPECT_TRUE(main_menu_leave);
    EXPECT_EQ(get_current_screen(), SCREEN_END);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(menu_button_states[i].open, 0) << i;
    EXPECT_EQ(menu_button_states[4].click_locked, 1);
    // A panel: the other buttons fold one by one and the back button opens with the close code.
    menu_code = MENU_OPEN_BAR;
    // The exit folded the bar but the screen is still loaded, so the bar is opened again for the
    // panel checks.
    for (int i = 0; i < 200 && menu_code != MENU_IDLE; ++i) update_menu_button_bar(0.05f);
    menu_code = MENU_OPTIONS;
    for (int i = 0; i < 400 && menu_code != MENU_IDLE; ++i) update_menu_button_bar(0.05f);
    EXPECT_TRUE(options_panel_open);
    EXPECT_EQ(menu_button_states[1].open, 1);
    // The options button, index 1, stays open as the heading of its panel while its four
    // neighbours fold.
    for (u32 i : {0u, 2u, 3u, 4u}) EXPECT_EQ(menu_button_states[i].open, 0) << i;
    EXPECT_EQ(menu_button_states[5].open, 1);
    EXPECT_EQ(menu_button_states[5].menu_code, static_cast<u32>(MENU_CLOSE_OPTIONS));
    // Stands for a click on the back button, using the code checked above. Closing runs the
    // sequence backwards: the back button folds and the five bar buttons return.
    menu_code = MENU_CLOSE_OPTIONS;
    for (int i = 0; i < 400 && menu_code != MENU_IDLE; ++i) update_menu_button_bar(0.05f);
    EXPECT_FALSE(options_panel_open);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(menu_button_states[i].open, 1) << i;
    EXPECT_EQ(menu_button_states[5].open, 0);
    unload_main_menu_screen();
    EXPECT_TRUE(registries_empty());
}

// The pilot panel's name field draws with the menu's font and offers "Unknown" with its caret
// after it: the first character typed replaces it; while the panel is out of view nothing typed
// reaches it.
TEST_F(MenuScreensTest, PilotNameFieldTakesTheTypedNameInPlaceOfItsOfferWithTheMenuFont) {
    write_main_menu("Menus/Principal");
    ASSERT_TRUE(load_main_menu_screen()) << screen_load_failure();
    ASSERT_NE(main_menu_large_font, nullptr);
    EXPECT_EQ(pilot_name_field.font, main_menu_large_font);
    EXPECT_STREQ(pilot_name_field.text, "Unknown");
    // The caret stands behind the seven letters of the offered name.
    EXPECT_EQ(pilot_name_field.caret, 7);

    main_window.last_char = 'Q';
    update_pilot_panel(0.05f);
    // The character is taken even though the panel is hidden. If it were left waiting, it would
    // appear in the field as soon as the panel opened.
    EXPECT_EQ(main_window.last_char, 0u);
    EXPECT_STREQ(pilot_name_field.text, "Unknown");

    pilot_panel_open = true;
    pilot_panel_state.target = -0.195f;  // as the pilots button sets it
    // The panel accepts input once its content has faded in fully, so updates run until then, with
    // a limit in case it never does.
    for (int i = 0; i < 400 && pilot_panel_fade < 1.0f; ++i) update_pilot_panel(0.05f);
    ASSERT_GE(pilot_panel_fade, 1.0f);
    main_window.last_char = 'X';
    update_pilot_panel(0.016f);
    EXPECT_STREQ(pilot_name_field.text, "X");
    EXPECT_EQ(pilot_name_field.caret, 1);
    // Typing a name also enables the button that creates a pilot.
    EXPECT_TRUE(new_enabled);

    // Erased, the field holds a whole name of 20 characters and keeps the caret in view.
    for (int i = 0; i < 2; ++i) {
        // One letter is left, so the second Backspace meets an empty field and must leave it
        // empty.
        main_window.last_key_index = 1;  // Backspace
        update_pilot_panel(0.016f);
    }
    EXPECT_STREQ(pilot_name_field.text, "");
    // Twenty-one letters, one more than the field holds; the final U must be dropped without
    // moving the caret.
    const std::string name = "ABCDEFGHIJKLMNOPQRSTU";
    for (char c : name) {
        main_window.last_char = static_cast<u8>(c);
        update_pilot_panel(0.016f);
    }
    EXPECT_EQ(std::string(pilot_name_field.text), name.substr(0, 20));
    EXPECT_EQ(pilot_name_field.caret, 20);
    // Together with the next check, the caret lies within the visible stretch of text, even when
    // the name is wider than the field.
    EXPECT_LE(pilot_name_field.first_visible, pilot_name_field.caret);
    EXPECT_GE(pilot_name_field.first_visible + pilot_name_field.visible_count, pilot_name_field.caret);
    pilot_panel_open = false;
    unload_main_menu_screen();
    // The field borrows the menu's font, which goes with the screen, so unloading must clear the
    // pointer.
    EXPECT_EQ(pilot_name_field.font, nullptr);
}

// The pilot panel's buttons take presses while its content shows, and none once a closed
// panel's content has faded out, though the panel is still in view on its way out.
TEST_F(MenuScreensTest, AFadedPilotPanelTakesNoPress) {
    write_main_menu("Menus/Principal");
    ASSERT_TRUE(load_main_menu_screen()) << screen_load_failure();
    // Reverses the panel's mapping from cursor to panel, which scales by 1.15 and then shifts. For
    // x = 0.5 the cursor goes to 0.52693 / 1.15, about 0.458, and the panel maps it back to 0.5.
    auto press = [](f32 mx, f32 my) {  // a press at a point in panel units, the cursor on it
        mouse_state.x = mouse_state.click_x = (mx + 0.02693f) / 1.15f;
        mouse_state.y = mouse_state.click_y = (my - 0.03491f) / 1.15f;
        mouse_state.clicked = 1;
        update_pilot_panel(0.016f);
    };
    const struct {
        const char* what;
        bool closing;
        bool taken;
    } cases[] = {{"open and shown", false, true}, {"closed and faded out", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // OK and DELETE need an existing pilot, so each case creates one; in the first case DELETE
        // removes the file again.
        std::strcpy(pilot_name_field.text, "Ace");
        create_pilot();
        ASSERT_TRUE(fs::exists("Pilotos/Ace.pil"));
        pilot_panel_open = true;
        pilot_panel_state.target = -0.195f;
        for (int i = 0; i < 400 && pilot_panel_fade < 1.0f; ++i) update_pilot_panel(0.05f);
        ASSERT_GE(pilot_panel_fade, 1.0f);
        if (c.closing) {
            pilot_panel_open = false;
            // The panel slides towards 2.1, but its content fades faster than it moves. The loop
            // stops as soon as the fade falls below zero, which is the moment of interest: content
            // gone, frame still on the screen.
            pilot_panel_state.target = 2.1f;
            for (int i = 0; i < 400 && pilot_panel_fade >= 0.0f; ++i) update_pilot_panel(0.05f);
            ASSERT_LT(pilot_panel_state.swing, 2.09f);  // still in view
        }
        // Both buttons are still enabled in the closing case as well, so an ignored press can only
        // be due to the fade.
        ASSERT_TRUE(delete_enabled && ok_enabled);
        menu_code = MENU_IDLE;
        press(0.5f, -0.466f);  // OK
        EXPECT_EQ(menu_code, c.taken ? static_cast<u32>(MENU_TO_COCKPIT) : static_cast<u32>(MENU_IDLE));
        // A press that is taken is also used up; one that is not stays set for whatever else may
        // want it.
        EXPECT_EQ(mouse_state.clicked, c.taken ? 0u : 1u);
        press(0.18f, -0.288f);  // DELETE
        // The file shows whether DELETE took effect: gone after the shown panel, still there after
        // the faded one.
        EXPECT_EQ(fs::exists("Pilotos/Ace.pil"), !c.taken);
        EXPECT_EQ(mouse_state.clicked, c.taken ? 0u : 1u);
        // In the faded case the press is still pending and would act on the next update.
        mouse_state.clicked = 0;
        pilot_panel_open = false;
        menu_code = MENU_IDLE;
    }
    unload_main_menu_screen();
}

TEST_F(MenuScreensTest, OptionsPanelWritesTheSettings) {
    write_main_menu("Menus/Principal");
    {
        RegistryKey key;
        key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY);
        // Written before the load, because loading the menu is what reads the settings into the
        // panel. The 50 checked below comes from here.
        key.set_dword(SETTING_MUSIC_VOLUME, 50);
    }
    // The shader level limits the qualities on offer. It is shared by the whole program, so the
    // value found here is put back at the end.
    const u32 saved_shader_level = shader_level;
    shader_level = 4;
    ASSERT_TRUE(load_main_menu_screen()) << screen_load_failure();
    // Quality 4 shows at the middle of the slider's top quarter, between 0.75 and 1.
    EXPECT_FLOAT_EQ(edited_options.graphics_quality, 0.875f);
    EXPECT_EQ(music_volume_percent, 50u);
    // Equal copies mean nothing is waiting to be applied; the clicks below change the edited copy,
    // and Apply compares and writes it.
    EXPECT_TRUE(edited_options == applied_options);

    // Lights off and applied: written, and the menu stays.
    main_menu_leave = false;
    // Points are in panel units here, without the cursor mapping that the mouse state needs
    // further down.
    EXPECT_TRUE(click_options_panel(0.6f, 0.74f));
    EXPECT_EQ(edited_options.lights, 0);
    EXPECT_TRUE(click_options_panel(0.3f, -0.59f));
    // Lights can change while the menu is running, so Apply does not ask for a new load.
    EXPECT_FALSE(main_menu_leave);
    EXPECT_EQ(byte_setting(SETTING_LIGHTS), 0);
    EXPECT_EQ(setting(SETTING_QUALITY), 4u);  // unchanged quality written again
    // Reduced textures need the screen loaded again.
    EXPECT_TRUE(click_options_panel(0.6f, 0.48f));
    EXPECT_TRUE(click_options_panel(0.3f, -0.59f));
    // The leave flag ends the menu's run, which lets the screen be loaded again with the smaller
    // textures.
    EXPECT_TRUE(main_menu_leave);
    EXPECT_EQ(byte_setting(SETTING_REDUCED_TEXTURES), 1);
    // A border of a rectangle hits nothing.
    EXPECT_FALSE(click_options_panel(0.16364f, 0.74f));

    // Full screen at 1920x1440 on a 1600-pixel desktop goes windowed at 1280x1024.
    const u32 saved_desktop = desktop_width;
    desktop_width = 1600;
    edited_options.fullscreen = 1;
    edited_options.resolution_index = 7;
    EXPECT_TRUE(click_options_panel(0.4f, 0.2f));
    EXPECT_EQ(edited_options.fullscreen, 0);
    // Index 7 is wider than the desktop and cannot be a window, so leaving full screen also lowers
    // the resolution to index 5.
    EXPECT_EQ(edited_options.resolution_index, 5u);
    // Windowed, the next resolution must stay narrower than the desktop.
    EXPECT_TRUE(click_options_panel(0.5f, 0.3f));
    EXPECT_EQ(edited_options.resolution_index, 5u);
    EXPECT_TRUE(click_options_panel(0.2f, 0.3f));
    // Going down has no such limit, which also shows that the refused click above was the width
    // rule and not a locked control.
    EXPECT_EQ(edited_options.resolution_index, 4u);
    desktop_width = saved_desktop;

    // Dragging the music slider writes the percent at once.
    options_panel_open = true;
    mouse_state.clicked = 1;
    // The cursor position for panel point (0.5, -0.2), on the slider, by the same mapping as in
    // the pilot panel test.
    mouse_state.click_x = (0.5f + 0.02693f) / 1.15f;
    mouse_state.click_y = (-0.2f - 0.03491f) / 1.15f;
    update_options_panel(0.01f);
    // The press starts the drag and is used up; from then on the slider follows the cursor for as
    // long as the button is down.
    EXPECT_EQ(mouse_state.clicked, 0);
    mouse_state.left_down = 1;
    // Far beyond the left end: the value stops at 0 instead of going negative, and likewise at 100
    // on the right.
    mouse_state.x = -1.0f;
    update_options_panel(0.01f);
    EXPECT_EQ(setting(SETTING_MUSIC_VOLUME), 0u);
    mouse_state.x = 1.0f;
    update_options_panel(0.01f);
    EXPECT_EQ(setting(SETTING_MUSIC_VOLUME), 100u);
    mouse_state.left_down = 0;
    // An update with the button up is needed before the cursor moves, since this is where the drag
    // ends.
    update_options_panel(0.01f);
    mouse_state.x = 0.0f;
    update_options_panel(0.01f);
    EXPECT_EQ(setting(SETTING_MUSIC_VOLUME), 100u);  // the drag ended with the button
    options_panel_open = false;

    // With shader level 2 the highest quality shows as the middle, and Apply writes 3.
    {
        RegistryKey key;
        key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY);
        key.set_dword(SETTING_QUALITY, 4);
    }
    shader_level = 2;
    // Reads the settings again, so the panel meets a stored quality higher than this shader level
    // offers.
    ASSERT_TRUE(init_options_panel());
    EXPECT_FLOAT_EQ(edited_options.graphics_quality, 0.5f);
    apply_options();
    // Applying without touching the slider still lowers the stored 4 to 3, because what is written
    // comes from the position shown.
    EXPECT_EQ(setting(SETTING_QUALITY), 3u);
    shader_level = saved_shader_level;
    unload_main_menu_screen();
}

TEST_F(MenuScreensTest, ScorePageCodeCarriesTheRow) {
    const std::string single_prefix = "/beta/singleplayer.php/?cod=";
    for (bool single : {true, false}) {
        const std::string url = build_score_page_url("ACE PILOT", "Nobody", 123456789, 0x4321, single);
        const std::string prefix = std::string(score_site_address()) + (single ? single_prefix : "/beta/multiplayer.php/?cod=");
        ASSERT_EQ(url.compare(0, prefix.size(), prefix), 0) << url;
        const std::string code = url.substr(prefix.size());
        // Two letters for each byte, so the code carries 101 bytes whatever the length of the
        // names.
        ASSERT_EQ(code.size(), 202u);
        for (char c : code) EXPECT_TRUE(c >= 'A' && c <= 'P') << c;
        ScoreCode decoded;
        // Decoding checks the code as well as reading it, and needs the same mode that it was
        // built with.
        ASSERT_TRUE(decode_score_code(code.c_str(), single, &decoded));
        EXPECT_STREQ(decoded.pilot_name, "ACE PILOT");
        EXPECT_STREQ(decoded.copilot_name, "Nobody");
        EXPECT_EQ(decoded.pilot_length, 9u);
        EXPECT_EQ(decoded.total_score, 123456789u);
        EXPECT_EQ(decoded.random_word, 0x4321);
        // The mode is part of the check; every letter matters.
        EXPECT_FALSE(decode_score_code(code.c_str(), !single, &decoded));
        std::string altered = code;
        // Swaps one letter for another that is still in the A to P range, so the check must fail
        // on the content and not on an invalid letter.
        altered[37] = altered[37] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(decode_score_code(altered.c_str(), single, &decoded));
        // A new order and new steps at every call.
        EXPECT_NE(build_score_page_url("ACE PILOT", "Nobody", 123456789, 0x4321, single), url);
    }
    EXPECT_STREQ(encode_byte_letters(0x00), "AA");
    // The low half of the byte comes first: 0x1F gives F as P, then 1 as B. Likewise 0xE9 gives 9
    // as J, then E as O.
    EXPECT_STREQ(encode_byte_letters(0x1F), "PB");
    EXPECT_STREQ(encode_byte_letters(0xE9), "JO");
    // Names longer than the field are cut to 20 characters.
    ScoreCode decoded;
    const std::string url = build_score_page_url("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "", 1, 0, true);
    // The code is the last 202 letters, so it can be found without knowing the address in front of
    // it.
    ASSERT_TRUE(decode_score_code(url.c_str() + url.size() - 202, true, &decoded));
    EXPECT_STREQ(decoded.pilot_name, "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(MenuScreensTest, OnlyAHighlightedRowWithANameAndAScoreIsSubmitted) {
    score_tables[0].reset();
    ScoreEntry entry{};
    entry.total_score = 500;
    std::strcpy(entry.pilot_name, "ACE");
    score_tables[0].insert(&entry);
    set_scores_single_mode(true);
    // Minus one means no row is highlighted, so there is no row to take a name from.
    set_highlighted_score(-1);
    EXPECT_EQ(highlighted_score_page_url(), nullptr);
    set_highlighted_score(1);  // an empty row
    EXPECT_EQ(highlighted_score_page_url(), nullptr);
    set_highlighted_score(0);
    const char* url = highlighted_score_page_url();
    ASSERT_NE(url, nullptr);
    ScoreCode decoded;
    ASSERT_TRUE(decode_score_code(url + std::strlen(url) - 202, true, &decoded));
    EXPECT_STREQ(decoded.pilot_name, "ACE");
    EXPECT_EQ(decoded.total_score, 500u);
    // The table's own random word travels with the row, so the code is tied to the table it came
    // from.
    EXPECT_EQ(decoded.random_word, score_tables[0].random_word);
    // A pilot name filling its whole field is read within it.
    std::memset(score_tables[0].entries[0].pilot_name, 'Z', 32);
    url = highlighted_score_page_url();
    ASSERT_NE(url, nullptr);
    ASSERT_TRUE(decode_score_code(url + std::strlen(url) - 202, true, &decoded));
    EXPECT_EQ(decoded.pilot_length, 31u);
    // Without a score site nothing is opened.
    if (!*score_site_address()) {
        // Tried only when no site is set, since with an address this call would try to open a
        // page.
        EXPECT_FALSE(open_web_page(url));
    }
    set_scores_single_mode(false);  // the other table is empty
    EXPECT_EQ(highlighted_score_page_url(), nullptr);
    set_scores_single_mode(true);
    // The table belongs to the whole program, so its rows would otherwise be seen by later tests.
    score_tables[0].reset();
}

}  // namespace
