// Every screen of the game loads from the demo data set on a real device and unloads again: the
// start and end screens, the main menu, the cockpit, the scores, the credits and the game screen
// with the level, Geral and fc.dll.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "compat/dsound/dsound_testing.h"
#include "compat/win32/windows.h"
#include "demo/demo_data.h"
#include "game/pilot_profile.h"
#include "game/screen_common.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "render/device.h"
#include "tests/game/program_objects.h"

namespace {

LRESULT window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST(DemoScreens, EveryScreenLoadsFromTheDemoSet) {
    const std::filesystem::path folder = std::filesystem::path(KORVAN_TEST_OUTPUT) / "demo_screens_test";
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
    window.hwnd = CreateWindowExA(0, "DemoScreensTest", "demo screens test", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 320, 240,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window.hwnd, nullptr);
    main_window.hwnd = window.hwnd;
    ASSERT_TRUE(create_device(&window, 320, 240, true));
    dsound_testing::choose_device(dsound_testing::DeviceChoice::loopback);

    const struct {
        ScreenId id;
        const char* name;
    } screens[] = {
        {SCREEN_START, "start"},   {SCREEN_MAIN_MENU, "main menu"}, {SCREEN_COCKPIT, "cockpit"},
        {SCREEN_SCORES, "scores"}, {SCREEN_CREDITS, "credits"},     {SCREEN_GAME, "game"},
        {SCREEN_END, "end"},
    };
    for (const auto& screen : screens) {
        // The main menu's pilot panel names the pilot before the cockpit opens.
        if (screen.id == SCREEN_COCKPIT) std::snprintf(pilot_file_path, sizeof pilot_file_path, ".\\pilotos\\Demo.pil");
        const ScreenFunctions* functions = find_screen(screen.id);
        ASSERT_NE(functions, nullptr) << screen.name;
        EXPECT_TRUE(functions->load()) << screen.name << ": " << screen_load_failure();
        functions->unload();
        EXPECT_EQ(object_registry.records.count, 0u) << screen.name;
        EXPECT_EQ(texture_registry.entries.count, 0u) << screen.name;
    }

    dsound_testing::choose_device(dsound_testing::DeviceChoice::default_device);
    shutdown_device();
}

}  // namespace
