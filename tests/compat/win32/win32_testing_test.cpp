#include <gtest/gtest.h>

#include "compat/win32/win32_testing.h"
#include "compat/win32/windows.h"

// The controls that tests and benches have over the window layer: a clock that moves only when
// told, and the quit request that the signals make.
namespace {

long long counter() {
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

TEST(Win32Testing, TheScriptedClockMovesOnlyWhenTold) {
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    win32_testing::use_scripted_clock();
    const long long start = counter();
    const DWORD ticks = GetTickCount();
    Sleep(20);
    EXPECT_EQ(counter(), start);
    EXPECT_EQ(GetTickCount(), ticks);
    win32_testing::advance_scripted_clock(0.25);
    win32_testing::advance_scripted_clock(-1.0);  // time never goes back
    EXPECT_EQ(counter() - start, frequency.QuadPart / 4);
    EXPECT_EQ(GetTickCount() - ticks, 250u);
    // Far ahead of the real clock, then back to it: the counter goes on from where it stood.
    win32_testing::advance_scripted_clock(3600.0);
    const long long scripted_end = counter();
    win32_testing::use_real_clock();
    EXPECT_GE(counter(), scripted_end);
    win32_testing::advance_scripted_clock(10.0);  // ignored on the real clock
    EXPECT_LT(counter() - scripted_end, 5 * frequency.QuadPart);
}

TEST(Win32Testing, AQuitRequestReachesTheMessageLoopUntilCleared) {
    win32_testing::request_quit();
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // once only
    win32_testing::clear_quit_request();
    win32_testing::request_quit();
    win32_testing::clear_quit_request();
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
