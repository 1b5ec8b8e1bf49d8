// Little-endian words at a byte offset of a record laid out in a file.
#pragma once

#include <cstring>

#include "platform/types.h"

// Stores and loads 32-bit values byte by byte, lowest byte first, so neither the machine's byte
// order nor the alignment of the address matters: 0x11223344 is stored as 44 33 22 11.
inline void put_u32(u8* at, u32 value) {
    at[0] = static_cast<u8>(value);
    at[1] = static_cast<u8>(value >> 8);
    at[2] = static_cast<u8>(value >> 16);
    at[3] = static_cast<u8>(value >> 24);
}
inline u32 get_u32(const u8* at) { return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24; }
inline void put_f32(u8* at, f32 value) {
    u32 bits;
    // Copying the bits keeps the exact pattern without breaking the aliasing rules.
    std::memcpy(&bits, &value, 4);
    put_u32(at, bits);
}
inline f32 get_f32(const u8* at) {
    u32 bits = get_u32(at);
    f32 value;
    std::memcpy(&value, &bits, 4);
    return value;
}
inline void put_i32(u8* at, i32 value) { put_u32(at, static_cast<u32>(value)); }
inline i32 get_i32(const u8* at) { return static_cast<i32>(get_u32(at)); }
