/*
 * Checks the screenshot code through the files it leaves behind: their names, the choice of the
 * next free number, the pixels, and what a failed attempt does to the counter and the log.
 * Screenshots go to the current directory, so each test that takes one moves into an emptied
 * folder of its own and moves back afterwards. The BMP files are decoded here by hand and compared
 * with the frame as captured or with the colours that were drawn.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "compat/d3d9/d3d9_testing.h"
#include "platform/main_window.h"
#include "render/screenshots.h"
#include "tests/render/frame_capture.h"
#include "tests/render/render_fixture.h"
#include "tests/render/window_renderer.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, so callers check the size before they read
// the header.
std::vector<u8> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

u32 le32(const std::vector<u8>& d, size_t at) {
    // The bytes are promoted to int before shifting. The top one is made unsigned first, because
    // 0x80 or more shifted by 24 would not fit an int.
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | u32(d[at + 3]) << 24;
}

TEST(ScreenshotNames, AtLeastFourDigits) {
    const std::pair<u32, const char*> cases[] = {{0, "Screen0000.bmp"},
                                                 {7, "Screen0007.bmp"},
                                                 {9999, "Screen9999.bmp"},
                                                 {10000, "Screen10000.bmp"},
                                                 {4294967295u, "Screen4294967295.bmp"}};
    for (const auto& [number, name] : cases) {
        // The longest name, Screen4294967295.bmp, takes 20 characters and the closing zero, well
        // within the 32.
        char text[32];
        format_screenshot_name(number, text);
        EXPECT_STREQ(text, name);
    }
}

class ScreenshotTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // One folder per test: ctest runs the tests of this file side by side.
        folder = fs::path(KORVAN_TEST_OUTPUT) / "screenshots" /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left from an earlier run would occupy numbers and shift the ones the tests expect.
        fs::remove_all(folder);
        fs::create_directories(folder);
        previous_folder = fs::current_path();
        fs::current_path(folder);
        // Borrows the fixture's window, which exists only once RenderTest::SetUp has run. TearDown
        // sets the handle back to null.
        main_window.hwnd = test_window.hwnd;
        screenshot_counter = 0;
        ASSERT_TRUE(create());
    }
    void TearDown() override {
        main_window.hwnd = nullptr;
        fs::current_path(previous_folder);
        RenderTest::TearDown();
    }
    fs::path folder, previous_folder;
};

TEST_F(ScreenshotTest, NextFreeNumberHoldsTheFramesPixels) {
    // The text is 23 characters long, which is how the test later sees that Screen0003.bmp was not
    // overwritten.
    std::ofstream(folder / "Screen0000.bmp") << "taken in an earlier run";
    std::ofstream(folder / "Screen0003.bmp") << "taken in an earlier run";

    // A frame with a distinct corner, a band and a background.
    begin_frame(true);
    d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204080, 1.0f, 0);
    const D3DRECT corner = {0, 0, 10, 6}, band = {20, 0, 24, 64};
    d3d_device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    d3d_device->Clear(1, &band, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(d3d_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // Captured before end_frame, while the back buffer still holds what was drawn; this is the
    // reference for the file.
    const FrameCapture frame = capture_surface(back, "screenshot_frame");
    back->Release();
    end_frame();

    take_screenshot();
    EXPECT_TRUE(fs::exists(folder / "Screen0001.bmp"));
    // Number 0 was taken and 1 was written, so the counter stands at the next one to try.
    EXPECT_EQ(screenshot_counter, 2u);

    const std::vector<u8> bmp = read_file(folder / "Screen0001.bmp");
    ASSERT_GE(bmp.size(), 54u);
    ASSERT_EQ(bmp[0], 'B');
    // Fixed places in the BMP header: where the pixels start, then width and height.
    const u32 offset = le32(bmp, 10), width = le32(bmp, 18), height = le32(bmp, 22);
    ASSERT_EQ(width, frame.width);
    ASSERT_EQ(height, frame.height);
    const u32 row = (width * 3 + 3) & ~3u;
    ASSERT_GE(bmp.size(), offset + size_t(row) * height);
    u32 mismatches = 0;
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) {
            const u8* p = &bmp[offset + size_t(height - 1 - y) * row + x * 3];  // bottom-up rows
            const u32 rgb = u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
            if (rgb != frame.rgb(x, y)) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(frame.rgb(2, 2), 0xFF0000u);
    EXPECT_EQ(frame.rgb(21, 30), 0x00FF00u);
    EXPECT_EQ(frame.rgb(40, 20), 0x204080u);

    take_screenshot();  // Screen0002
    take_screenshot();  // Screen0003 is on disk: Screen0004
    EXPECT_TRUE(fs::exists(folder / "Screen0002.bmp"));
    EXPECT_TRUE(fs::exists(folder / "Screen0004.bmp"));
    EXPECT_EQ(read_file(folder / "Screen0003.bmp").size(), 23u);  // left as it was
    // The second shot wrote 2; the third found 3 on disk and wrote 4, leaving 5.
    EXPECT_EQ(screenshot_counter, 5u);
}

TEST_F(ScreenshotTest, FailedStepIsLoggedAndItsNumberNotReused) {
    EXPECT_TRUE(file_exists(nullptr) == false);
    // An adapter whose display mode cannot be read fails at the first step.
    d3d9::adapter_profile().mode_readable = false;
    IDirect3D9* const device_d3d = d3d;
    // Created after the profile was changed, and used only for this one screenshot. The device's
    // own object is put back afterwards, so the next screenshot and TearDown work with the
    // original.
    d3d = Direct3DCreate9(31);
    take_screenshot();
    d3d->Release();
    d3d = device_d3d;

    EXPECT_FALSE(fs::exists(folder / "Screen0000.bmp"));
    // The failed attempt used up number 0, although no file was written, so the next screenshot is
    // Screen0001.bmp.
    EXPECT_EQ(screenshot_counter, 1u);
    const std::vector<u8> log = read_file(folder / "teste.log");
    // The whole log is compared, so exactly one entry may have been written.
    EXPECT_EQ(std::string(log.begin(), log.end()), "Erro : 0\n");

    EXPECT_FALSE(file_exists("Screen0001.bmp"));
    take_screenshot();
    EXPECT_TRUE(file_exists("Screen0001.bmp"));
    EXPECT_TRUE(file_exists("screen0001.BMP"));  // names are found without regard to case
}

}  // namespace

// Full screen keeps the desktop's mode and shows the frame scaled; the mode the game set is still
// the screen's size for it, so a screenshot holds the whole frame, here one larger than the
// desktop.
TEST(FullScreenScreenshot, HoldsTheWholeFrame) {
    const fs::path folder = fs::path(KORVAN_TEST_OUTPUT) / "screenshots" / "full_screen";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    screenshot_counter = 0;
    hand_renderer_to_main_window();
    ASSERT_TRUE(create_main_window(nullptr, 1600, 1200, 32, true));
    begin_frame(true);
    d3d_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204080, 1.0f, 0);
    // The last 10 x 10 pixels at the bottom right. A picture cut to a smaller desktop or scaled
    // down would fail the size checks or miss this corner at (1595, 1195).
    const D3DRECT corner = {1590, 1190, 1600, 1200};
    d3d_device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    end_frame();
    take_screenshot();
    destroy_main_window();
    fs::current_path(previous);

    const std::vector<u8> bmp = read_file(folder / "Screen0000.bmp");
    ASSERT_GE(bmp.size(), 54u);
    const u32 offset = le32(bmp, 10), width = le32(bmp, 18), height = le32(bmp, 22);
    ASSERT_EQ(width, 1600u);
    ASSERT_EQ(height, 1200u);
    // 1600 * 3 = 4800 is already a multiple of 4, so these rows carry no padding.
    const u32 row = (width * 3 + 3) & ~3u;
    ASSERT_GE(bmp.size(), offset + size_t(row) * height);
    auto rgb = [&](u32 x, u32 y) {
        const u8* p = &bmp[offset + size_t(height - 1 - y) * row + x * 3];  // bottom-up rows
        return u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
    };
    EXPECT_EQ(rgb(1595, 1195), 0xFF0000u);
    EXPECT_EQ(rgb(800, 600), 0x204080u);
}
