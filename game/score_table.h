// The two local high-score tables (single play and two players) of ten rows each, and their
// scrambled score files ".\pilotos\single.pqz" and ".\pilotos\multi.pqz". A file that does not
// check out is an empty table.
#pragma once

#include "platform/types.h"

struct ScoreEntry {
    u32 total_score;   // sort key: score_1 + score_2
    u32 score_1;       // the pilot's points
    u32 score_2;       // the co-pilot's points, 0 in single play
    f32 game_time_1;   // game clock at the end of the game, seconds
    f32 game_time_2;   // the same again
    char pilot_name[32];
    char pilot_photo[32];   // photo title
    char copilot_name[32];  // "Nobody" in single play
    char copilot_photo[32]; // "nobody" in single play
};
static_assert(sizeof(ScoreEntry) == 148);

inline constexpr int kScoreRows = 10;

// The score file (4449 bytes): 1481 records of 3 bytes in a shuffled order, one for each byte
// position 0..1479 of the entries (stored little-endian, field by field) and position 1480 for
// the valid flag; then a u32 checksum of the 4443 record bytes; then the u16 random word, plain.
// A record is
//   byte 0: position & 0xFF
//   byte 1: the value scrambled by the selector's steps, in this order: bit 0 adds 0x5B,
//           bit 1 inverts, bit 2 rotates left by 3, bit 3 adds 0xC4, bit 4 adds 0x27
//   byte 2: selector << 3 | position >> 8
// The valid byte is kScoreValidSet or kScoreValidClear. The checksum is FNV-1a (basis 2166136261,
// prime 16777619) over the record bytes in file order. The save shuffles the positions with
// Fisher-Yates, for i from 1480 down to 1 exchanging i with rand() % (i + 1), and then draws
// each record's selector as rand() & 31, in file order; rand is crt::rand.
inline constexpr u32 kScoreEntryBytes = 148 * kScoreRows;
inline constexpr u32 kScoreValuePositions = kScoreEntryBytes + 1;
inline constexpr u32 kScoreFileSize = kScoreValuePositions * 3 + 4 + 2;
inline constexpr u8 kScoreValidSet = 0xA5;
inline constexpr u8 kScoreValidClear = 0x3C;

u8 scramble_score_byte(u8 value, u32 selector);
u8 unscramble_score_byte(u8 value, u32 selector);
u32 score_file_checksum(const u8* records, u32 size);
// The entries' bytes as the file's positions 0..1479 hold them, and back.
void pack_score_entries(const ScoreEntry* entries, u8* bytes);
void unpack_score_entries(const u8* bytes, ScoreEntry* entries);

struct ScoreTable {
    u16 valid;        // 1 after reset; the flag that the file stores
    u16 random_word;  // drawn at reset, kept through save and load; used for nothing else
    ScoreEntry entries[kScoreRows];  // row 0 the best; an empty row is all zero

    ScoreTable() { reset(); }
    void reset();
    // An empty table and false for a missing, short or altered file.
    bool load(const char* path);
    // False only when the file cannot be created; write errors are not reported.
    bool save(const char* path) const;
    // The row 0..9 the entry took (above older entries of the same score), or -1.
    i32 insert(const ScoreEntry* entry);
};
static_assert(sizeof(ScoreTable) == 1484);

// [0] single play, [1] two players.
extern ScoreTable score_tables[2];
