/*
 * Collects a level's ground textures and decides on each draw which rows and which tile routine
 * show them. load looks up both sets and passes its own arrays to set_background_textures, so the
 * object must outlive the draws. draw turns scroll and parallax into a first row and an offset,
 * then chooses the routine by the plain flag, the quality and whether a b set exists.
 */
#include "render/background_layers.h"

#include <cmath>
#include <cstdio>

#include "render/state_cache.h"
#include "render/texture_registry.h"

namespace {

// Fills left and right from "<prefix><n>a" and "<prefix><n>b" for n = 0, 1, ... up to the first
// n that lacks either half; returns how many pairs were found.
u32 load_set(TextureRegistry* registry, const char* prefix, TextureId* left, TextureId* right) {
    u32 count = 0;
    for (u32 n = 0; n < BACKGROUND_LAYER_CAPACITY; ++n) {
        char alias[32];
        std::snprintf(alias, sizeof alias, "%s%ua", prefix, n);
        const TextureEntry* a = registry->find(alias);
        std::snprintf(alias, sizeof alias, "%s%ub", prefix, n);
        const TextureEntry* b = registry->find(alias);
        // A gap ends the set: with pairs 0, 1 and 3 registered, the count is 2.
        if (!a || !b) break;
        left[n] = a->id;
        right[n] = b->id;
        count = n + 1;
    }
    return count;
}

}  // namespace

i32 background_first_row(f32 alpha, f32 scroll) {
    f32 half = -0.5f * alpha * scroll;
    // Far beyond any level's length; keeps the conversion defined for any scroll handed in.
    constexpr f32 limit = 1.0e9f;
    if (!std::isfinite(half)) half = 0.0f;
    if (half > limit) half = limit;
    if (half < -limit) half = -limit;
    // The conversion truncates toward zero: alpha 0.5 with scroll -12 gives half = 3 and row -4.
    return -1 - static_cast<i32>(half);
}

BackgroundLayers::BackgroundLayers(TextureRegistry* texture_registry) : registry(texture_registry) {}

BackgroundLayers::~BackgroundLayers() { clear(); }

bool BackgroundLayers::load() {
    count_a = 0;
    count_b = 0;
    if (!registry) return false;
    count_a = load_set(registry, "fundo_", a_left, a_right);
    count_b = load_set(registry, "fundo_b_", b_left, b_right);
    set_background_textures(count_a, count_b, a_left, a_right, b_left, b_right);
    return count_a > 0;
}

void BackgroundLayers::clear() {
    count_a = 0;
    count_b = 0;
}

void BackgroundLayers::draw(f32, f32, f32 scroll) {
    if (count_a == 0) return;
    // The share of the scroll that the row number does not follow. With alpha 0.5 and scroll -12
    // it is -6, and the rows from -4 on lie at z -14, -12 and -10, around the scroll position.
    const f32 offset = (1.0f - alpha) * scroll;
    const u32 row = static_cast<u32>(background_first_row(alpha, scroll));
    if (plain) {
        draw_background_fixed(row, offset, false);
        return;
    }
    switch (get_effective_quality()) {
    case 3:
        if (count_b > 0) draw_background_shader(row, offset);
        else draw_background_fixed(row, offset, true);
        break;
    case 4:
        if (count_b > 0) draw_background_shader_hq(row, offset);
        else draw_background_fixed(row, offset, true);
        break;
    default: draw_background_fixed(row, offset, true); break;
    }
}

void BackgroundLayers::set_alpha(f32 value) {
    if (!(value >= 0.0f)) value = 0.0f;  // NaN too
    if (value > 1.0f) value = 1.0f;
    alpha = value;
}

void BackgroundLayers::set_plain(bool plain_only) { plain = plain_only ? 1 : 0; }
