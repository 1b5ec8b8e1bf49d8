#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compat/win32/win32_testing.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "platform/registry_key.h"
#include "platform/renderer_services.h"
#include "platform/screen_services.h"

// The screen loop run on fake screens and a fake renderer, which write down every call they get:
// the order of loads, runs, unloads and device resets is the loop's whole contract.
namespace {

std::vector<std::string> calls;

void note(std::string call) { calls.push_back(std::move(call)); }

// What a fake screen does in each step; `next_*` is stored by that step when it is not `keep`.
constexpr u32 keep = 99;
struct FakeScreen {
    bool loads = true;
    u32 next_after_load = keep;
    u32 next_after_run = SCREEN_QUIT;
    u32 next_after_later_runs = keep;  // keep: as after the first run
    u32 next_after_unload = keep;
    int runs = 0;
};
FakeScreen screens[8];

void store(u32 next) {
    if (next != keep) set_current_screen(static_cast<ScreenId>(next));
}

template <u32 id>
bool load_screen() {
    note("load " + std::to_string(id));
    store(screens[id].next_after_load);
    return screens[id].loads;
}
template <u32 id>
void run_screen() {
    note("run " + std::to_string(id));
    FakeScreen& screen = screens[id];
    const bool later = screen.runs++ > 0 && screen.next_after_later_runs != keep;
    store(later ? screen.next_after_later_runs : screen.next_after_run);
}
template <u32 id>
void unload_screen() {
    note("unload " + std::to_string(id));
    store(screens[id].next_after_unload);
}

template <u32 id>
constexpr ScreenFunctions kFunctions = {load_screen<id>, run_screen<id>, unload_screen<id>};

// Screen 6 is missing from the table, as a screen that the game has not built.
const ScreenFunctions* find_fake_screen(ScreenId id) {
    switch (id) {
    case SCREEN_END: return &kFunctions<1>;
    case SCREEN_START: return &kFunctions<2>;
    case SCREEN_MAIN_MENU: return &kFunctions<3>;
    case SCREEN_COCKPIT: return &kFunctions<4>;
    case SCREEN_GAME: return &kFunctions<5>;
    case SCREEN_CREDITS: return &kFunctions<7>;
    default: return nullptr;
    }
}

bool fake_create_device(WindowInfo*, u32 width, u32 height, bool) {
    note("create " + std::to_string(width) + "x" + std::to_string(height));
    return true;
}
bool fake_shutdown_device() {
    note("shutdown");
    return true;
}
// The window's client size at the reset shows that the display mode was set before it.
void fake_reset_device() {
    note("reset " + std::to_string(window_size.width) + "x" + std::to_string(window_size.height));
}
void fake_set_quality_level(u32 level) { note("quality " + std::to_string(level)); }

constexpr RendererServices kRenderer = {fake_create_device, fake_shutdown_device, fake_reset_device,
                                        fake_set_quality_level};
constexpr ScreenServices kScreens = {find_fake_screen};

class ScreenLoop : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = std::filesystem::path(::testing::TempDir()) / ("screen_loop_" + name);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "runtime");
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        // The single-instance lock of WinMain lives here: tests that run at once each have their own.
        setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
        // Windowed 800 x 600 at quality 2, so that each reset shows the settings it was given.
        RegistryKey key;
        write_default_settings(&key);
        key.set_string(SETTING_RESOLUTION, "800x600");
        key.set_byte(SETTING_FULL_SCREEN, 0);
        key.set_dword(SETTING_QUALITY, 2);
        key.close();

        for (FakeScreen& screen : screens) screen = {};
        calls.clear();
        set_renderer_services(&kRenderer);
        set_screen_services(&kScreens);
        win32_testing::clear_quit_request();
    }
    void TearDown() override {
        set_screen_services(nullptr);
        set_renderer_services(nullptr);
        win32_testing::clear_quit_request();
        std::filesystem::remove_all(folder_);
    }
    // The loop as WinMain enters it: the window open, the first screen stored.
    int run_loop_from(ScreenId first) {
        EXPECT_TRUE(create_main_window(nullptr, 640, 480, 32, false));
        calls.clear();
        set_current_screen(first);
        return run_screen_loop();
    }
    std::filesystem::path folder_;
};

struct LoopCase {
    const char* name;
    ScreenId first;
    std::vector<std::pair<u32, FakeScreen>> screens;
    int result;
    std::vector<std::string> calls;
};

TEST_F(ScreenLoop, RunsEachScreenInItsOrderAndResetsTheDeviceOnlyBetweenScreens) {
    const LoopCase cases[] = {
        {"one screen that quits: no reset after it",
         SCREEN_START,
         {{2, {.next_after_run = SCREEN_QUIT}}},
         0,
         {"load 2", "run 2", "unload 2", "shutdown"}},
        {"two screens: the settings are applied once, between them",
         SCREEN_START,
         {{2, {.next_after_run = SCREEN_MAIN_MENU}}, {3, {.next_after_run = SCREEN_QUIT}}},
         0,
         {"load 2", "run 2", "unload 2", "quality 2", "reset 800x600", "load 3", "run 3", "unload 3", "shutdown"}},
        {"a screen run again is loaded again, with a reset before it",
         SCREEN_START,
         {{2, {.next_after_run = SCREEN_MAIN_MENU, .next_after_later_runs = SCREEN_QUIT}},
          {3, {.next_after_run = SCREEN_START}}},
         0,
         {"load 2", "run 2", "unload 2", "quality 2", "reset 800x600", "load 3", "run 3", "unload 3", "quality 2",
          "reset 800x600", "load 2", "run 2", "unload 2", "shutdown"}},
        {"the next screen is read after the unload, not after the run",
         SCREEN_START,
         {{2, {.next_after_run = SCREEN_MAIN_MENU, .next_after_unload = SCREEN_CREDITS}},
          {7, {.next_after_run = SCREEN_QUIT}}},
         0,
         {"load 2", "run 2", "unload 2", "quality 2", "reset 800x600", "load 7", "run 7", "unload 7", "shutdown"}},
        {"an unload that stores SCREEN_QUIT ends the loop without a reset",
         SCREEN_START,
         {{2, {.next_after_run = SCREEN_MAIN_MENU, .next_after_unload = SCREEN_QUIT}}},
         0,
         {"load 2", "run 2", "unload 2", "shutdown"}},
        {"a failed first load: no run, no unload, the window goes",
         SCREEN_START,
         {{2, {.loads = false}}},
         -1,
         {"load 2", "shutdown"}},
        {"a failed later load: the screen before it was unloaded, this one is not",
         SCREEN_START,
         {{2, {.next_after_run = SCREEN_GAME}}, {5, {.loads = false, .next_after_load = SCREEN_MAIN_MENU}}},
         -1,
         {"load 2", "run 2", "unload 2", "quality 2", "reset 800x600", "load 5", "shutdown"}},
        {"an id with no screen fails like a failed load",
         SCREEN_START,
         {{2, {.next_after_run = SCREEN_SCORES}}},
         -1,
         {"load 2", "run 2", "unload 2", "quality 2", "reset 800x600", "shutdown"}},
        {"a loop entered with SCREEN_QUIT runs nothing", SCREEN_QUIT, {}, 0, {"shutdown"}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (FakeScreen& screen : screens) screen = {};
        for (const auto& [id, screen] : c.screens) screens[id] = screen;
        EXPECT_EQ(run_loop_from(c.first), c.result);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(main_window.hwnd, nullptr) << "the loop ends with the window destroyed";
    }
}

// SIGINT or SIGTERM during a screen: that screen ends as it would, and the loop leaves with
// SCREEN_QUIT instead of the screen it stored, without a reset.
TEST_F(ScreenLoop, AQuitRequestEndsTheLoopAfterTheCurrentScreen) {
    struct Asked {
        static void run() {
            note("run 2");
            win32_testing::request_quit();
            set_current_screen(SCREEN_MAIN_MENU);
        }
    };
    static constexpr ScreenFunctions start = {load_screen<2>, Asked::run, unload_screen<2>};
    static constexpr ScreenServices table = {[](ScreenId id) { return id == SCREEN_START ? &start : nullptr; }};
    set_screen_services(&table);
    EXPECT_EQ(run_loop_from(SCREEN_START), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"load 2", "run 2", "unload 2", "shutdown"}));
    EXPECT_EQ(get_current_screen(), SCREEN_QUIT);
}

// The whole entry: the quality reaches the renderer before the window and its device exist, the
// window takes the stored size, and the first screen is the start screen.
TEST_F(ScreenLoop, WinMainHandsTheQualityOnBeforeTheWindowAndStartsWithTheStartScreen) {
    screens[2] = {.next_after_run = SCREEN_CREDITS};
    screens[7] = {.next_after_run = SCREEN_QUIT};
    set_current_screen(SCREEN_START);
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"quality 2", "create 800x600", "load 2", "run 2", "unload 2",
                                               "quality 2", "reset 800x600", "load 7", "run 7", "unload 7",
                                               "shutdown"}));
}

// Without tables handed over, the window opens with no device and the first load fails.
TEST_F(ScreenLoop, WithoutScreensTheFirstLoadFails) {
    set_screen_services(nullptr);
    set_renderer_services(nullptr);
    EXPECT_EQ(run_loop_from(SCREEN_START), -1);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
