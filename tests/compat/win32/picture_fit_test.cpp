#include <gtest/gtest.h>

#include <tuple>

#include "compat/win32/picture_fit.h"

// A window's picture shown at another size: where it lands, and which of its pixels a point on
// screen names.
namespace {

using win32::fit_picture;
using win32::PictureArea;

TEST(PictureFit, TheLargestPlaceWithTheShapeKeptCentredBetweenBars) {
    struct Case {
        int pw, ph, aw, ah;
        PictureArea expected;
    } cases[] = {
        {800, 600, 800, 600, {0, 0, 800, 600}},       // the window's own size: no bars
        {640, 480, 1920, 1080, {240, 0, 1440, 1080}},  // 4:3 on a wide screen: bars left and right
        {640, 480, 1280, 800, {106, 0, 1067, 800}},    // 1066.67 rounds to 1067; the odd pixel goes right
        {1280, 1024, 1024, 768, {32, 0, 960, 768}},    // 5:4 on 4:3, shrunk
        {800, 600, 1280, 1024, {0, 32, 1280, 960}},    // 4:3 on 5:4: bars above and below
        {640, 480, 320, 240, {0, 0, 320, 240}},        // the same shape, shrunk: no bars
        {320, 240, 1920, 1200, {160, 0, 1600, 1200}},
        {400, 100, 1024, 768, {0, 256, 1024, 256}},    // a strip: bars above and below
        {1, 1000, 1000, 10, {499, 0, 1, 10}},          // never thinner than one pixel
        {1000, 1, 10, 1000, {0, 499, 10, 1}},
    };
    for (const Case& c : cases) {
        PictureArea a = fit_picture(c.pw, c.ph, c.aw, c.ah);
        EXPECT_EQ(a.x, c.expected.x) << c.pw << "x" << c.ph << " in " << c.aw << "x" << c.ah;
        EXPECT_EQ(a.y, c.expected.y) << c.pw << "x" << c.ph << " in " << c.aw << "x" << c.ah;
        EXPECT_EQ(a.width, c.expected.width) << c.pw << "x" << c.ph << " in " << c.aw << "x" << c.ah;
        EXPECT_EQ(a.height, c.expected.height) << c.pw << "x" << c.ph << " in " << c.aw << "x" << c.ah;
        // The placement stays inside the area and the bars on either side differ by a pixel at most.
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.width, c.aw);
        EXPECT_LE(a.y + a.height, c.ah);
        EXPECT_LE(c.aw - (a.x + a.width) - a.x, 1);
        EXPECT_LE(c.ah - (a.y + a.height) - a.y, 1);
    }
}

TEST(PictureFit, SizesOfNothingGiveAPlaceOfAtLeastOnePixel) {
    for (auto [pw, ph, aw, ah] : {std::tuple{0, 0, 800, 600}, {800, 600, 0, 0}, {-5, 10, 10, 10}, {10, 10, 10, -1}}) {
        PictureArea a = fit_picture(pw, ph, aw, ah);
        EXPECT_GE(a.width, 1);
        EXPECT_GE(a.height, 1);
    }
    EXPECT_EQ(win32::area_to_picture(fit_picture(0, 0, 10, 10), 0, 0, 5, 5).x, 0);
}

// The pointer on a full-screen 1920 x 1080 display over a 640 x 480 picture (240-pixel bars).
TEST(PictureFit, ThePointerNamesThePixelDrawnUnderIt) {
    const PictureArea area = fit_picture(640, 480, 1920, 1080);
    struct Case {
        int x, y;  // on screen
        int px, py;
    } cases[] = {
        {240, 0, 0, 0},        // the picture's top-left corner
        {1679, 1079, 639, 479},  // its bottom-right corner
        {960, 540, 320, 240},    // the centre
        {241, 1, 0, 0},          // one picture pixel covers 2.25 screen pixels
        {242, 2, 1, 1},
        {244, 4, 2, 2},
        {0, 540, 0, 240},        // on the left bar: the picture's left edge
        {1919, 0, 639, 0},       // on the right bar: its right edge
        {-30, 2000, 0, 479},     // outside the screen altogether
    };
    for (const Case& c : cases) {
        win32::PicturePoint p = win32::area_to_picture(area, 640, 480, c.x, c.y);
        EXPECT_EQ(p.x, c.px) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.py) << c.x << "," << c.y;
    }
    // The same window's own size maps one to one.
    const PictureArea same = fit_picture(800, 600, 800, 600);
    for (int v : {0, 1, 399, 799}) EXPECT_EQ(win32::area_to_picture(same, 800, 600, v, v / 2).x, v);
}

TEST(PictureFit, EveryPixelOfAnEnlargedPictureCanBePointedAt) {
    for (auto [pw, ph, aw, ah] : {std::tuple{640, 480, 1920, 1080}, {800, 600, 1280, 1024}, {640, 480, 1280, 800},
                                  {800, 600, 800, 600}, {10, 10, 11, 11}}) {
        const PictureArea area = fit_picture(pw, ph, aw, ah);
        for (int x = 0; x < pw; ++x) {
            win32::PicturePoint on_screen = win32::picture_to_area(area, pw, ph, x, x % ph);
            win32::PicturePoint back = win32::area_to_picture(area, pw, ph, on_screen.x, on_screen.y);
            ASSERT_EQ(back.x, x) << pw << "x" << ph << " in " << aw << "x" << ah;
            ASSERT_EQ(back.y, x % ph) << pw << "x" << ph << " in " << aw << "x" << ah;
        }
    }
}

}  // namespace
