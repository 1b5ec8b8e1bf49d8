// The screens' pictures as the screenshot key saves them ("ScreenNNNN.bmp" in the working
// folder), read back pixel by pixel, with the places of the menu screens' view.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/types.h"
#include "render/screenshots.h"

struct Rgb {
    int r, g, b;
};

// A saved 24- or 32-bit BMP picture.
class ScreenPicture {
public:
    explicit ScreenPicture(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes_.size() < 54) return;
        u16 bits;
        std::memcpy(&offset_, &bytes_[10], 4);
        std::memcpy(&width_, &bytes_[18], 4);
        std::memcpy(&height_, &bytes_[22], 4);
        std::memcpy(&bits, &bytes_[28], 2);
        bytes_per_pixel_ = bits / 8;
    }
    int width() const { return width_; }
    int height() const { return height_ < 0 ? -height_ : height_; }
    // The pixel at a fraction of the width and height from the top-left corner; -1s outside.
    Rgb at(f32 fx, f32 fy) const {
        const i32 rows = height(), stride = (width_ * bytes_per_pixel_ + 3) & ~3;
        const i32 x = static_cast<i32>(fx * static_cast<f32>(width_)), y = static_cast<i32>(fy * static_cast<f32>(rows));
        if (bytes_per_pixel_ < 3 || x < 0 || y < 0 || x >= width_ || y >= rows) return {-1, -1, -1};
        const size_t p = offset_ + static_cast<size_t>(height_ > 0 ? rows - 1 - y : y) * stride +
                         static_cast<size_t>(x) * bytes_per_pixel_;
        if (p + 2 >= bytes_.size()) return {-1, -1, -1};
        return {bytes_[p + 2], bytes_[p + 1], bytes_[p]};
    }
    // How many pixels of the box (fractions of the picture, left, top, right, bottom) pass.
    int count(f32 x0, f32 y0, f32 x1, f32 y1, const std::function<bool(Rgb)>& test) const {
        int n = 0;
        for (int y = static_cast<int>(y0 * static_cast<f32>(height())); y < static_cast<int>(y1 * static_cast<f32>(height())); ++y)
            for (int x = static_cast<int>(x0 * static_cast<f32>(width_)); x < static_cast<int>(x1 * static_cast<f32>(width_)); ++x)
                n += test(at((static_cast<f32>(x) + 0.5f) / static_cast<f32>(width_),
                             (static_cast<f32>(y) + 0.5f) / static_cast<f32>(height())));
        return n;
    }

private:
    std::vector<unsigned char> bytes_;
    u32 offset_ = 0;
    i32 width_ = 0, height_ = 0;
    int bytes_per_pixel_ = 0;
};

// Saves the current frame and returns its file name: the highest-numbered screenshot.
inline std::string save_screen_picture() {
    take_screenshot();
    std::string newest;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (const std::string name = entry.path().filename().string(); name.rfind("Screen", 0) == 0 && name > newest)
            newest = name;
    return newest;
}

// Where a world point at a height shows in the menu screens' view after their full-screen
// picture (which leaves its own camera on), as fractions of the picture from the top left.
struct ViewSpot {
    f32 fx, fy;
};
inline ViewSpot view_spot(f32 x, f32 z, f32 height = 0.0f) {
    const f32 s = 6.0f / (6.0f - height);
    return {(x * s + 2.603882f) / (2.0f * 2.603882f), (1.95296f - z * s) / (2.0f * 1.95296f)};
}
