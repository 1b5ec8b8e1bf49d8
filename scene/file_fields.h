// Checked reads of the scene files' fields. The stream's own typed reads give 0 when the data
// runs out, which a format cannot tell from a stored 0 (an end word, a flag); these say so.
#pragma once

#include <cstring>

#include "platform/stream.h"

inline bool read_field_u32(Stream& stream, u32& out) {
    if (!stream.has_bytes(4)) return false;
    out = stream.read_u32();
    return true;
}

inline bool read_field_bytes(Stream& stream, u32 size, void* out) {
    if (size == 0) return true;
    return stream.has_bytes(size) && stream.read(size, out);
}

// `count` little-endian u16 values; the caller has checked that they are there.
inline void read_u16_array(Stream& stream, u32 count, u16* out) {
    u8 chunk[512];
    while (count > 0) {
        u32 n = count < sizeof chunk / 2 ? count : sizeof chunk / 2;
        stream.read(2 * n, chunk);
        for (u32 i = 0; i < n; ++i) out[i] = static_cast<u16>(chunk[2 * i] | chunk[2 * i + 1] << 8);
        out += n;
        count -= n;
    }
}

// A 32-byte name field; false when it holds no terminator (the bytes are read all the same).
inline bool read_name_field(Stream& stream, char (&name)[32]) {
    stream.read(32, name);
    return std::memchr(name, 0, 32) != nullptr;
}
