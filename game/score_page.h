// The addresses the menus open in the web browser: the game's site and the online score page,
// whose address carries one score row as a code of capital letters. The base addresses are
// build settings (KORVAN_GAME_SITE, KORVAN_SCORE_SITE); an empty one opens nothing.
#pragma once

#include "platform/types.h"

// 'A' + (b & 15), then 'A' + (b >> 4), in a static buffer.
const char* encode_byte_letters(u8 b);
// The score site's base, the page of the play mode and the 202-letter code, in a static buffer.
const char* build_score_page_url(const char* pilot_name, const char* copilot_name, u32 total_score, u16 random_word,
                                 bool single);
const char* game_site_address();
const char* score_site_address();
// Opens the address in the browser (an argument vector, never a shell); false when the address
// is empty or the browser could not be started.
bool open_web_page(const char* address);

// What a score code holds, as the server reads it back.
struct ScoreCode {
    char pilot_name[21];
    char copilot_name[21];
    u32 pilot_length;
    u32 copilot_length;
    u32 total_score;
    u16 random_word;
};
// Decodes the 202 letters of a code for the play mode: false when a letter, a tag, the checksum
// or the check byte does not fit.
bool decode_score_code(const char* code, bool single, ScoreCode* out);
