/*
 * Checks the score table in memory and on disk. Entries go in through insert, which keeps the rows
 * sorted, and are then saved and loaded back or compared with a file image built here
 * independently. Other tests take a good saved file, alter its bytes and expect load to refuse it
 * and leave an empty table. The file tests share the fixture's path, and the byte-exact one
 * depends on the state of the crt random generator that save draws from.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "compat/crt/rand.h"
#include "content/pilot_file_writer.h"
#include "game/score_table.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, so a comparison with it fails instead of
// stopping the test.
std::vector<u8> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps score_1 + score_2 equal to total, so score_2 must not exceed total or the unsigned
// difference wraps. The entry starts zeroed and at most 31 characters of a name are copied, which
// leaves every name terminated and its tail zero for the byte comparisons.
ScoreEntry entry(u32 total, const char* pilot = "ACE", u32 score_2 = 0, const char* copilot = "Nobody") {
    ScoreEntry e = {};
    e.total_score = total;
    e.score_1 = total - score_2;
    e.score_2 = score_2;
    e.game_time_1 = e.game_time_2 = 61.25f;
    std::strncpy(e.pilot_name, pilot, 31);
    std::strcpy(e.pilot_photo, "ana");
    std::strncpy(e.copilot_name, copilot, 31);
    std::strcpy(e.copilot_photo, score_2 ? "bia" : "nobody");
    return e;
}

i32 add(ScoreTable& table, ScoreEntry e) { return table.insert(&e); }

// The entries are compared as raw bytes, so what follows a name's terminator has to match too.
bool same_table(const ScoreTable& a, const ScoreTable& b) {
    return a.valid == b.valid && a.random_word == b.random_word &&
           std::memcmp(a.entries, b.entries, sizeof a.entries) == 0;
}

// An empty table has valid at 1 and all rows zero; random_word is not looked at.
bool is_empty(const ScoreTable& t) {
    const ScoreEntry zero = {};
    for (const ScoreEntry& e : t.entries)
        if (std::memcmp(&e, &zero, sizeof e) != 0) return false;
    return t.valid == 1;
}

class ScoreTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test, so that tests running in parallel do not write each
        // other's file.
        path = std::string(::testing::TempDir()) + "scores_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pqz";
    }
    void TearDown() override { fs::remove(path); }
    std::string path;
};

TEST(ScoreTableInsert, RowsStayInOrderWithNewerEntriesAboveEqualOnes) {
    ScoreTable t;
    EXPECT_EQ(add(t, entry(50, "FIRST")), 0);
    EXPECT_EQ(add(t, entry(70)), 0);
    EXPECT_EQ(add(t, entry(50, "SECOND")), 1);  // above the older 50
    EXPECT_STREQ(t.entries[2].pilot_name, "FIRST");
    // A total of 0 ties with the empty rows and still goes above them, right after the three
    // filled ones.
    EXPECT_EQ(add(t, entry(0, "ZERO")), 3);     // the first empty row
    EXPECT_EQ(t.insert(nullptr), -1);

    ScoreTable full;
    for (u32 row = 0; row < 10; ++row) add(full, entry(1000 - 100 * row));
    EXPECT_EQ(add(full, entry(700, "TIED")), 3);  // equal to row 3's total
    EXPECT_STREQ(full.entries[3].pilot_name, "TIED");
    EXPECT_EQ(full.entries[4].total_score, 700u);
    EXPECT_EQ(full.entries[9].total_score, 200u);    // the old row 9 (100) is dropped
    const ScoreTable before = full;
    // 150 is below the last row's 200, so nothing is inserted and the table must stay unchanged to
    // the byte.
    EXPECT_EQ(add(full, entry(150)), -1);
    EXPECT_TRUE(same_table(full, before));
    // The argument points into the table being changed. Its total ties with row 9, itself, so it
    // lands there again and must not be lost while the rows shift.
    EXPECT_EQ(full.insert(&full.entries[9]), 9);     // a row inserted again
    EXPECT_EQ(full.entries[9].total_score, 200u);
}

TEST(ScoreTableInsert, NamesAreStoredTerminated) {
    ScoreEntry e = entry(10);
    // All 32 bytes are filled, with no terminator; a length of 31 afterwards shows that insert
    // ends the text in the last byte.
    std::memset(e.pilot_name, 'P', 32);
    std::memset(e.copilot_photo, 'q', 32);
    ScoreTable t;
    ASSERT_EQ(t.insert(&e), 0);
    EXPECT_EQ(std::strlen(t.entries[0].pilot_name), 31u);
    EXPECT_EQ(std::strlen(t.entries[0].copilot_photo), 31u);
}

TEST_F(ScoreTableTest, BothTablesLoadBackAfterSavesThatDifferEachTime) {
    ScoreTable tables[2];
    for (u32 row = 0; row < 7; ++row) add(tables[0], entry(900 + row * 13, "SOLO"));
    for (u32 row = 0; row < 10; ++row) add(tables[1], entry(row * 40 + 3, "ACE PILOT", row * 20, "WINGMAN"));
    // Makes the round trip cover the other value of valid as well.
    tables[1].valid = 0;
    for (const ScoreTable& saved : tables) {
        ASSERT_TRUE(saved.save(path.c_str()));
        const std::vector<u8> first = read_bytes(path);
        EXPECT_EQ(first.size(), kScoreFileSize);
        ScoreTable loaded;
        ASSERT_TRUE(loaded.load(path.c_str()));
        EXPECT_TRUE(same_table(loaded, saved));

        // The generator is not seeded again between the two saves, so the second one draws
        // different numbers for the same table.
        ASSERT_TRUE(saved.save(path.c_str()));
        EXPECT_NE(read_bytes(path), first);  // other order, other selectors
        ScoreTable again;
        ASSERT_TRUE(again.load(path.c_str()));
        EXPECT_TRUE(same_table(again, saved));
    }
}

// The file for a known seed, built here from the format's description.
TEST_F(ScoreTableTest, ScrambledFileMatchesTheFormatByteForByte) {
    ScoreTable table;
    table.random_word = 0xBEEF;
    add(table, entry(4242, "ACE PILOT", 42, "WINGMAN"));
    add(table, entry(17, "SOLO"));
    // Save takes its record order and selectors from this generator, so a fixed seed fixes every
    // byte of the file.
    crt::srand(1234);
    ASSERT_TRUE(table.save(path.c_str()));

    // Ten rows of 148 bytes and one valid byte make 1481 values, numbered by position; numbers are
    // stored low byte first.
    std::vector<u8> values(1481, 0);
    auto put32 = [&](u32 at, u32 v) {
        for (int i = 0; i < 4; ++i) values[at + i] = static_cast<u8>(v >> (8 * i));
    };
    for (int row = 0; row < 10; ++row) {
        const ScoreEntry& e = table.entries[row];
        const u32 at = 148 * row;
        u32 t1, t2;
        // The times are stored as their bit patterns, not converted to integers.
        std::memcpy(&t1, &e.game_time_1, 4);
        std::memcpy(&t2, &e.game_time_2, 4);
        put32(at, e.total_score);
        put32(at + 4, e.score_1);
        put32(at + 8, e.score_2);
        put32(at + 12, t1);
        put32(at + 16, t2);
        std::memcpy(&values[at + 20], e.pilot_name, 32);
        std::memcpy(&values[at + 52], e.pilot_photo, 32);
        std::memcpy(&values[at + 84], e.copilot_name, 32);
        std::memcpy(&values[at + 116], e.copilot_photo, 32);
    }
    values[1480] = 0xA5;

    // The same seed replays the draws of save, which must come in the same order: 1480 for the
    // shuffle, then one for each record.
    crt::srand(1234);
    std::vector<u32> order(1481);
    for (u32 i = 0; i < 1481; ++i) order[i] = i;
    for (u32 i = 1480; i > 0; --i) std::swap(order[i], order[static_cast<u32>(crt::rand()) % (i + 1)]);
    std::vector<u8> expected;
    for (u32 position : order) {
        const u32 s = static_cast<u32>(crt::rand()) & 31;
        // Each selector bit turns on one step, and the steps do not commute. With s = 5, a value
        // of 0 becomes 0x5B by the addition and 0xDA by the rotation.
        u32 v = values[position];
        if (s & 1) v = (v + 0x5B) & 0xFF;
        if (s & 2) v = ~v & 0xFF;
        if (s & 4) v = ((v << 3) | (v >> 5)) & 0xFF;
        if (s & 8) v = (v + 0xC4) & 0xFF;
        if (s & 16) v = (v + 0x27) & 0xFF;
        expected.push_back(static_cast<u8>(position & 0xFF));
        expected.push_back(static_cast<u8>(v));
        // A position needs 11 bits: the low eight fill the first byte and the high three share
        // this one with the selector. Position 1480 (0x5C8) with s = 5 gives 0xC8 and 0x2D.
        expected.push_back(static_cast<u8>(s << 3 | position >> 8));
    }
    // A 32-bit FNV-1a hash over the 4443 record bytes only; the checksum itself and random_word
    // are appended after it.
    u32 hash = 2166136261u;
    for (u8 b : expected) hash = (hash ^ b) * 16777619u;
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<u8>(hash >> (8 * i)));
    expected.push_back(0xEF);
    expected.push_back(0xBE);

    EXPECT_EQ(read_bytes(path), expected);
}

TEST_F(ScoreTableTest, ChangingAnyRecordOrChecksumByteEmptiesTheTable) {
    ScoreTable saved;
    for (u32 row = 0; row < 10; ++row) add(saved, entry(row + 1, "PILOT"));
    ASSERT_TRUE(saved.save(path.c_str()));
    const std::vector<u8> good = read_bytes(path);
    // Every third byte of every seventeenth record, in turn each of the three, and the checksum.
    std::vector<u32> changed;
    // A step of 52 bytes is 17 records and one byte, so the byte within the record rotates: 0, 52
    // and 104 are bytes 0, 1 and 2 of records 0, 17 and 34.
    for (u32 i = 0; i < 1481 * 3; i += 3 * 17 + 1) changed.push_back(i);
    // Stops before the last two bytes, which hold random_word and lie outside the checksum.
    for (u32 i = 1481 * 3; i < kScoreFileSize - 2; ++i) changed.push_back(i);
    for (u32 i : changed) {
        std::vector<u8> bad = good;
        bad[i] ^= static_cast<u8>(1u << (i % 8));
        ASSERT_TRUE(write_whole_file(path.c_str(), bad));
        ScoreTable loaded;
        // Gives the table a row beforehand, so that a refused load has something to clear.
        add(loaded, entry(5));
        ASSERT_FALSE(loaded.load(path.c_str())) << "byte " << i;
        ASSERT_TRUE(is_empty(loaded)) << "byte " << i;
    }
}

// Files whose checksum is right but whose records the save never writes, and files cut short.
TEST_F(ScoreTableTest, ForgedAndShortFilesAreRefused) {
    ScoreTable saved;
    add(saved, entry(99));
    ASSERT_TRUE(saved.save(path.c_str()));
    const std::vector<u8> good = read_bytes(path);
    auto position_of = [](const std::vector<u8>& f, u32 record) { return f[3 * record] | (f[3 * record + 2] & 7) << 8; };
    // A saved file holds each position exactly once, so the fallback of record 0 is not reached
    // for positions below 1481.
    auto record_at = [&](const std::vector<u8>& f, u32 position) {
        for (u32 r = 0; r < 1481; ++r)
            if (static_cast<u32>(position_of(f, r)) == position) return r;
        return 0u;
    };
    using Forge = std::function<void(std::vector<u8>&)>;
    // 0xC9 with high bits 5 is 1481, one past the last position, and 0xFF with 7 is 2047, the
    // largest that fits. The masks keep the selector bits. A repeated position also means that
    // another one is absent.
    const std::pair<const char*, Forge> cases[] = {
        {"position 1481", [&](std::vector<u8>& f) { f[0] = 0xC9, f[2] = (f[2] & ~7) | 5; }},
        {"position 2047", [&](std::vector<u8>& f) { f[3] = 0xFF, f[5] |= 7; }},
        {"position twice", [&](std::vector<u8>& f) { f[3] = f[0], f[5] = (f[5] & ~7) | (f[2] & 7); }},
        {"valid byte of neither value",
         [&](std::vector<u8>& f) {
             const u32 r = record_at(f, 1480);
             // Scrambled with the record's own selector, so that it decodes to 0x00 and only the
             // meaning of the valid byte is wrong.
             f[3 * r + 1] = scramble_score_byte(0x00, f[3 * r + 2] >> 3);
         }},
        {"short", [&](std::vector<u8>& f) { f.resize(kScoreFileSize - 1); }},
        {"empty", [&](std::vector<u8>& f) { f.clear(); }},
    };
    for (const auto& [what, forge] : cases) {
        std::vector<u8> bad = good;
        forge(bad);
        // Full-sized files get a matching checksum again, so that the refusal must come from the
        // check of the records and not from the checksum.
        if (bad.size() == kScoreFileSize) {
            const u32 sum = score_file_checksum(bad.data(), 1481 * 3);
            for (int i = 0; i < 4; ++i) bad[1481 * 3 + i] = static_cast<u8>(sum >> (8 * i));
        }
        ASSERT_TRUE(write_whole_file(path.c_str(), bad));
        ScoreTable loaded;
        EXPECT_FALSE(loaded.load(path.c_str())) << what;
        EXPECT_TRUE(is_empty(loaded)) << what;
    }
    ScoreTable missing;
    EXPECT_FALSE(missing.load((path + ".none").c_str()));
    EXPECT_TRUE(is_empty(missing));
}

TEST_F(ScoreTableTest, LoadedNamesAreTerminated) {
    ScoreTable saved;
    ScoreEntry e = entry(10);
    saved.insert(&e);
    std::memset(saved.entries[0].copilot_name, 'N', 32);  // past what insert allows
    ASSERT_TRUE(saved.save(path.c_str()));
    ScoreTable loaded;
    ASSERT_TRUE(loaded.load(path.c_str()));
    // The saved name had no terminator in its 32 bytes, so a length of 31 shows that load ends it
    // by itself.
    EXPECT_EQ(std::strlen(loaded.entries[0].copilot_name), 31u);
}

}  // namespace
