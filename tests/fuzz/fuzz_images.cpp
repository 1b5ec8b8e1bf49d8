// The image decoders on any bytes: the description and the pixels of every kind D3DX reads.
#include <cstdint>

#include "compat/d3dx9/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    D3DXIMAGE_INFO info;
    d3dx::read_image_info(data, size, &info);
    d3dx::Image image;
    if (SUCCEEDED(d3dx::decode_image(data, size, &info, &image))) {
        // Every pixel the decoder claims is there must be readable.
        volatile std::uint8_t sum = 0;
        for (std::uint8_t b : image.pixels) sum = sum + b;
        if (image.pixels.size() != std::size_t(image.width) * image.height * 4) __builtin_trap();
    }
    return 0;
}
