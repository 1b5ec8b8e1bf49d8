// Sequence files and the expansion of sequence lists: refusal limits, bounded names and
// indices, the offsets across groups, and every read kept inside the list's length.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compat/crt/rand.h"
#include "content/level_file_writer.h"
#include "content/package_writer.h"
#include "scene/read_failure.h"
#include "scene/sequence_registry.h"
#include "tests/scene/scene_test_support.h"

namespace {

// One call made to the callback during an expansion. The names are held as copies, so they can be
// compared after expand_list has returned.
struct Call {
    u32 tick;
    std::string object, behaviour;
};
// A global because record_call is a plain function with no context argument. expand empties it
// before each run, so it holds the calls of the latest expansion.
std::vector<Call> calls;
u32 record_call(u32 tick, const char* object, const char* behaviour, f32, f32, u32, const u32*) {
    calls.push_back({tick, object, behaviour});
    // This is the count after the push, so the first call returns 1 rather than 0.
    return static_cast<u32>(calls.size());
}

// Builds a sequence with one record at tick 5, whose indices of 0 refer to the single object name
// and the single behaviour name. Index 1 is therefore already past either table.
content::SequenceFile one_instance(u32 duration, const std::string& object = "caca") {
    content::SequenceFile file;
    file.duration = duration;
    file.records.push_back({5, 0, 0, 1.0f, 2.0f, 2, {1, 2, 3, 4}});
    file.object_names = {object};
    file.behaviour_names = {"voar"};
    return file;
}

// BytesStream needs a mutable vector and refers to its bytes, hence the local copy. The failure
// text is cleared first, so an accepted file leaves it empty and no message carries over from an
// earlier parse.
bool parse(SequenceRegistry& registry, const std::vector<u8>& bytes, const char* name) {
    std::vector<u8> copy = bytes;
    BytesStream stream(copy);
    clear_scene_read_failure();
    return registry.parse(&stream, name);
}

// length is passed on separately from the size of the bytes, so a test can claim less than the
// blob holds and check that the rest is ignored.
bool expand(SequenceRegistry& registry, const std::vector<u8>& list, u32 length) {
    std::vector<u8> blob = list;
    // expand_list takes 32-bit words, so the blob is padded with zeros to a multiple of 4: 5 bytes
    // would become (5 + 3) & ~3 = 8. The padding is not added to length.
    blob.resize((blob.size() + 3) & ~size_t{3});
    calls.clear();
    return registry.expand_list(reinterpret_cast<const u32*>(blob.data()), length, record_call);
}
bool expand(SequenceRegistry& registry, const std::vector<u8>& list) {
    return expand(registry, list, static_cast<u32>(list.size()));
}

TEST(SequenceFileTest, LimitsAndRefusals) {
    struct Case {
        const char* what;
        content::SequenceFile file;
        bool accepted;
        const char* message;
    };
    content::SequenceFile records_over = one_instance(10), names_over = one_instance(10),
                          behaviours_over = one_instance(10), bad_object = one_instance(10),
                          bad_behaviour = one_instance(10), negative = one_instance(10);
    // The counts are raised to 1025 while the vectors still hold one element each, so the claimed
    // count alone has to cause the refusal.
    records_over.record_count = 1025;
    names_over.object_count = 1025;
    behaviours_over.behaviour_count = 1025;
    bad_object.records[0].object_index = 1;
    bad_behaviour.records[0].behaviour_index = 1;
    // Negative values do not fail the file, unlike an index past the end of its table: tick -1,
    // object index -1 and behaviour index -1 are each accepted.
    negative.records.push_back({-1, 0, 0});
    negative.records.push_back({3, -1, 0});
    negative.records.push_back({4, 0, -1});
    const Case cases[] = {
        {"duration 0", one_instance(0), false, "Dura\xE7\xE3o invalida"},
        {"duration 1", one_instance(1), true, ""},
        {"duration 400", one_instance(400), true, ""},
        {"duration 401", one_instance(401), false, "Dura\xE7\xE3o invalida"},
        {"duration -1", one_instance(0xFFFFFFFFu), false, "Dura\xE7\xE3o invalida"},
        {"1025 records", records_over, false, "Excesso de instancias."},
        {"1025 object names", names_over, false, "Excesso de nomes."},
        {"1025 behaviour names", behaviours_over, false, "Excesso de comportamentos."},
        {"object index past its table", bad_object, false, "Indice de objeto invalido."},
        {"behaviour index past its table", bad_behaviour, false, "Indice de comportamento invalido."},
        {"negative tick and indices", negative, true, ""},
    };
    for (const Case& c : cases) {
        // A fresh registry for each case, because they all use the name "s" and a name already
        // registered is refused.
        SequenceRegistry registry;
        EXPECT_EQ(parse(registry, content::write_sequence_file(c.file), "s"), c.accepted) << c.what;
        EXPECT_STREQ(scene_read_failure(), c.message) << c.what;
        EXPECT_EQ(registry.sequences.count, c.accepted ? 1u : 0u) << c.what;
    }
}

TEST(SequenceFileTest, EntriesCopyTheNamesAndDropUnusedRecords) {
    // The name fills all 32 bytes, so the entry must keep 31 characters and end with its own
    // terminator.
    content::SequenceFile file = one_instance(12, std::string(32, 'x'));  // no terminator
    file.records.push_back({-1, 0, 0});
    file.records.push_back({7, 0, 0, 3.0f, 4.0f, 5, {9, 9, 9, 9}});
    SequenceRegistry registry;
    ASSERT_TRUE(parse(registry, content::write_sequence_file(file), "Onda"));
    // Lookup ignores case: the sequence was registered as "Onda", and "onda" is refused further
    // down as the same name.
    Sequence* s = registry.find("ONDA");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->duration, 12u);
    // Of the three records the one with tick -1 is dropped, and the record at tick 7 moves up to
    // become entry 1.
    ASSERT_EQ(s->count, 2u);
    EXPECT_EQ(std::string(s->entries()[0].object), std::string(31, 'x'));
    EXPECT_STREQ(s->entries()[0].behaviour, "voar");
    EXPECT_EQ(s->entries()[0].tick_offset, 5u);
    EXPECT_EQ(s->entries()[0].params[3], 4u);
    EXPECT_EQ(s->entries()[1].tick_offset, 7u);
    EXPECT_EQ(s->entries()[1].x, 3.0f);
    EXPECT_EQ(s->entries()[1].type, 5u);
    // A second sequence of the same name is refused before anything is read.
    EXPECT_FALSE(parse(registry, content::write_sequence_file(one_instance(3)), "onda"));
    EXPECT_EQ(registry.sequences.count, 1u);
    // A file cut short reads as zeros: here no names, so the record's index is past its table.
    std::vector<u8> cut = content::write_sequence_file(one_instance(3));
    cut.resize(8 + 4 + 4 + 44);
    EXPECT_FALSE(parse(registry, cut, "cut"));
}

// Supplies a registry with three sequences of different durations. Each one's object name equals
// its sequence name, so a recorded call shows which sequence it came from.
class SequenceListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order within a group is drawn from this generator, so a fixed seed makes a run
        // repeatable. Tests that depend on the order seed it again.
        crt::srand(1);
        add("dez", 10);
        add("vinte", 20);
        add("cinco", 5);
    }
    void add(const std::string& name, u32 duration) {
        ASSERT_TRUE(parse(registry, content::write_sequence_file(one_instance(duration, name)), name.c_str()));
    }
    SequenceRegistry registry;
};

TEST_F(SequenceListTest, GroupsPlayOneAfterAnotherFromTheRunningOffset) {
    // Indexed by whether "dez" came first. Both elements must turn true over the 19 seeds, which
    // shows that the order inside a group really varies.
    bool orders_seen[2] = {false, false};
    for (unsigned seed = 1; seed < 20; ++seed) {
        crt::srand(seed);
        ASSERT_TRUE(expand(registry, content::write_sequence_list({{"dez", "vinte"}, {"cinco"}})));
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].tick, 5u);  // the entry's own offset of 5 ticks
        const bool ten_first = calls[0].object == "dez";
        orders_seen[ten_first] = true;
        // One unit of duration moves the offset by 10 ticks. After "dez" the next entry lands at
        // 10 * 10 + 5 = 105, and after "vinte" at 20 * 10 + 5 = 205.
        EXPECT_EQ(calls[1].tick, ten_first ? 105u : 205u);
        EXPECT_EQ(calls[2].object, "cinco");
        // The second group waits for the whole first one, whichever order that took: (10 + 20) *
        // 10 + 5 = 305.
        EXPECT_EQ(calls[2].tick, 305u);
    }
    EXPECT_TRUE(orders_seen[0] && orders_seen[1]);
}

TEST_F(SequenceListTest, ListsRefusedOrAcceptedByTheirBytes) {
    std::vector<u8> one = content::write_sequence_list({{"cinco"}});
    std::vector<u8> two_groups_claimed = one;
    // Byte 0 is the low byte of the group count, so the list now claims two groups while holding
    // the 40 bytes of one: 4 for the count, 4 for k and 32 for the name.
    two_groups_claimed[0] = 2;
    std::vector<u8> trailing = one;
    trailing[0] = 2;
    const std::vector<u8> extra = content::write_sequence_list({{"dez"}});
    // The first 4 bytes of extra are its own group count and are left out, so what is appended is
    // a bare second group.
    trailing.insert(trailing.end(), extra.begin() + 4, extra.end());
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        u32 length;
        bool accepted;
        int calls;  // -1: not counted
    };
    // Groups are expanded as they are reached: when the second is refused, the call for the first
    // has already been made, hence 1 call in a list that fails.
    const Case cases[] = {
        {"length 0", {}, 0, true, 0},
        {"no groups", content::write_sequence_list({}), 4, true, 0},
        {"an empty group", content::write_sequence_list({{}}), 8, true, 0},
        {"one group of one", one, static_cast<u32>(one.size()), true, 1},
        {"group count cut short", one, 3, false, 0},
        {"k cut short", one, 6, false, 0},
        {"name cut short", one, static_cast<u32>(one.size() - 1), false, 0},
        {"a group past the end", two_groups_claimed, static_cast<u32>(two_groups_claimed.size()), false, 1},
        // The bytes of a second group lie in the blob but past its length: never read.
        {"a group past the length", trailing, static_cast<u32>(one.size()), false, 1},
        {"a name not loaded", content::write_sequence_list({{"cinco", "nenhum"}}), 72, false, -1},
    };
    for (const Case& c : cases) {
        crt::srand(1);
        EXPECT_EQ(expand(registry, c.bytes, c.length), c.accepted) << c.what;
        if (c.calls >= 0) {
            EXPECT_EQ(calls.size(), static_cast<size_t>(c.calls)) << c.what;
        }
    }
    calls.clear();
    // Length 0 was accepted above with a callback; with neither a list nor a callback it is
    // refused.
    EXPECT_FALSE(registry.expand_list(nullptr, 0, nullptr));
}

// A group may hold 99 names but not 100. Each sequence has duration 1, so the calls are 10 ticks
// apart, from 5 for the first to 5 + 10 * 98 = 985 for the last.
TEST_F(SequenceListTest, GroupsOfNinetyNineShuffleIntoAPermutation) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) {
        names.push_back("s" + std::to_string(i));
        add(names.back(), 1);
    }
    std::vector<std::string> ninety_nine(names.begin(), names.begin() + 99);
    for (unsigned seed : {1u, 7u, 12345u}) {
        crt::srand(seed);
        ASSERT_TRUE(expand(registry, content::write_sequence_list({ninety_nine})));
        std::vector<std::string> played;
        for (size_t i = 0; i < calls.size(); ++i) {
            played.push_back(calls[i].object);
            EXPECT_EQ(calls[i].tick, 5u + 10u * i);
        }
        // The order depends on the seed, so both sides are sorted: equality then means that no
        // name was lost or played twice.
        std::sort(played.begin(), played.end());
        std::vector<std::string> expected = ninety_nine;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(played, expected);
    }
    EXPECT_FALSE(expand(registry, content::write_sequence_list({names})));
    // The oversized group is refused before its first call, so nothing of it has been played.
    EXPECT_TRUE(calls.empty());
}

}  // namespace
