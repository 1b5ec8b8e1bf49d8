// Code page 1252, the game's text encoding, and its conversion to and from Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace win32 {

// The Unicode code point of a code-page-1252 byte (the five unassigned bytes map to themselves).
std::uint32_t cp1252_to_unicode(unsigned char byte);

// The code-page-1252 byte of a code point; -1 when the page has none.
int unicode_to_cp1252(std::uint32_t code_point);

std::string cp1252_to_utf8(const char* text);
// Characters the page cannot hold are dropped.
std::string utf8_to_cp1252(const char* text);

}  // namespace win32
