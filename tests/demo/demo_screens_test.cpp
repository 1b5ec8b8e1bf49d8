// Every screen of the game loads from the demo data set on a real device and unloads again: the
// start and end screens, the main menu, the cockpit, the scores, the credits and the game screen
// with the level, Geral and fc.dll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compat/dsound/dsound_testing.h"
#include "compat/win32/windows.h"
#include "demo/demo_data.h"
#include "demo/scripted_pilot.h"
#include "game/cockpit_screen.h"
#include "game/credits_screen.h"
#include "game/game_screen.h"
#include "game/main_menu.h"
#include "game/pilot_panel.h"
#include "game/options_panel.h"
#include "game/scores_screen.h"
#include "game/start_end_screens.h"
#include "game/game_state.h"
#include "game/pilot_photos.h"
#include "game/pilot_profile.h"
#include "game/scene_hooks.h"
#include "platform/timer.h"
#include "render/lights.h"
#include "render/screenshots.h"
#include "render/texture_registry.h"
#include "render/texture_slots.h"
#include "scene/host_services.h"
#include "scene/instance_pools.h"
#include "scene/material.h"
#include "scene/level.h"
#include "scene/plugin_module.h"
#include "scene/registries.h"
#include "game/screen_common.h"
#include "game/screen_table.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "platform/registry_key.h"
#include "platform/timer.h"
#include "render/device.h"
#include "render/state_cache.h"
#include "content/image_writers.h"
#include "content/wav_writer.h"
#include "compat/dinput/dinput.h"
#include "compat/dinput/input_testing.h"
#include "tests/game/screen_pictures.h"

namespace {

// The lights as a starting program has them, taken before any test ran: a level leaves its sun's
// colour and direction and its shadow flags behind.
const struct StartLights {
    LightingSettings settings = lighting_settings;
    Light table[LIGHT_COUNT];
    f32 ambient[4];
    StartLights() {
        std::copy(std::begin(light_table), std::end(light_table), table);
        std::copy(std::begin(ambient_colour), std::end(ambient_colour), ambient);
    }
} start_lights;

class DemoScreens : public ::testing::Test {
protected:
    void SetUp() override {
        hand_game_hooks_to_scene();
        const std::filesystem::path folder = std::filesystem::path(KORVAN_TEST_OUTPUT) / "demo_screens_test" /
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::ostringstream out, errors;
        ASSERT_TRUE(demo::write_demo_data(folder.string(), out, errors)) << errors.str();
        ASSERT_TRUE(std::filesystem::exists(folder / "fases/geral/geral.dll"));
        ASSERT_TRUE(std::filesystem::exists(folder / "fases/Fase1/fc.dll"));
        std::filesystem::current_path(folder);
        // A settings store of the test's own with the defaults that a program writes at its first
        // start: the panels read what they show from it, whatever another test left there or in
        // the panels' own records.
        std::filesystem::create_directories(folder / "config");
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        RegistryKey settings;
        write_default_settings(&settings);
        settings.close();

        ASSERT_TRUE(demo::open_play_window(static_cast<int>(width), static_cast<int>(height)));
        // The program makes the default texture at its first image load, once per run: a device
        // created after an earlier test's needs it made for itself, or the next texture loaded
        // takes slot 0 and shows wherever the default texture is drawn.
        create_default_texture();
        // The pointer, the pilot and the photo table as a starting program has them, not as the
        // test before left them (the game screen shows the profile's photo row by its title).
        mouse_state = MouseState{};
        lighting_settings = start_lights.settings;
        std::copy(std::begin(start_lights.table), std::end(start_lights.table), light_table);
        std::copy(std::begin(start_lights.ambient), std::end(start_lights.ambient), ambient_colour);
        // The main menu as its run sets it before the first frame (the tests step its frames
        // without the run): waiting to open the bar, both panels closed.
        menu_code = MENU_WAIT;
        menu_next = MENU_OPEN_BAR;
        menu_wait = 1.0f;
        menu_settle = 0.0f;
        pilot_panel_open = options_panel_open = false;
        // The pilot panel's slide goal and fade keep their values from one main menu to the
        // next; a starting program has them out of view and faded.
        pilot_slide_goal = 2.1f;
        pilot_panel_fade = 0.0f;
        pilot_profile.reset();
        photo_count = 0;
        std::memset(pilot_photos, 0, sizeof pilot_photos);
        dsound_testing::choose_device(dsound_testing::DeviceChoice::loopback);
    }
    void TearDown() override {
        screen_frame_delta = compute_frame_delta;
        dsound_testing::choose_device(dsound_testing::DeviceChoice::default_device);
        shutdown_device();
    }
    u32 width = 320, height = 240;
};

// The red, green and blue bytes of a saved picture at a fraction of its width and height from
// the top-left corner.
Rgb picture_pixel(const char* file, f32 fx, f32 fy) {
    // The last picture read is kept: the tests look at many pixels of each.
    static std::filesystem::path last;
    static ScreenPicture picture{""};
    const std::filesystem::path path = std::filesystem::absolute(file);
    if (path != last) {
        picture = ScreenPicture(path.string());
        last = path;
    }
    return picture.at(fx, fy);
}

// Every material the level's objects use shows its base texture (stage 1 of a textured shading
// model) with an opaque part colour: the flat model would paint the parts in their plain colour.
void expect_textured_materials(const char* where) {
    u32 textured = 0;
    material_registry.records.rewind();
    while (auto* m = static_cast<Material*>(material_registry.records.get_next())) {
        if (m->frame_count[1] == 0) continue;
        ++textured;
        EXPECT_EQ(m->render_flags >> 3, 3u) << where;
        EXPECT_NE(m->textures[1][0], 0u) << where;
        EXPECT_EQ(m->block.colour[1] >> 24, 0xFFu) << where;
    }
    EXPECT_GT(textured, 0u) << where;
}

u32 active(const SceneObject* pool, u32 size) {
    u32 n = 0;
    for (u32 i = 0; i < size; ++i) n += pool[i].state == OBJECT_ACTIVE;
    return n;
}

TEST_F(DemoScreens, EveryScreenLoadsFromTheDemoSet) {
    // Each menu screen also draws a few of its frames, the last one saved as a picture.
    const struct {
        ScreenId id;
        const char* name;
        void (*frame)();
    } screens[] = {
        {SCREEN_START, "start", step_start_frame},      {SCREEN_MAIN_MENU, "main menu", step_main_menu_frame},
        {SCREEN_COCKPIT, "cockpit", step_cockpit_frame}, {SCREEN_SCORES, "scores", step_scores_frame},
        {SCREEN_CREDITS, "credits", step_credits_frame}, {SCREEN_GAME, "game", nullptr},
        {SCREEN_END, "end", step_end_frame},
    };
    for (const auto& screen : screens) {
        // The main menu's pilot panel names the pilot before the cockpit opens.
        if (screen.id == SCREEN_COCKPIT) std::snprintf(pilot_file_path, sizeof pilot_file_path, ".\\pilotos\\Demo.pil");
        const ScreenFunctions* functions = find_screen(screen.id);
        ASSERT_NE(functions, nullptr) << screen.name;
        const bool loaded = functions->load();
        EXPECT_TRUE(loaded) << screen.name << ": " << screen_load_failure();
        if (loaded && screen.frame) {
            for (int i = 0; i < 20; ++i) screen.frame();
            const std::string picture = save_screen_picture();
            if (screen.id == SCREEN_MAIN_MENU) {
                // Before the bar opens the buttons are folded into their hinges: the grey mounts of
                // button 1 and of the sixth stand at the column's top and at the bottom right, over
                // the blue background.
                expect_textured_materials(screen.name);
                const f32 half_w = 6.0f * std::tan(0.1884f) * 1.3333f, half_h = 6.0f * std::tan(0.1884f);
                const Rgb first = picture_pixel(picture.c_str(), 0.5f - 0.5f * (1.03814f + 0.215f) / half_w,
                                                0.5f - 0.5f * 0.38764f / half_h);
                EXPECT_LT(std::abs(first.b - first.r), 40) << first.r << " " << first.g << " " << first.b;
                const Rgb sixth = picture_pixel(picture.c_str(), 0.5f + 0.5f * (1.03814f + 0.215f) / half_w,
                                                0.5f + 0.5f * 0.93592f / half_h);
                EXPECT_LT(std::abs(sixth.b - sixth.r), 40) << sixth.r << " " << sixth.g << " " << sixth.b;
                const Rgb middle = picture_pixel(picture.c_str(), 0.4f, 0.4f);  // clear of the pointer
                EXPECT_GT(middle.b, middle.r + 40) << middle.r << " " << middle.g << " " << middle.b;
            }
        }
        functions->unload();
        EXPECT_EQ(object_registry.records.count, 0u) << screen.name;
        EXPECT_EQ(texture_registry.entries.count, 0u) << screen.name;
    }
}

// The world point (x, z) of the menu plane in a saved picture, and whether it is lit.
Rgb menu_pixel(const char* file, f32 x, f32 z) {
    const f32 half_w = 6.0f * std::tan(0.1884f) * 1.3333f, half_h = 6.0f * std::tan(0.1884f);
    return picture_pixel(file, 0.5f + 0.5f * x / half_w, 0.5f - 0.5f * z / half_h);
}
int brightness(const Rgb& c) { return c.r + c.g + c.b; }

f32 fixed_delta() { return 0.05f; }

// Saves a picture of the frame and gives its file's name (the pictures are numbered on).
std::string shot() { return save_screen_picture(); }

void run_menu_until(bool (*done)(), int most = 600) {
    for (int i = 0; i < most && !done(); ++i) step_main_menu_frame();
}

// What a player sees of the main menu: labelled buttons once the bar has opened and nothing else
// in the middle of the screen, the options panel's ticks that follow their switches, and the
// pilot panel with the typed pilot marked in its list.
TEST_F(DemoScreens, MainMenuShowsLabelledButtonsTicksAndTheMarkedPilot) {
    f32 (*const saved_delta)() = screen_frame_delta;
    screen_frame_delta = fixed_delta;
    ASSERT_TRUE(load_main_menu_screen()) << screen_load_failure();
    mouse_state.x = -1.25f;  // the pointer in the bottom-left corner, out of the way
    mouse_state.y = -0.95f;
    mouse_state.clicked = 0;
    menu_code = MENU_OPEN_BAR;
    run_menu_until([] { return menu_code == MENU_IDLE; });
    for (int i = 0; i < 60; ++i) step_main_menu_frame();
    const std::string menu = shot();
    // Button 1's face is green with its word in white across it; the middle of the screen shows
    // only the background.
    const Rgb face = menu_pixel(menu.c_str(), -1.038f + 0.362f, 0.388f + 0.02f);  // between word and tab
    EXPECT_GT(face.g, face.r + 30) << face.r << " " << face.g << " " << face.b;
    EXPECT_GT(face.g, face.b + 30);
    int white = 0;
    for (f32 x = -1.038f - 0.12f; x < -1.038f + 0.3f; x += 0.005f)
        for (f32 z : {0.388f, 0.388f + 0.03f, 0.388f + 0.06f})
            white += brightness(menu_pixel(menu.c_str(), x, z)) > 600;
    EXPECT_GT(white, 10);
    for (f32 x = -0.3f; x < 1.0f; x += 0.05f) {
        const Rgb c = menu_pixel(menu.c_str(), x, 0.0f);
        EXPECT_GT(c.b, c.r) << "at " << x << ": " << c.r << " " << c.g << " " << c.b;
    }

    // The options panel: the lights tick is lit while the lights are on, and dark once a click
    // on its line has switched them off.
    menu_code = MENU_OPTIONS;
    run_menu_until([] { return menu_code == MENU_IDLE && options_alpha >= 1.0f; });
    ASSERT_EQ(edited_options.lights, 1);
    const std::string ticked = shot();
    mouse_state.clicked = 1;
    mouse_state.click_x = (0.6f + 0.02693f) / 1.15f;
    mouse_state.click_y = (0.744f - 0.03491f) / 1.15f;
    for (int i = 0; i < 5; ++i) step_main_menu_frame();
    EXPECT_EQ(edited_options.lights, 0);
    const std::string unticked = shot();
    int on = 0, off = 0;  // over the lights' tick box
    for (f32 x = 0.195f; x < 0.29f; x += 0.01f)
        for (f32 z = 0.718f; z < 0.775f; z += 0.01f) {
            on += brightness(menu_pixel(ticked.c_str(), x, z));
            off += brightness(menu_pixel(unticked.c_str(), x, z));
        }
    EXPECT_GT(on, off + off / 4) << on << " " << off;

    // The pilot panel: the typed pilot, once created, is marked in the list's first row.
    menu_code = MENU_CLOSE_OPTIONS;
    run_menu_until([] { return menu_code == MENU_IDLE; });
    std::strcpy(pilot_name_field.text, "Ace");
    pilot_name_field.caret = 3;
    create_pilot();
    ASSERT_EQ(pilot_list.count, 1);
    menu_code = MENU_PILOTS;
    run_menu_until([] { return menu_code == MENU_IDLE && pilot_panel_fade >= 1.0f; });
    const std::string pilots = shot();
    const Rgb row = menu_pixel(pilots.c_str(), 0.75f, 0.61f), empty = menu_pixel(pilots.c_str(), 0.75f, 0.31f);
    EXPECT_GT(row.g, row.r + 40) << row.r << " " << row.g << " " << row.b;
    EXPECT_GT(brightness(row), brightness(empty) + 150);
    unload_main_menu_screen();
    screen_frame_delta = saved_delta;
}

// A box given in the cockpit's click units, as fractions of the picture (left, top, right,
// bottom), with a margin taken off each side.
struct PictureBox {
    f32 x0, y0, x1, y1;
};
PictureBox cockpit_box(f32 cx0, f32 cx1, f32 cy0, f32 cy1, f32 margin = 0.1f) {
    auto fx = [](f32 cx) { return ((cx / 1.69342f + 0.02693f) / 1.15f + 1.33333f) / 2.66667f; };
    auto fy = [](f32 cy) { return (1.0f - (cy / 1.69342f - 0.03491f) / 1.15f) / 2.0f; };
    const f32 dx = (fx(cx1) - fx(cx0)) * margin, dy = (fy(cy0) - fy(cy1)) * margin;
    return {fx(cx0) + dx, fy(cy1) + dy, fx(cx1) - dx, fy(cy0) - dy};
}
int count_in(const ScreenPicture& picture, const PictureBox& box, const std::function<bool(Rgb)>& test) {
    return picture.count(box.x0, box.y0, box.x1, box.y1, test);
}
int pixels_in(const ScreenPicture& picture, const PictureBox& box) {
    return count_in(picture, box, [](Rgb) { return true; });
}
// START's green and BACK's red, not the panels' teal; the lit labels' near-white.
bool greenish(Rgb p) { return p.g > p.r + 40 && p.g > p.b + 25; }
bool reddish(Rgb p) { return p.r > p.g + 40 && p.r > p.b + 30; }
bool whitish(Rgb p) { return std::min({p.r, p.g, p.b}) > 150 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 50; }

// The cockpit's top panel stands folded, its header a tab at the top edge, until the pointer
// comes to the top; then it unfolds and START and BACK show on their press areas.
TEST_F(DemoScreens, TheCockpitsTopPanelUnfoldsWithStartAndBack) {
    std::snprintf(pilot_file_path, sizeof pilot_file_path, ".\\pilotos\\Demo.pil");
    ASSERT_TRUE(load_cockpit_screen()) << screen_load_failure();
    screen_frame_delta = fixed_delta;
    cockpit_text_timer = 0;
    cockpit_page = PAGE_CONTROLS;
    mouse_state = MouseState{};
    mouse_state.y = -0.5f;
    for (int i = 0; i < 40; ++i) step_cockpit_frame();
    const ScreenPicture folded(save_screen_picture());
    mouse_state.x = 0.05f;
    mouse_state.y = 0.95f;
    for (int i = 0; i < 40; ++i) step_cockpit_frame();
    const ScreenPicture open(save_screen_picture());
    screen_frame_delta = compute_frame_delta;
    unload_cockpit_screen();

    const PictureBox start = cockpit_box(-0.68891f, 0.01199f, 1.43101f, 1.69395f);
    const PictureBox back = cockpit_box(0.02525f, 0.73453f, 1.43101f, 1.69395f);
    const PictureBox header{0.4f, 0.005f, 0.62f, 0.04f};
    ASSERT_GT(pixels_in(open, start), 50);
    EXPECT_LT(count_in(folded, start, greenish), pixels_in(folded, start) / 20);
    EXPECT_GT(count_in(folded, header, whitish), 5);  // the tab's words
    EXPECT_GT(count_in(open, start, greenish), pixels_in(open, start) / 3);
    EXPECT_GT(count_in(open, back, reddish), pixels_in(open, back) / 3);
    EXPECT_GT(count_in(open, start, whitish), 5);  // "START"
    EXPECT_GT(count_in(open, back, whitish), 5);   // "BACK"
}

// The scores screen shows its picture with the title over the table, the credits screen its
// words.
TEST_F(DemoScreens, TheScoresTitleAndTheCreditsTextShow) {
    auto gold = [](Rgb p) { return p.r > 200 && p.g > 150 && p.b < 140; };
    ASSERT_TRUE(load_scores_screen()) << screen_load_failure();
    for (int i = 0; i < 3; ++i) step_scores_frame();
    const ScreenPicture scores(save_screen_picture());
    unload_scores_screen();
    EXPECT_GT(scores.count(0.3f, 0.01f, 0.7f, 0.09f, gold), 100) << "the title";
    EXPECT_GT(scores.count(0.02f, 0.93f, 0.98f, 0.99f, gold), 20) << "the buttons' frames";
    EXPECT_EQ(scores.count(0.1f, 0.2f, 0.9f, 0.8f, [](Rgb p) { return p.r + p.g + p.b == 0; }), 0) << "no black ground";

    ASSERT_TRUE(load_credits_screen()) << screen_load_failure();
    for (int i = 0; i < 3; ++i) step_credits_frame();
    const ScreenPicture credits(save_screen_picture());
    unload_credits_screen();
    EXPECT_GT(credits.count(0.3f, 0.08f, 0.7f, 0.17f, gold), 100) << "the title";
    EXPECT_GT(credits.count(0.15f, 0.25f, 0.85f, 0.75f, [](Rgb p) { return p.r > 150 && p.g > 150 && p.b > 150; }), 300)
        << "the lines of text";
}

// The main menu at the size a player first meets it.
class DemoMainMenu : public DemoScreens {
protected:
    void SetUp() override {
        width = 800;
        height = 600;
        DemoScreens::SetUp();
    }
};

f32 still_delta() { return 0.0f; }

// Open or folded, a button draws only inside its face: with the options panel open (buttons 2
// and 6 out, the others folded) and the frame held still, hiding a button's swinging parts (the
// face, its lamp and the lamp's glow) changes no pixel outside the face's place on the screen,
// and none at all for a folded button.
TEST_F(DemoMainMenu, AButtonDrawsNothingOutsideItsFace) {
    f32 (*const saved_delta)() = screen_frame_delta;
    screen_frame_delta = fixed_delta;
    ASSERT_TRUE(load_main_menu_screen()) << screen_load_failure();
    mouse_state.x = -1.25f;
    mouse_state.y = -0.95f;
    mouse_state.clicked = 0;
    menu_code = MENU_OPEN_BAR;
    run_menu_until([] { return menu_code == MENU_IDLE; });
    menu_code = MENU_OPTIONS;
    run_menu_until([] { return menu_code == MENU_IDLE && options_alpha >= 1.0f; });
    for (int i = 0; i < 40; ++i) step_main_menu_frame();
    screen_frame_delta = still_delta;
    step_main_menu_frame();
    const ScreenPicture all(shot());
    const i32 w = all.width(), h = all.height();
    ASSERT_GT(w * h, 0);
    auto pixel = [](const ScreenPicture& p, i32 x, i32 y) {
        return p.at((static_cast<f32>(x) + 0.5f) / static_cast<f32>(p.width()),
                    (static_cast<f32>(y) + 0.5f) / static_cast<f32>(p.height()));
    };

    const f32 half_w = 6.0f * std::tan(0.1884f) * 1.3333f, half_h = 6.0f * std::tan(0.1884f);
    for (u32 b = 0; b < MENU_BUTTON_COUNT; ++b) {
        SCOPED_TRACE("button " + std::to_string(b + 1));
        SceneObject* button = menu_buttons[b];
        const bool open = menu_button_states[b].open != 0;
        ASSERT_EQ(open, b == 1 || b == 5);
        for (u32 p = 1; p <= 3; ++p) button->parts[p].visible = 0;
        step_main_menu_frame();
        const ScreenPicture without(shot());
        for (u32 p = 1; p <= 3; ++p) button->parts[p].visible = 1;
        // The face in pixels, from the button's hinge (its mirror image on the right).
        const f32 s = button->transform.scale[0], x = button->transform.position[0], z = button->transform.position[2];
        const f32 side = menu_button_states[b].mirrored ? -1.0f : 1.0f;
        const f32 x0 = std::min(x - 0.20f * s * side, x + 0.48f * s * side), x1 = std::max(x - 0.20f * s * side, x + 0.48f * s * side);
        auto column = [&](f32 wx) { return (0.5f + 0.5f * wx / half_w) * static_cast<f32>(w); };
        auto row = [&](f32 wz) { return (0.5f - 0.5f * wz / half_h) * static_cast<f32>(h); };
        const f32 left = column(x0) - 0.5f, right = column(x1) + 0.5f;
        const f32 top = row(z + 0.135f * s) - 0.5f, bottom = row(z - 0.095f * s) + 0.5f;
        int inside = 0, outside = 0;
        ASSERT_EQ(without.width() * without.height(), w * h);
        for (i32 py = 0; py < h; ++py)
            for (i32 px = 0; px < w; ++px) {
                const Rgb a = pixel(all, px, py), c = pixel(without, px, py);
                if (a.r == c.r && a.g == c.g && a.b == c.b) continue;
                const f32 cx = static_cast<f32>(px) + 0.5f, cy = static_cast<f32>(py) + 0.5f;
                const bool in_face = open && cx > left && cx < right && cy > top && cy < bottom;
                if (in_face) {
                    ++inside;
                } else if (++outside <= 5) {
                    ADD_FAILURE() << "pixel " << px << ", " << py << " outside the face (" << left << ".." << right
                                  << ", " << top << ".." << bottom << ")";
                }
            }
        EXPECT_EQ(outside, 0);
        if (open) EXPECT_GT(inside, 2000);
    }
    unload_main_menu_screen();
    screen_frame_delta = saved_delta;
}

// The game's clock for the level tests: the longest step a frame takes, so that the level runs
// on dt as fast as the machine draws it.
f32 longest_step() { return 0.09f; }

bool is_named(const SceneObject& o, const char* name) { return std::strcmp(o.name.text, name) == 0; }

SceneObject* find_active(const SceneObject* pool, u32 size, const char* name) {
    for (u32 i = 0; i < size; ++i)
        if (pool[i].state == OBJECT_ACTIVE && is_named(pool[i], name)) return const_cast<SceneObject*>(&pool[i]);
    return nullptr;
}

// The level plays as a level does, from the take-off to its end, with the scripted pilot
// steering under the enemies and firing: its scenery, ground targets and fighters keep coming
// after the first half minute, they fire at the ship, what the pilot shoots down gives points,
// the last waves leave before the boss comes with its bar, and after the boss the level ends
// within about three minutes.
TEST_F(DemoScreens, TheLevelPlaysThroughToItsEnd) {
    ASSERT_TRUE(load_game_screen()) << screen_load_failure();
    ASSERT_NE(fc_module.module, nullptr);
    expect_textured_materials("game");
    ASSERT_TRUE(level.takeoff_flag);
    const demo::ScriptedControls controls;
    demo::ScriptedPilot pilot;
    screen_frame_delta = longest_step;

    u32 instances_at_30 = 0, aimed_shots = 0;
    std::set<u32> enemy_shots;
    bool enemies_after_60 = false, targets_after_60 = false, boss_seen = false, boss_came_alone = true;
    bool boss_came_ahead = false;
    u32 music_at_boss = 0;
    f32 boss_bar_top = 0.0f, lowest_boss_percent = 100.0f, height_after_takeoff = 0.0f;
    f32 light_at_20[3] = {}, light_at_110[3] = {};
    u32 music_at_110 = 0;
    int frame = 0;
    for (; frame < 4000 && !leave_game_loop; ++frame) {
        pilot.step(0.09f);
        step_game_frame();
        const f32 clock = level.clock;
        if (!instances_at_30 && clock >= 30.0f) instances_at_30 = level.next_instance;
        if (clock >= 60.0f && clock < 120.0f) {
            enemies_after_60 |= active(enemy_pool, 200) > 0;
            targets_after_60 |= active(ground_target_pool, 100) > 0;
        }
        if (game_time > 21.0f && game_time < 21.1f) height_after_takeoff = main_ship->transform.position[1];
        if (frame == 230) {
            std::memcpy(light_at_20, &light_table[0].r, sizeof light_at_20);
            // The sun shines down onto the tops the camera looks at, not up from below the sea.
            EXPECT_TRUE(light_table[0].enabled);
            EXPECT_LT(light_table[0].y, -0.5f);
        }
        if (frame == 1230) {
            std::memcpy(light_at_110, &light_table[0].r, sizeof light_at_110);
            music_at_110 = level.music_state;
            take_screenshot();  // "Screen0000.bmp": the level under way
        }
        // Each new enemy shot flies toward the ship it was fired at.
        for (const SceneObject& shot : enemy_shot_pool) {
            if (shot.state != OBJECT_ACTIVE || !enemy_shots.insert(shot.serial).second) continue;
            const f32 dx = main_ship->transform.position[0] - shot.transform.position[0];
            const f32 dz = main_ship->transform.position[2] - shot.transform.position[2];
            const f32 vx = shot.params[0].f, vz = shot.params[1].f;
            aimed_shots += vx * dx + vz * dz > 0.9f * std::hypot(vx, vz) * std::hypot(dx, dz);
        }
        if (SceneObject* boss = find_active(enemy_pool, 200, "fc_chefe")) {
            if (!boss_seen) {
                // The suspend point before it let every fighter and ground target leave first; it
                // comes from ahead of the ship, to its own track.
                boss_came_alone = active(enemy_pool, 200) == 1 && active(ground_target_pool, 100) == 0;
                boss_came_ahead = boss->transform.position[2] > main_ship->transform.position[2] + 0.3f;
                music_at_boss = level.music_state;
                take_screenshot();  // "Screen0001.bmp": the boss comes
            }
            boss_seen = true;
            boss_bar_top = std::max(boss_bar_top, boss_bar_visibility);
            if (boss_bar_visibility > 0.0f) lowest_boss_percent = std::min(lowest_boss_percent, boss_percent);
        }
    }
    const f32 seconds = static_cast<f32>(frame) * 0.09f;

    // The take-off lifted the ship out of its bay to the flying height.
    EXPECT_FLOAT_EQ(height_after_takeoff, 3.5f);
    EXPECT_GT(level.next_instance, instances_at_30 + 50) << "instances after the first 30 s";
    EXPECT_TRUE(enemies_after_60);
    EXPECT_TRUE(targets_after_60);
    EXPECT_GT(enemy_shots.size(), 30u);
    EXPECT_GT(aimed_shots, enemy_shots.size() * 3 / 4);
    EXPECT_GT(player_scores[0], 2000.0f) << "points for what the pilot shot down";
    EXPECT_TRUE(boss_seen);
    EXPECT_TRUE(boss_came_alone);
    EXPECT_TRUE(boss_came_ahead);
    EXPECT_EQ(music_at_boss, 3u);
    EXPECT_FLOAT_EQ(boss_bar_top, 1.0f);
    EXPECT_LT(lowest_boss_percent, 100.0f) << "the pilot's shots wear the boss down";
    // The light turned from the morning's to the evening's, and the boss brought its music.
    EXPECT_GT(light_at_20[2] - light_at_20[0], light_at_110[2] - light_at_110[0] + 0.1f);
    EXPECT_EQ(music_at_110, 1u);
    EXPECT_EQ(level.music_state, 3u);
    EXPECT_EQ(level.suspend_cursor, 2u);
    // The level's end closes the game with the ship intact, within about three minutes.
    EXPECT_TRUE(leave_game_loop);
    EXPECT_TRUE(ships_dying);
    EXPECT_GT(hull_strength, 0.0f);
    EXPECT_LT(seconds, 200.0f);
    EXPECT_GT(seconds, 140.0f);
    unload_game_screen();
    EXPECT_EQ(object_registry.records.count, 0u);
}

// A ground target above the ship fires at it, the hit costs the ship the shot's damage and
// knocks it back, and the frontal gun then destroys the target for the points of its two parts.
TEST_F(DemoScreens, AGroundTargetFiresAtTheShipAndIsShotDownForItsPoints) {
    ASSERT_TRUE(load_game_screen()) << screen_load_failure();
    const demo::ScriptedControls controls;
    demo::ScriptedPilot pilot;
    pilot.steer = pilot.fire = false;
    screen_frame_delta = longest_step;
    game_time = 21.0f;  // past the take-off; the ground still stands still at the level's start
    step_game_frame();

    BehaviourBinding target{};
    ASSERT_TRUE(try_bind_behaviour("fc_torre", "fc_alvo", &target));
    const f32* ship = main_ship->transform.position;
    const f32 ship_x = ship[0], ship_z = ship[2];
    // On the ground where the ship sees it 0.35 ahead.
    SceneObject* turret = create_instance(&target, GROUND_TARGET_POOL, (ship_x - view_centre_x) * 2.4f + view_centre_x,
                                          0.0f, (ship_z + 0.35f) * 2.4f, nullptr);
    ASSERT_NE(turret, nullptr);
    const u32 turret_serial = turret->serial;

    f32 lowest_energy = ship_energy;
    bool fired = false;
    for (int i = 0; i < 120; ++i) {
        pilot.step(0.09f);
        step_game_frame();
        fired |= active(enemy_shot_pool, 200) > 0;
        lowest_energy = std::min(lowest_energy, ship_energy);
    }
    EXPECT_TRUE(fired);
    EXPECT_LE(lowest_energy, max_energy - 30.0f + 70.0f * 0.09f + 0.01f) << "the shot's 30, less a frame's refill";
    EXPECT_FLOAT_EQ(hull_strength, max_hull);
    EXPECT_LT(ship[2], ship_z) << "the hit knocked the ship back";
    ASSERT_EQ(turret->state, OBJECT_ACTIVE);
    ASSERT_EQ(turret->serial, turret_serial);

    // Back under the target, and fire at a player's frame rate: at the longest step a bolt flies
    // further in a frame than its own length and the target's together, and can pass the target
    // between two frames.
    main_ship->transform.position[0] = ship_x;
    main_ship->transform.position[2] = ship_z;
    pilot.fire = true;
    screen_frame_delta = [] { return 1.0f / 30.0f; };
    const f32 score = player_scores[0];
    int frames = 0;
    while (frames < 160 && turret->serial == turret_serial && turret->state != OBJECT_FREE) {
        pilot.step(1.0f / 30.0f);
        step_game_frame();
        ++frames;
    }
    EXPECT_LT(frames, 160) << "the target still stands";
    step_game_frame();  // the points of a frame reach the score in the next one
    EXPECT_FLOAT_EQ(player_scores[0] - score, 300.0f);
    EXPECT_NE(find_active(effect_pool, 100, "fc_explosao"), nullptr);
    unload_game_screen();
}

}  // namespace


namespace {

// The level at a size where the HUD's digits are a few pixels tall, with the guns fired by their
// default keys.
class DemoLevel : public DemoScreens {
protected:
    DemoLevel() { width = 640, height = 480; }

    // Runs game frames (with the level's timeline at the frames' own pace) for `seconds` of game time.
    static void play(f32 seconds) {
        const f32 until = game_clock + seconds;
        for (int i = 0; i < 2000 && game_clock < until; ++i) step_game_frame();
    }
    // The fraction of the picture where a pooled object's position is drawn.
    static void on_screen(const SceneObject& o, f32* fx, f32* fy) {
        D3DXMATRIX view, view_projection;
        std::memcpy(&view, level.main_view, sizeof view);
        D3DXMatrixMultiply(&view_projection, &view, &projection_matrix);
        D3DXVECTOR3 p(o.transform.position[0], o.transform.position[1], o.transform.position[2] + level.scroll), s;
        D3DXVec3TransformCoord(&s, &p, &view_projection);
        *fx = (s.x + 1.0f) * 0.5f, *fy = (1.0f - s.y) * 0.5f;
    }
    static const SceneObject* live_shot(u32 pool, const char* name) {
        for (u32 i = 0; i < instance_pools[pool].size; ++i) {
            const SceneObject& o = instance_pools[pool].slots[i];
            if (o.state == OBJECT_ACTIVE && o.name.equals(name)) return &o;
        }
        return nullptr;
    }
    // Takes a screenshot and names its file: the newest picture in the folder.
    static std::string next_picture() {
        take_screenshot();
        std::string newest;
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().extension() == ".bmp" && e.path().filename().string() > newest) newest = e.path().filename().string();
        return newest;
    }
};

// Each of the four guns fires on its default key on a fresh pilot's ship, and its shot is drawn
// where it flies: the laser bolt, the ion charge, the missiles and the extreme beam.
TEST_F(DemoLevel, EachGunsShotIsDrawnAfterItsKey) {
    ASSERT_TRUE(load_game_screen()) << screen_load_failure();
    game_time = 21.0f;  // past the take-off and the fade-in
    play(0.5f);
    next_picture();  // nothing fired yet
    const struct {
        const char* gun;
        BYTE key;
        f32 hold, after;  // seconds held, then seconds after the release
        u32 pool;
        const char* shot;
    } guns[] = {
        {"frontal", DIK_LCONTROL, 0.15f, 0.0f, PLAYER_SHOT_POOL, "geral_tiro1"},
        {"advanced", DIK_LSHIFT, 0.5f, 0.3f, PLAYER_SHOT_POOL, "geral_tiro2"},
        {"special", DIK_Z, 0.1f, 0.45f, PLAYER_SHOT_POOL, "geral_tiro3"},
        {"extreme", DIK_X, 0.1f, 1.3f, EXTREME_SHOT_POOL, "geral_tiro4"},
    };
    for (const auto& gun : guns) {
        input_testing::dik_down(gun.key);
        play(gun.hold);
        input_testing::dik_up(gun.key);
        play(gun.after);
        const SceneObject* shot = live_shot(gun.pool, gun.shot);
        ASSERT_NE(shot, nullptr) << gun.gun;
        const std::string picture = next_picture();
        f32 fx, fy;
        on_screen(*shot, &fx, &fy);
        // The shots stand out of the blue sea: the green laser, the white charge, the missile's
        // grey body in its smoke, the beam's white core (looked for up the screen from the ship).
        const f32 reach = gun.pool == EXTREME_SHOT_POOL ? 0.2f : 0.006f;
        u32 standing_out = 0;
        for (f32 dx = -0.006f; dx <= 0.006f; dx += 0.003f)
            for (f32 dy = -reach; dy <= 0.006f; dy += 0.003f) {
                const Rgb c = picture_pixel(picture.c_str(), fx + dx, fy + dy);
                standing_out += std::min({c.r, c.g, c.b}) + c.g > 400 || (c.r > 120 && c.r + c.g > 1.6f * c.b);
            }
        EXPECT_GT(standing_out, 0u) << gun.gun << " at " << fx << ", " << fy;
    }
    unload_game_screen();
}

// The HUD shows the score in digits from its own art, and the pilot's photo stands upright.
TEST_F(DemoLevel, TheHudShowsItsDigitsAndThePhotoStandsUpright) {
    // A photo in two halves: red on top, blue below.
    content::Image photo{32, 32, std::vector<u32>(32 * 32, 0xFF2020F0u)};
    for (u32 i = 0; i < 32 * 16; ++i) photo.pixels[i] = 0xFFF02020u;
    std::filesystem::remove("fases/geral/texturas/nobody.tga");
    ASSERT_TRUE(save_bytes("fases/geral/texturas/nobody.tga", content::write_tga(photo)));
    ASSERT_TRUE(load_game_screen()) << screen_load_failure();
    game_time = 21.0f;  // past the take-off and the fade-in
    ParticleSystem* hud = hud_panel->parts[0].particle_system;
    ASSERT_NE(hud, nullptr);
    // Away from the panel, so that it shows at full strength (it fades while a ship is over it).
    main_ship->transform.position[0] = -0.2f;
    play(0.6f);
    u32 lit[2] = {};
    const u32 scores[2] = {1111111, 8888888};
    for (u32 k = 0; k < 2; ++k) {
        std::memcpy(hud->params + 12, &scores[k], sizeof scores[k]);
        play(0.2f);
        const std::string picture = next_picture();
        // The seven digits' box: the HUD panel at (0.15381, -0.15581), its quads at depth 1, digits
        // from x -0.0763 to -0.0368 and y -0.0261 to -0.0168 of it, seen through the overlay camera.
        const f32 half_h = std::tan(0.1884f), half_w = half_h * 1.33333f;
        for (f32 x = 0.0775f; x < 0.1170f; x += 0.0002f)
            for (f32 y = -0.1819f; y < -0.1726f; y += 0.0002f) {
                const Rgb c = picture_pixel(picture.c_str(), 0.5f + 0.5f * x / half_w, 0.5f - 0.5f * y / half_h);
                lit[k] += c.r + c.g + c.b > 450 && c.b < c.r;  // the digits' warm white on their dark box
            }
        if (k == 0) {
            // The photo at (0.46546, 0.34005) and depth 2, 0.036 across: red in its upper half, blue
            // below.
            const f32 px = 0.5f + 0.25f * 0.46546f / half_w, py = 0.5f - 0.25f * 0.34005f / half_h;
            const f32 quarter = 0.25f * 0.25f * 0.036f / half_h;
            const Rgb top = picture_pixel(picture.c_str(), px, py - quarter);
            const Rgb bottom = picture_pixel(picture.c_str(), px, py + quarter);
            EXPECT_GT(top.r, top.b + 40) << top.r << " " << top.g << " " << top.b;
            EXPECT_GT(bottom.b, bottom.r + 40) << bottom.r << " " << bottom.g << " " << bottom.b;
        }
    }
    EXPECT_GT(lit[0], 3u);
    EXPECT_GT(lit[1], lit[0] + 10) << lit[0] << " " << lit[1];
    unload_game_screen();
}

}  // namespace
