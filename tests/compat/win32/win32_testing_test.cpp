#include <gtest/gtest.h>

#include <cstdint>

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

// A child's numbers arrive in order and end with it; how it ended is told apart: by its own
// return, by a throw, or by the kill.
TEST(Win32Testing, AChildProcessAnnouncesEndsAndIsKilled) {
    {
        win32_testing::ChildProcess child;
        ASSERT_TRUE(child.start([](win32_testing::ChildProcess& self) {
            for (std::uint32_t n = 1; n <= 3; ++n) self.announce(n * 10);
        }));
        std::uint32_t n = 0;
        for (std::uint32_t want : {10u, 20u, 30u}) {
            ASSERT_TRUE(child.next(&n));
            EXPECT_EQ(n, want);
        }
        EXPECT_FALSE(child.next(&n));  // the copy is gone
        int code = -1;
        while (!child.ended(&code)) {
        }
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(child.kill());  // it had ended by itself
    }
    {
        win32_testing::ChildProcess child;
        ASSERT_TRUE(child.start([](win32_testing::ChildProcess&) { throw 1; }));
        int code = -1;
        while (!child.ended(&code)) {
        }
        EXPECT_EQ(code, 3);
    }
    {
        win32_testing::ChildProcess child;
        ASSERT_TRUE(child.start([](win32_testing::ChildProcess& self) {
            for (std::uint32_t n = 1;; ++n)
                if (!self.announce(n)) return;
        }));
        std::uint32_t n = 0;
        ASSERT_TRUE(child.next(&n));
        EXPECT_EQ(n, 1u);
        int code = 0;
        EXPECT_FALSE(child.ended(&code));  // still announcing, blocked on the full pipe
        EXPECT_TRUE(child.kill());
        ASSERT_TRUE(child.ended(&code));
        EXPECT_EQ(code, -1);
        std::uint32_t last = n;
        while (child.next(&n)) EXPECT_EQ(n, ++last);  // what it said before the kill, in order
    }
}

}  // namespace
