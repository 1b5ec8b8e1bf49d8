#include "compat/win32/picture_fit.h"

#include <algorithm>

namespace win32 {

PictureArea fit_picture(int picture_width, int picture_height, int area_width, int area_height) {
    if (area_width < 1 || area_height < 1) return {0, 0, 1, 1};
    if (picture_width < 1 || picture_height < 1) return {0, 0, area_width, area_height};
    const long long pw = picture_width, ph = picture_height, aw = area_width, ah = area_height;
    long long w = aw, h = ah;
    // Rounded to the nearest pixel, so that a picture of the area's own shape fills it exactly.
    if (aw * ph <= ah * pw) h = std::clamp((2 * aw * ph + pw) / (2 * pw), 1LL, ah);
    else w = std::clamp((2 * ah * pw + ph) / (2 * ph), 1LL, aw);
    return {static_cast<int>((aw - w) / 2), static_cast<int>((ah - h) / 2), static_cast<int>(w), static_cast<int>(h)};
}

namespace {

// The picture coordinate under the centre of area pixel `a` along one axis.
int to_picture(int a, int start, int size, int picture_size) {
    const long long twice = 2LL * (a - start) + 1;
    const long long p = twice < 0 ? -1 : twice * picture_size / (2LL * size);
    return static_cast<int>(std::clamp(p, 0LL, static_cast<long long>(picture_size) - 1));
}

// The area pixel that holds the centre of picture pixel `p` along one axis.
int to_area(int p, int start, int size, int picture_size) {
    return start + static_cast<int>((2LL * p + 1) * size / (2LL * picture_size));
}

}  // namespace

PicturePoint area_to_picture(const PictureArea& area, int picture_width, int picture_height, int x, int y) {
    if (picture_width < 1 || picture_height < 1) return {0, 0};
    return {to_picture(x, area.x, area.width, picture_width), to_picture(y, area.y, area.height, picture_height)};
}

PicturePoint picture_to_area(const PictureArea& area, int picture_width, int picture_height, int x, int y) {
    if (picture_width < 1 || picture_height < 1) return {area.x, area.y};
    return {to_area(x, area.x, area.width, picture_width), to_area(y, area.y, area.height, picture_height)};
}

}  // namespace win32
