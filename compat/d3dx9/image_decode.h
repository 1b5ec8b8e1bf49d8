// Image files in memory to 32-bit pixels: the decoders behind D3DX's image calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compat/d3dx9/d3dx9.h"

namespace d3dx {

// Largest image accepted, checked before anything is allocated.
constexpr UINT kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImagePixels = std::uint64_t(1) << 26;

struct Image {
    UINT width = 0;
    UINT height = 0;
    // Four bytes a pixel in A8R8G8B8 memory order (blue, green, red, alpha), rows from the top.
    std::vector<std::uint8_t> pixels;
};

// The file's description; D3DXERR_INVALIDDATA for an unknown kind, a short or broken header or an
// image too large.
HRESULT read_image_info(const std::uint8_t* data, std::size_t size, D3DXIMAGE_INFO* info);

// Decodes the top level (the first face of a cube map) to 32-bit pixels; the info is filled too.
// Every failure, a truncated body included, is D3DXERR_INVALIDDATA (E_OUTOFMEMORY when the pixels
// cannot be allocated).
HRESULT decode_image(const std::uint8_t* data, std::size_t size, D3DXIMAGE_INFO* info, Image* image);

// Whether pixels of this Direct3D format carry alpha.
bool format_has_alpha(D3DFORMAT format);

// The DDS part, in dds.cpp.
HRESULT read_dds_info(const std::uint8_t* data, std::size_t size, D3DXIMAGE_INFO* info);
HRESULT decode_dds(const std::uint8_t* data, std::size_t size, D3DXIMAGE_INFO* info, Image* image);

// True when w x h is inside the caps above (and neither is 0).
inline bool size_acceptable(std::uint64_t w, std::uint64_t h) {
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

}  // namespace d3dx
