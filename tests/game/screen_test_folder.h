// A game folder of its own for a suite of screen tests: a fresh settings folder, the working
// folder set to it, one font file copied in as the screens' font, and the main window open.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "compat/win32/win32_testing.h"
#include "platform/main_window.h"
#include "platform/timer.h"
#include "tests/render/window_renderer.h"

// One folder per process: the test runner starts each test as its own process, in parallel.
inline std::filesystem::path enter_screen_test_folder(const char* suite, const char* font_file) {
    namespace fs = std::filesystem;
    fs::path root = fs::path(KORVAN_TEST_OUTPUT) / suite / std::to_string(win32_testing::process_id());
    fs::remove_all(root);
    fs::create_directories(root / "config");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    std::error_code entered;
    fs::current_path(root, entered);
    EXPECT_FALSE(entered) << entered.message();
    fs::create_directories("Fontes");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fs::path("Fontes") / font_file);
    hand_renderer_to_main_window();
    EXPECT_TRUE(create_main_window(nullptr, 640, 480, 32, false));
    init_frame_timer();
    return root;
}

inline void leave_screen_test_folder(const std::filesystem::path& root) {
    destroy_main_window();
    std::error_code ignored;
    std::filesystem::current_path(KORVAN_TEST_OUTPUT, ignored);
    std::filesystem::remove_all(root);
}
