// A device on a small hidden window for every renderer test, and helpers that draw into a
// 4 x 4 render target and read the pixels back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "compat/d3d9/d3d9.h"
#include "compat/d3d9/d3d9_testing.h"
#include "platform/main_window.h"
#include "platform/types.h"

extern WindowInfo test_window;

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the device with the adapter profile in force (the fixture starts from the default).
    bool create();
};

using Colour = std::array<f32, 4>;  // r, g, b, a in 0..1

// A render target texture of 4 x 4 A8R8G8B8 pixels, bound as target 0 while it lives.
struct TestTarget {
    TestTarget();
    ~TestTarget();
    Colour read(u32 x = 1, u32 y = 1);
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* previous = nullptr;
};

IDirect3DVertexShader9* make_vertex_shader(const std::string& glsl);
IDirect3DPixelShader9* make_pixel_shader(const std::string& glsl);
// A texture of one colour (w x h, A8R8G8B8) or of one du/dv pair (V8U8, signed bytes).
IDirect3DTexture9* make_colour_texture(u32 argb, u32 w = 4, u32 h = 4);
IDirect3DTexture9* make_dudv_texture(i8 du, i8 dv, u32 w = 4, u32 h = 4);
// Reads pixel (x, y) of a texture's level 0 as its four bytes in memory.
u32 read_texel(IDirect3DTexture9* texture, u32 x, u32 y);
u16 read_texel16(IDirect3DTexture9* texture, u32 x, u32 y);

// A 24-bit BMP file of w x h pixels; pixel(x, y) gives 0xRRGGBB.
std::vector<u8> make_bmp(u32 w, u32 h, u32 (*pixel)(u32 x, u32 y));
std::vector<u8> make_bmp_solid(u32 w, u32 h, u32 rgb);
// A 32-bit TGA file, rows from the top; pixel(x, y) gives 0xAARRGGBB.
std::vector<u8> make_tga(u32 w, u32 h, u32 (*pixel)(u32 x, u32 y));

// c[k] as a float4.
void set_vs(u32 reg, f32 x, f32 y, f32 z, f32 w);
void set_ps(u32 reg, f32 x, f32 y, f32 z, f32 w);
