// Every screen of the game loads from the demo data set on a real device and unloads again: the
// start and end screens, the main menu, the cockpit, the scores, the credits and the game screen
// with the level, Geral and fc.dll.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "compat/dsound/dsound_testing.h"
#include "compat/win32/windows.h"
#include "demo/demo_data.h"
#include "game/cockpit_screen.h"
#include "game/credits_screen.h"
#include "game/game_screen.h"
#include "game/main_menu.h"
#include "game/scores_screen.h"
#include "game/start_end_screens.h"
#include "game/game_state.h"
#include "game/pilot_profile.h"
#include "render/lights.h"
#include "render/screenshots.h"
#include "render/texture_registry.h"
#include "scene/instance_pools.h"
#include "scene/material.h"
#include "scene/level.h"
#include "scene/plugin_module.h"
#include "scene/registries.h"
#include "game/screen_common.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "render/device.h"

namespace {

LRESULT window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class DemoScreens : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path folder = std::filesystem::path(KORVAN_TEST_OUTPUT) / "demo_screens_test" /
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::ostringstream out, errors;
        ASSERT_TRUE(demo::write_demo_data(folder.string(), out, errors)) << errors.str();
        ASSERT_TRUE(std::filesystem::exists(folder / "fases/geral/geral.dll"));
        ASSERT_TRUE(std::filesystem::exists(folder / "fases/Fase1/fc.dll"));
        std::filesystem::current_path(folder);

        static WindowInfo window;
        WNDCLASSA window_class{};
        window_class.lpfnWndProc = window_procedure;
        window_class.lpszClassName = "DemoScreensTest";
        RegisterClassA(&window_class);
        window.hwnd = CreateWindowExA(0, "DemoScreensTest", "demo screens test", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 320,
                                      240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window.hwnd, nullptr);
        main_window.hwnd = window.hwnd;
        ASSERT_TRUE(create_device(&window, 320, 240, true));
        dsound_testing::choose_device(dsound_testing::DeviceChoice::loopback);
    }
    void TearDown() override {
        dsound_testing::choose_device(dsound_testing::DeviceChoice::default_device);
        shutdown_device();
    }
};

// The red, green and blue bytes of a saved picture at a fraction of its width and height from
// the top-left corner.
struct Rgb {
    int r, g, b;
};
Rgb picture_pixel(const char* file, f32 fx, f32 fy) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 54) return {-1, -1, -1};
    u32 offset;
    i32 width, height;
    u16 bits;
    std::memcpy(&offset, &d[10], 4);
    std::memcpy(&width, &d[18], 4);
    std::memcpy(&height, &d[22], 4);
    std::memcpy(&bits, &d[28], 2);
    const i32 rows = height < 0 ? -height : height, bytes = bits / 8, stride = (width * bytes + 3) & ~3;
    const i32 x = static_cast<i32>(fx * static_cast<f32>(width)), y = static_cast<i32>(fy * static_cast<f32>(rows));
    const size_t at = offset + static_cast<size_t>(height > 0 ? rows - 1 - y : y) * stride + static_cast<size_t>(x) * bytes;
    if (bytes < 3 || at + 2 >= d.size()) return {-1, -1, -1};
    return {d[at + 2], d[at + 1], d[at]};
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
            take_screenshot();
            if (screen.id == SCREEN_MAIN_MENU) {
                // The main menu is the second picture. The face of button 1 (green) stands at its
                // place in the column, and the sixth (teal) at the bottom right, over the blue
                // background.
                expect_textured_materials(screen.name);
                const f32 half_w = 6.0f * std::tan(0.1884f) * 1.3333f, half_h = 6.0f * std::tan(0.1884f);
                const Rgb first = picture_pixel("Screen0001.bmp", 0.5f - 0.5f * 1.03814f / half_w,
                                                0.5f - 0.5f * 0.38764f / half_h);
                EXPECT_GT(first.g, first.b) << first.r << " " << first.g << " " << first.b;
                EXPECT_GT(first.g, first.r);
                const Rgb sixth = picture_pixel("Screen0001.bmp", 0.5f + 0.5f * 1.03814f / half_w,
                                                0.5f + 0.5f * 0.93592f / half_h);
                EXPECT_GT(sixth.g, sixth.r) << sixth.r << " " << sixth.g << " " << sixth.b;
                EXPECT_GT(sixth.g + sixth.b, 2 * 90) << sixth.r << " " << sixth.g << " " << sixth.b;
            }
        }
        functions->unload();
        EXPECT_EQ(object_registry.records.count, 0u) << screen.name;
        EXPECT_EQ(texture_registry.entries.count, 0u) << screen.name;
    }
}

// The level runs: its scenery, ground targets and fighters spawn with fc.dll's behaviours, which
// move them, and the game frame draws it all.
TEST_F(DemoScreens, TheLevelPlaysItsFirstSeconds) {
    ASSERT_TRUE(load_game_screen()) << screen_load_failure();
    ASSERT_NE(fc_module.module, nullptr);
    expect_textured_materials("game");
    game_time = 3.0f;  // past the fade-in, so that the picture shows the level
    for (int i = 0; i < 92; ++i) {
        level.advance(0.05f);  // the timeline, faster than the frames; every tick comes round
        step_game_frame();
    }
    take_screenshot();  // the picture of the level under way, "Screen0000.bmp" in the test folder
    // The sun shines down onto the tops the camera looks at, not up from below the sea.
    EXPECT_TRUE(light_table[0].enabled);
    EXPECT_LT(light_table[0].y, -0.5f);
    EXPECT_GE(level.next_instance, 6u);  // ticks 2, 27, 30, 34, 38 and 40
    EXPECT_GT(active(scenery_pool, 50), 0u);
    EXPECT_GT(active(ground_target_pool, 100), 0u);
    ASSERT_GT(active(enemy_pool, 200), 0u);
    // A fighter has come in from its spawn point, on fc_inimigo's path.
    bool moved = false;
    for (const SceneObject& o : enemy_pool)
        if (o.state == OBJECT_ACTIVE) moved |= o.transform.position[2] < 1.6f && o.execute != nullptr;
    EXPECT_TRUE(moved);
    unload_game_screen();
    EXPECT_EQ(object_registry.records.count, 0u);
}

}  // namespace
