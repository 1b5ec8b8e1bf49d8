#include <gtest/gtest.h>

#include "compat/win32/windows.h"

// Display modes: the desktop's own mode is never switched (a full-screen window shows its picture
// scaled), so every size can be "set" at 32 bits, and the screen's size then reads as that mode's
// until the desktop's is restored, as after a real switch.
namespace {

DEVMODEA mode(DWORD width, DWORD height, DWORD bits, DWORD fields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL) {
    DEVMODEA m{};
    m.dmSize = sizeof m;
    m.dmFields = fields;
    m.dmPelsWidth = width;
    m.dmPelsHeight = height;
    m.dmBitsPerPel = bits;
    return m;
}

TEST(DisplayModes, EverySizeAt32BitsCanBeShownAndReadsAsTheScreensSize) {
    HDC dc = GetDC(nullptr);
    const int desktop_width = GetDeviceCaps(dc, HORZRES), desktop_height = GetDeviceCaps(dc, VERTRES);
    struct Case {
        DEVMODEA mode;
        bool accepted;
    } cases[] = {
        {mode(320, 240, 32), true},   {mode(1920, 1440, 32), true},  {mode(desktop_width, desktop_height, 32), true},
        {mode(640, 480, 8), false},   {mode(0, 480, 32), false},     {mode(640, 480, 32, DM_PELSWIDTH), false},
    };
    for (Case& c : cases) {
        EXPECT_EQ(ChangeDisplaySettingsA(&c.mode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL, c.accepted) << c.mode.dmPelsWidth;
        // A test changes nothing.
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), desktop_width);
        EXPECT_EQ(ChangeDisplaySettingsA(&c.mode, 0) == DISP_CHANGE_SUCCESSFUL, c.accepted) << c.mode.dmPelsWidth;
        if (c.accepted) {
            EXPECT_EQ(GetDeviceCaps(dc, HORZRES), int(c.mode.dmPelsWidth));
            EXPECT_EQ(GetDeviceCaps(dc, VERTRES), int(c.mode.dmPelsHeight));
            EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
        }
        EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), desktop_width);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), desktop_height);
    }
    ReleaseDC(nullptr, dc);
}

}  // namespace
