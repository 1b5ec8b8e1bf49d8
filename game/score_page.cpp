// The score code: 50 items of a value byte and a tag byte in an order drawn for every call, and a
// check byte. Each value is changed by one of four reversible steps, named in the tag's two high
// bits; the tag's low six bits are the item's index:
//   0..19 the pilot's name, 20..39 the co-pilot's name (zero past their ends), 40 and 41 the
//   name lengths, 42..45 the total (low byte first), 46..47 the table's random word, 48..49 the
//   checksum of items 0..47.
#include "game/score_page.h"

#include <cstring>
#include <string>

#include "compat/crt/rand.h"
#include "compat/win32/windows.h"

#ifndef KORVAN_SCORE_SITE
#define KORVAN_SCORE_SITE ""
#endif
#ifndef KORVAN_GAME_SITE
#define KORVAN_GAME_SITE ""
#endif

namespace {

constexpr int kItemCount = 50;
constexpr int kCheckedItems = 48;

// Only the two low bits of step choose the change, and each change maps the 256 byte values one to
// one, so unscramble can undo it. With step 1, 0x41 becomes 0x7E; with step 3 it is rotated left
// by 3 and becomes 0x0A.
u8 scramble(u8 v, u32 step) {
    switch (step & 3) {
    case 0: return v ^ 0x5A;
    case 1: return static_cast<u8>(v + 0x3D);
    case 2: return static_cast<u8>(~v);
    default: return static_cast<u8>(v << 3 | v >> 5);
    }
}

// Must stay the exact inverse of scramble, case by case. The XOR and the inversion undo
// themselves; the rotation goes right by 3, so 0x0A gives 0x41 again.
u8 unscramble(u8 v, u32 step) {
    switch (step & 3) {
    case 0: return v ^ 0x5A;
    case 1: return static_cast<u8>(v - 0x3D);
    case 2: return static_cast<u8>(~v);
    default: return static_cast<u8>(v >> 3 | v << 5);
    }
}

// Works on the unscrambled values in index order, so the shuffle does not affect it. Items 48 and
// 49 are left out because they hold the result. The start value differs by play mode, so the same
// items never give the same sum in both modes.
u16 item_checksum(const u8* values, bool single) {
    u32 sum = single ? 0x1357 : 0x2468;
    for (int i = 0; i < kCheckedItems; ++i) sum = (sum * 31 + values[i] + static_cast<u32>(i)) & 0xFFFF;
    return static_cast<u16>(sum);
}

// Runs over the scrambled bytes in the order they are sent: rotate left by 1, then XOR. In single
// play a first byte of 0x10 turns 0xA5 into 0x4B and then 0x5B.
u8 check_byte(const u8* bytes, int count, bool single) {
    u8 c = single ? 0xA5 : 0x5A;
    for (int i = 0; i < count; ++i) c = static_cast<u8>((c << 1 | c >> 7) ^ bytes[i]);
    return c;
}

int letter_value(char c) { return c >= 'A' && c <= 'P' ? c - 'A' : -1; }

}  // namespace

// The low half comes first: 0x2F gives "PC". The next call overwrites the buffer, so a caller must
// copy the letters before encoding another byte.
const char* encode_byte_letters(u8 b) {
    static char letters[3];
    letters[0] = static_cast<char>('A' + (b & 15));
    letters[1] = static_cast<char>('A' + (b >> 4));
    letters[2] = 0;
    return letters;
}

const char* build_score_page_url(const char* pilot_name, const char* copilot_name, u32 total_score, u16 random_word,
                                 bool single) {
    static std::string url;
    u8 values[kItemCount] = {};
    const char* names[2] = {pilot_name ? pilot_name : "", copilot_name ? copilot_name : ""};
    for (int n = 0; n < 2; ++n) {
        // The stored length can exceed the stored text: a name of 25 characters keeps its first
        // 20, but its length item says 25.
        const size_t length = strnlen(names[n], 31);
        for (size_t i = 0; i < length && i < 20; ++i) values[n * 20 + i] = static_cast<u8>(names[n][i]);
        values[40 + n] = static_cast<u8>(length);
    }
    for (int i = 0; i < 4; ++i) values[42 + i] = static_cast<u8>(total_score >> (8 * i));
    values[46] = static_cast<u8>(random_word);
    values[47] = static_cast<u8>(random_word >> 8);
    // Items 0..47 must be final before this point, since the checksum covers them all.
    const u16 checksum = item_checksum(values, single);
    values[48] = static_cast<u8>(checksum);
    values[49] = static_cast<u8>(checksum >> 8);

    int order[kItemCount];
    for (int i = 0; i < kItemCount; ++i) order[i] = i;
    for (int i = kItemCount - 1; i > 0; --i) std::swap(order[i], order[crt::rand() % (i + 1)]);

    u8 bytes[2 * kItemCount];
    for (int k = 0; k < kItemCount; ++k) {
        const u32 step = static_cast<u32>(crt::rand()) & 3;
        bytes[2 * k] = scramble(values[order[k]], step);
        // An index up to 49 fits in six bits, which leaves the top two for the step: item 42 with
        // step 2 gives 42 | 128 = 170.
        bytes[2 * k + 1] = static_cast<u8>(order[k] | step << 6);
    }
    url = score_site_address();
    url += single ? "/beta/singleplayer.php/?cod=" : "/beta/multiplayer.php/?cod=";
    for (u8 b : bytes) url += encode_byte_letters(b);
    url += encode_byte_letters(check_byte(bytes, 2 * kItemCount, single));
    return url.c_str();
}

// Undoes build_score_page_url from the outside in: letters, check byte, tags, then checksum. The
// result is written only after every test has passed, so a refused code leaves *out as it was.
bool decode_score_code(const char* code, bool single, ScoreCode* out) {
    if (!code || std::strlen(code) != 2 * (2 * kItemCount + 1)) return false;
    u8 bytes[2 * kItemCount + 1];
    for (int i = 0; i < 2 * kItemCount + 1; ++i) {
        const int low = letter_value(code[2 * i]), high = letter_value(code[2 * i + 1]);
        if (low < 0 || high < 0) return false;
        bytes[i] = static_cast<u8>(low | high << 4);
    }
    if (check_byte(bytes, 2 * kItemCount, single) != bytes[2 * kItemCount]) return false;
    u8 values[kItemCount] = {};
    bool seen[kItemCount] = {};
    for (int k = 0; k < kItemCount; ++k) {
        const u8 tag = bytes[2 * k + 1];
        const int index = tag & 63;
        // Fifty records with fifty different indices below 50 fill every item, so no value is left
        // unset after the loop.
        if (index >= kItemCount || seen[index]) return false;
        seen[index] = true;
        values[index] = unscramble(bytes[2 * k], tag >> 6);
    }
    if (item_checksum(values, single) != static_cast<u16>(values[48] | values[49] << 8)) return false;
    *out = ScoreCode{};
    for (int n = 0; n < 2; ++n) {
        char* name = n ? out->copilot_name : out->pilot_name;
        for (int i = 0; i < 20; ++i) name[i] = static_cast<char>(values[n * 20 + i]);
        // A name of 20 or more characters fills all its items with no zero among them, so the
        // terminator is added here.
        name[20] = 0;
    }
    out->pilot_length = values[40];
    out->copilot_length = values[41];
    // The top byte is widened to u32 before the shift because a value of 128 or more would reach
    // the sign bit of an int.
    out->total_score = values[42] | values[43] << 8 | values[44] << 16 | static_cast<u32>(values[45]) << 24;
    out->random_word = static_cast<u16>(values[46] | values[47] << 8);
    return true;
}

const char* game_site_address() { return KORVAN_GAME_SITE; }
const char* score_site_address() { return KORVAN_SCORE_SITE; }

bool open_web_page(const char* address) {
    // Null is allowed, as highlighted_score_page_url returns it when there is nothing to send. A
    // score address built on an empty base begins with '/' and is refused as well.
    if (!address || !*address || address[0] == '/') return false;
    HINSTANCE result = ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteA reports success with a value above 32; smaller values are error codes.
    return reinterpret_cast<std::uintptr_t>(result) > 32;
}
