// The high-score tables, the order of their rows and their scrambled files.
#include "game/score_table.h"

#include "platform/byte_order.h"

#include <cstring>

#include "compat/crt/rand.h"
#include "platform/stream.h"

namespace {

constexpr u32 kValidPosition = kScoreEntryBytes;
constexpr u32 kRecordBytes = kScoreValuePositions * 3;

// Holds for n from 1 to 7. Rotations by 3 and by 5 add up to a full turn of 8, which is how
// unscramble_score_byte undoes the scrambling with this same function.
u8 rotate_left(u8 v, int n) { return static_cast<u8>(v << n | v >> (8 - n)); }

// Cuts each text to 31 characters, so that a row taken from a caller or a file can be read as C
// strings.
void terminate_names(ScoreEntry* entry) {
    entry->pilot_name[31] = 0;
    entry->pilot_photo[31] = 0;
    entry->copilot_name[31] = 0;
    entry->copilot_photo[31] = 0;
}

}  // namespace

u8 scramble_score_byte(u8 v, u32 selector) {
    if (selector & 1) v = static_cast<u8>(v + 0x5B);
    if (selector & 2) v = static_cast<u8>(~v);
    if (selector & 4) v = rotate_left(v, 3);
    if (selector & 8) v = static_cast<u8>(v + 0xC4);
    if (selector & 16) v = static_cast<u8>(v + 0x27);
    return v;
}

// Takes the steps back in the opposite order; any other order gives wrong bytes. For selector 5,
// 0x10 was raised to 0x6B and rotated to 0x5B; here 0x5B rotates to 0x6B, and subtracting 0x5B
// gives 0x10.
u8 unscramble_score_byte(u8 v, u32 selector) {
    if (selector & 16) v = static_cast<u8>(v - 0x27);
    if (selector & 8) v = static_cast<u8>(v - 0xC4);
    if (selector & 4) v = rotate_left(v, 5);
    if (selector & 2) v = static_cast<u8>(~v);
    if (selector & 1) v = static_cast<u8>(v - 0x5B);
    return v;
}

u32 score_file_checksum(const u8* records, u32 size) {
    u32 hash = 2166136261u;
    // The product wraps modulo 2^32 as u32 arithmetic does; the checksum relies on that.
    for (u32 i = 0; i < size; ++i) hash = (hash ^ records[i]) * 16777619u;
    return hash;
}

// Writes exactly kScoreEntryBytes and leaves the valid flag's position to the caller. Row 3 starts
// at byte 444, so its copilot_name lies at 444 + 84 = 528. The offsets must match those in
// unpack_score_entries.
void pack_score_entries(const ScoreEntry* entries, u8* bytes) {
    for (int row = 0; row < kScoreRows; ++row) {
        const ScoreEntry& e = entries[row];
        u8* at = bytes + 148 * row;
        put_u32(at + 0, e.total_score);
        put_u32(at + 4, e.score_1);
        put_u32(at + 8, e.score_2);
        put_f32(at + 12, e.game_time_1);
        put_f32(at + 16, e.game_time_2);
        std::memcpy(at + 20, e.pilot_name, 32);
        std::memcpy(at + 52, e.pilot_photo, 32);
        std::memcpy(at + 84, e.copilot_name, 32);
        std::memcpy(at + 116, e.copilot_photo, 32);
    }
}

// Copies the name fields as they are, with or without a terminator; load calls terminate_names
// afterwards.
void unpack_score_entries(const u8* bytes, ScoreEntry* entries) {
    for (int row = 0; row < kScoreRows; ++row) {
        ScoreEntry& e = entries[row];
        const u8* at = bytes + 148 * row;
        e.total_score = get_u32(at + 0);
        e.score_1 = get_u32(at + 4);
        e.score_2 = get_u32(at + 8);
        e.game_time_1 = get_f32(at + 12);
        e.game_time_2 = get_f32(at + 16);
        std::memcpy(e.pilot_name, at + 20, 32);
        std::memcpy(e.pilot_photo, at + 52, 32);
        std::memcpy(e.copilot_name, at + 84, 32);
        std::memcpy(e.copilot_photo, at + 116, 32);
    }
}

// Takes one number from crt::rand, so each reset, including the one at the start of every load,
// moves that sequence on.
void ScoreTable::reset() {
    std::memset(entries, 0, sizeof entries);
    valid = 1;
    random_word = static_cast<u16>(crt::rand());
}

// Keeps the rows in falling order of total_score. With totals 900, 500 and 500, a new 500 takes
// row 1, the rows below move down and the last one drops out. Empty rows count as 0, so even a
// zero score can take one.
i32 ScoreTable::insert(const ScoreEntry* entry) {
    if (!entry) return -1;
    const ScoreEntry copy = *entry;  // the entry may be one of the rows that move
    for (int row = 0; row < kScoreRows; ++row) {
        if (entries[row].total_score > copy.total_score) continue;
        // For row 9 the size is 0 and nothing moves. The ranges overlap, hence memmove.
        std::memmove(&entries[row + 1], &entries[row], sizeof(ScoreEntry) * (kScoreRows - 1 - row));
        entries[row] = copy;
        terminate_names(&entries[row]);
        return row;
    }
    return -1;
}

bool ScoreTable::save(const char* path) const {
    if (!path) return false;
    u8 values[kScoreValuePositions];
    pack_score_entries(entries, values);
    values[kValidPosition] = valid ? kScoreValidSet : kScoreValidClear;

    // Positions run up to 1480 and do not fit in a byte.
    u16 order[kScoreValuePositions];
    for (u32 i = 0; i < kScoreValuePositions; ++i) order[i] = static_cast<u16>(i);
    for (u32 i = kScoreValuePositions - 1; i > 0; --i) {
        const u32 j = static_cast<u32>(crt::rand()) % (i + 1);
        const u16 kept = order[i];
        order[i] = order[j];
        order[j] = kept;
    }

    u8 file[kScoreFileSize];
    for (u32 i = 0; i < kScoreValuePositions; ++i) {
        const u32 position = order[i];
        const u32 selector = static_cast<u32>(crt::rand()) & 31;
        file[3 * i] = static_cast<u8>(position);
        file[3 * i + 1] = scramble_score_byte(values[position], selector);
        // Position 1480 is 0x5C8: byte 0 holds 0xC8 and the low three bits here hold 5. With
        // selector 19 this byte is 19 << 3 | 5 = 0x9D. Three bits are enough while positions stay
        // below 2048.
        file[3 * i + 2] = static_cast<u8>(selector << 3 | position >> 8);
    }
    put_u32(file + kRecordBytes, score_file_checksum(file, kRecordBytes));
    file[kRecordBytes + 4] = static_cast<u8>(random_word);
    file[kRecordBytes + 5] = static_cast<u8>(random_word >> 8);
    // A table is replaced only by a complete new file.
    return write_whole_file(path, file, kScoreFileSize) == WholeFileWrite::DONE;
}

bool ScoreTable::load(const char* path) {
    // Empties the table first, so a missing path or file already leaves it in the state that a
    // failed load promises.
    reset();
    FileStream stream;
    if (!path || !stream.open(path, FILE_MODE_READ | FILE_MODE_SEQUENTIAL)) return false;
    u8 file[kScoreFileSize];
    if (!stream.read(kScoreFileSize, file)) {
        reset();
        return false;
    }
    stream.close();

    // Decoding goes to a local array, and the entries are filled only once the permutation,
    // checksum and flag have all been accepted.
    u8 values[kScoreValuePositions] = {};
    bool seen[kScoreValuePositions] = {};
    for (u32 i = 0; i < kScoreValuePositions; ++i) {
        const u8* record = file + 3 * i;
        const u32 position = record[0] | u32(record[2] & 7) << 8;
        // What the save writes is a permutation: any position outside it, or twice, is forged.
        if (position >= kScoreValuePositions || seen[position]) {
            reset();
            return false;
        }
        seen[position] = true;
        values[position] = unscramble_score_byte(record[1], record[2] >> 3);
    }
    const u8 flag = values[kValidPosition];
    if (get_u32(file + kRecordBytes) != score_file_checksum(file, kRecordBytes) ||
        (flag != kScoreValidSet && flag != kScoreValidClear)) {
        reset();
        return false;
    }
    unpack_score_entries(values, entries);
    for (ScoreEntry& entry : entries) terminate_names(&entry);
    valid = flag == kScoreValidSet ? 1 : 0;
    // Replaces the word drawn by the reset above, so a table keeps its word from one save to the
    // next.
    random_word = static_cast<u16>(file[kRecordBytes + 4] | file[kRecordBytes + 5] << 8);
    return true;
}
