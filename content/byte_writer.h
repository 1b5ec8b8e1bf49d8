// Little-endian fields appended one by one: how the writers lay out every data file.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/types.h"

namespace content {

class ByteWriter {
public:
    void put_u8(u8 value) { bytes.push_back(value); }
    void put_u16(u16 value) {
        put_u8(static_cast<u8>(value));
        put_u8(static_cast<u8>(value >> 8));
    }
    void put_u32(u32 value) {
        put_u16(static_cast<u16>(value));
        put_u16(static_cast<u16>(value >> 16));
    }
    void put_i32(i32 value) { put_u32(static_cast<u32>(value)); }
    void put_f32(f32 value) {
        u32 bits;
        std::memcpy(&bits, &value, 4);
        put_u32(bits);
    }
    void put_bytes(const void* data, size_t size) {
        const u8* from = static_cast<const u8*>(data);
        bytes.insert(bytes.end(), from, from + size);
    }
    void put_bytes(const std::vector<u8>& data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    void put_zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }
    // A fixed text field of `size` bytes, zero-padded. A text of `size` characters or more
    // fills the field without a terminator (malformed fixtures are made so).
    void put_text_field(const std::string& text, size_t size) {
        size_t used = text.size() < size ? text.size() : size;
        put_bytes(text.data(), used);
        put_zeros(size - used);
    }

    size_t size() const { return bytes.size(); }
    std::vector<u8> bytes;
};

}  // namespace content
