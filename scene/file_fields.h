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

// A 32-byte name field; false when it holds no terminator (the bytes are read all the same).
inline bool read_name_field(Stream& stream, char (&name)[32]) {
    stream.read(32, name);
    return std::memchr(name, 0, 32) != nullptr;
}
