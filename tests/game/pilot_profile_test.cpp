/*
 * Checks how a pilot profile is saved, loaded, edited and given new key bindings, down to the
 * single bytes of its file. Saving writes to the path in the global pilot_file_path, which loading
 * also sets, so the fixture points it at a temporary folder before each test. The photo table is
 * global too, and is filled by hand because the file stores photo titles that loading looks up
 * there. The capture tests drive the shared input manager and main window with simulated keys, and
 * must leave no key down or character pending for the tests after them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "content/pilot_file_writer.h"
#include "game/pilot_photos.h"
#include "game/pilot_profile.h"
#include "platform/binding_capture.h"
#include "platform/input_manager.h"
#include "platform/main_window.h"
#include "tests/platform/input_events.h"

// The profile's capture goes through the program's input manager.
InputManager input_manager(&main_window);

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, so a comparison with expected bytes fails
// instead of throwing.
std::vector<u8> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Encodes the profile so that two of them can be compared in one step. Only what goes into the
// file counts: fonts and the offered state of a name are outside the record.
std::vector<u8> record_of(const PilotProfile& p) {
    std::vector<u8> record(kPilotRecordSize);
    encode_pilot_record(p, record.data());
    return record;
}

// Lowest byte first, whatever the host's order: 1027 is 0x0403 and becomes 03 04 00 00.
void put_u32(std::vector<u8>& r, u32 at, u32 v) {
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<u8>(v >> (8 * i));
}
// Stores the float's bit pattern, not its rounded value: 1.0f is 0x3F800000 and becomes 00 00 80
// 3F.
void put_f32(std::vector<u8>& r, u32 at, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    put_u32(r, at, bits);
}

// Replaces the whole photo table without any image or device. The texture ids 100, 101 and so on
// stand for no real texture. Copying at most 31 characters into the zeroed rows keeps each name
// terminated.
void set_photos(std::initializer_list<const char*> names) {
    std::memset(pilot_photos, 0, sizeof pilot_photos);
    photo_count = 0;
    for (const char* name : names) {
        std::strncpy(pilot_photos[photo_count].name, name, 31);
        pilot_photos[photo_count].texture = photo_count + 100;
        ++photo_count;
    }
}

class PilotProfileTest : public ::testing::Test {
protected:
    // The three photos give rows 0 to 2 a title, which saving writes beside the row numbers.
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) /
                 ("pilots_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "ACE%20PILOT.pil").string();
        std::strcpy(pilot_file_path, path.c_str());
        set_photos({"ana", "bia", "cid"});
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    std::string path;
};

// The record of a fresh profile, laid out here from the field table rather than by the encoder.
std::vector<u8> fresh_record() {
    std::vector<u8> r(kPilotRecordSize, 0);
    put_f32(r, 0, 1.0f);
    // Both crew names have the same layout, 312 bytes long, so the second starts at 68 + 312 =
    // 380. The bytes not set here stay zero, including the rest of the text after "UNKNOWN".
    for (u32 field : {68u, 380u}) {
        std::memcpy(&r[field], "UNKNOWN", 7);
        put_f32(r, field + 256, 0.6f);
        put_u32(r, field + 264, 20);
        put_u32(r, field + 280, 1);
        put_f32(r, field + 284, -0.95414f);
        put_f32(r, field + 288, 0.47492f);
        put_f32(r, field + 292, 0.003f);
        put_f32(r, field + 296, 0.015f);
        put_u32(r, field + 304, 1);
    }
    // Eight one-byte flags for each gun category: the first gun of all four is owned, at 696, 704,
    // 712 and 720. The ship flags follow at 696 + 32 = 728.
    for (u32 category = 0; category < 4; ++category) r[696 + 8 * category] = 1;
    r[696 + 8 * 2 + 1] = 1;  // special gun 1
    r[728] = r[729] = 1;
    r[736] = 1;
    put_u32(r, 752, 1);
    // The default codes of the two control blocks, which lie 116 bytes apart. The first word of a
    // block stays zero, so the codes begin at offset 4, and the twelfth is written separately at
    // offset 48.
    const u32 keys[11] = {0, 0xCD, 0xCB, 0, 0xC8, 0xD0, 0x1D, 0x2A, 0x2C, 0x2D, 0x1F};
    const u32 mouse[11] = {1, 1024, 1027, 1, 1028, 1025, 0x9C, 0x51, 0x50, 0x4F, 257};
    for (int i = 0; i < 11; ++i) {
        put_u32(r, 756 + 4 + 4 * i, keys[i]);
        put_u32(r, 872 + 4 + 4 * i, mouse[i]);
    }
    put_u32(r, 756 + 48, 0x1E);
    put_u32(r, 872 + 48, 256);
    put_f32(r, 756 + 68, 0.5f);
    put_f32(r, 872 + 68, 0.5f);
    return r;
}

TEST_F(PilotProfileTest, FreshProfileFileIsTheInvertedRecordItsSumAndThePhotoTitles) {
    PilotProfile profile;
    // Differs from photo[0], which stays 0, so that the two titles in the file cannot be swapped
    // unnoticed: "ana" for row 0 and "cid" for row 2.
    profile.photo[1] = 2;
    profile.save();
    const std::vector<u8> file = read_bytes(path);
    // 1020 bytes of record, 4 of sum and two titles of 32 bytes each.
    ASSERT_EQ(file.size(), 1088u);
    // The record opens with 1.0f, stored as 00 00 80 3F; inverting each byte gives FF FF 7F C0.
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xFF);
    EXPECT_EQ(file[2], 0x7F);
    EXPECT_EQ(file[3], 0xC0);

    std::vector<u8> record = fresh_record();
    put_u32(record, 64, 2);
    u32 sum = 0;
    std::vector<u8> expected(1088, 0);
    for (u32 i = 0; i < kPilotRecordSize; ++i) {
        // The sum is taken over the plain bytes, before inversion. The sum itself and the titles
        // after it are stored uninverted.
        sum += record[i];
        expected[i] = static_cast<u8>(~record[i]);
    }
    put_u32(expected, 1020, sum);
    std::memcpy(&expected[1024], "ana", 3);
    std::memcpy(&expected[1056], "cid", 3);
    for (u32 i = 0; i < 1088; ++i) ASSERT_EQ(file[i], expected[i]) << "byte " << i;
    // Only the finished file is left: the temporary one was renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(PilotProfileTest, SavedProfileLoadsBackWholeAndKeepsTheFieldsFonts) {
    // The values differ from a fresh profile's, so a field that saving or loading dropped would
    // show up in the comparison of the records.
    PilotProfile saved;
    saved.credits = 123456;
    saved.copilot_enabled = 1;
    saved.editing_pilot = 0;
    saved.selected_ship[1] = 1;
    saved.browsed_ship[0] = 7;
    saved.selected_gun[GUN_SPECIAL][0] = 1;
    saved.browsed_gun[GUN_EXTREME][1] = 5;
    saved.owned_guns[GUN_FRONTAL][3] = 1;
    saved.owned_ships[4] = 1;
    saved.photo[0] = 2;
    saved.photo[1] = 1;
    std::strcpy(saved.pilot_name.text, "ACE PILOT");
    saved.pilot_name.caret = 4;
    saved.pilot_name.first_visible = 2;
    saved.pilot_name.visible_count = 7;
    // A byte above 0x7F must survive the round trip as it is.
    std::strcpy(saved.copilot_name.text, "JO\xC3O");
    saved.copilot_controls.mouse_speed = 0.75f;
    saved.copilot_controls.frontal_gun = 523;
    saved.pilot_controls.escape_direction = -1.0f;
    saved.pilot_controls.button_states[5] = 1;
    saved.capture_slot = 9;
    saved.save();

    PilotProfile loaded;
    // A marker that is never dereferenced. Fonts are pointers of the running program and cannot
    // come from the file, so loading has to leave the ones already set in place.
    auto* const font = reinterpret_cast<ID3DXFont*>(0x1234);
    loaded.pilot_name.font = font;
    loaded.copilot_name.font = font;
    ASSERT_TRUE(loaded.load(path.c_str()));
    EXPECT_EQ(record_of(loaded), record_of(saved));
    EXPECT_EQ(loaded.pilot_name.font, font);
    EXPECT_EQ(loaded.copilot_name.font, font);
    EXPECT_STREQ(pilot_file_path, path.c_str());
}

// The crew name a fresh profile offers gives way to the first letter typed. Whether a name is
// offered is no part of the file: a loaded name is offered again while it is still "UNKNOWN".
TEST_F(PilotProfileTest, TheOfferedCrewNameGivesWayAndIsNoPartOfTheFile) {
    PilotProfile profile;
    EXPECT_TRUE(profile.pilot_name.is_offered());
    EXPECT_TRUE(profile.copilot_name.is_offered());
    profile.save();
    const std::vector<u8> offered = read_bytes(path);
    // Only the offer is withdrawn; the text is still "UNKNOWN". The second save must match the
    // first byte for byte.
    profile.pilot_name.offered_text = profile.copilot_name.offered_text = nullptr;
    profile.save();
    EXPECT_EQ(read_bytes(path), offered);

    profile.reset();
    // Typed in lower case, stored as a capital. The whole offered name goes, not just one letter
    // of it.
    main_window.last_char = 'j';
    EXPECT_EQ(profile.edit_current_name(), 1);  // saved
    EXPECT_STREQ(profile.pilot_name.text, "J");
    EXPECT_STREQ(profile.copilot_name.text, "UNKNOWN");

    PilotProfile loaded;
    // With both offers withdrawn beforehand, the offer seen after loading can only have been made
    // by the load: none for "J", one for "UNKNOWN".
    loaded.pilot_name.offered_text = loaded.copilot_name.offered_text = nullptr;
    ASSERT_TRUE(loaded.load(path.c_str()));
    EXPECT_STREQ(loaded.pilot_name.text, "J");
    EXPECT_FALSE(loaded.pilot_name.is_offered());
    EXPECT_TRUE(loaded.copilot_name.is_offered());
    // The co-pilot has to be enabled first, because without one the switch to editing the co-pilot
    // is ignored.
    loaded.set_copilot(true);
    loaded.set_editing_pilot(false);
    main_window.last_char = 'b';
    EXPECT_EQ(loaded.edit_current_name(), 1);
    EXPECT_STREQ(loaded.copilot_name.text, "B");
    main_window.last_char = 'o';
    loaded.set_editing_pilot(true);
    EXPECT_EQ(loaded.edit_current_name(), 1);
    EXPECT_STREQ(loaded.pilot_name.text, "JO");  // the player's own name edits at its caret
    // The window is shared by the tests, so no typed character may be left waiting in it.
    main_window.last_char = 0;
}

TEST_F(PilotProfileTest, LoadClearsTheRunTimeWordsAndOwnsShipOne) {
    PilotProfile saved;
    saved.reserved_744 = 5;
    saved.capturing = 1;
    saved.owned_ships[1] = 0;
    saved.save();
    PilotProfile loaded;
    // Cleared in the loading profile as well as in the file, so the ownership checked below can
    // come only from the load itself.
    loaded.owned_ships[1] = 0;
    ASSERT_TRUE(loaded.load(path.c_str()));
    EXPECT_EQ(loaded.reserved_744, 0u);
    EXPECT_FALSE(loaded.is_capturing());
    EXPECT_TRUE(loaded.owns_ship(1));
}

TEST_F(PilotProfileTest, PhotoTitlesPickTheLastLoadedPhotoOfThatName) {
    struct Case {
        const char* title;
        std::initializer_list<const char*> loaded;
        // The row that photo[0] must hold after loading. Each file stores row 3, so 3 means that
        // no title matched. In the third case rows 0 and 2 both match "cid", and 2 is taken.
        u32 expected;
    };
    const Case cases[] = {
        {"bia", {"bia", "cid", "ana"}, 0},
        {"BIA", {"ana", "bia"}, 1},               // letter case does not count
        {"cid", {"cid", "ana", "CID"}, 2},        // the last match wins
        {"zed", {"ana", "bia"}, 3},               // no longer loaded: the stored row stays
        {"x..y", {"x..y", "ana"}, 3},             // not a plain title: never matched
        {"ft\\ana", {"ana", "ft\\ana"}, 3},
        {"", {"ana"}, 3},
    };
    for (const Case& c : cases) {
        PilotProfile saved;
        saved.photo[0] = 3;
        // The file is built directly instead of saved, because saving would write the title
        // belonging to the stored row, while these cases need a title chosen freely.
        std::vector<u8> record = record_of(saved);
        ASSERT_TRUE(write_whole_file(path.c_str(), build_pilot_file(record.data(), c.title, "ana")));
        // The table must be in place before the load, which is when titles are turned into rows.
        set_photos(c.loaded);
        PilotProfile loaded;
        ASSERT_TRUE(loaded.load(path.c_str())) << c.title;
        EXPECT_EQ(loaded.get_photo(0), c.expected) << c.title;
    }
}

TEST_F(PilotProfileTest, FileFailingItsSumIsKeptAsideAndTheFreshProfileReplacesIt) {
    PilotProfile original;
    original.credits = 500;
    original.save();
    std::vector<u8> damaged = read_bytes(path);
    // The stored byte 0xFF becomes 0xFE, which decodes to 1 instead of 0. The record then adds up
    // to one more than the stored sum.
    damaged[0] ^= 0x01;
    ASSERT_TRUE(write_whole_file(path.c_str(), damaged));

    PilotProfile profile;
    // A marker: a failed load must leave the profile as it was, not half filled.
    profile.credits = 7;
    EXPECT_FALSE(profile.load(path.c_str()));
    EXPECT_EQ(profile.credits, 7u);
    // The damaged file has been renamed, not copied, so its old name is free for the fresh
    // profile.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(read_bytes(path + ".bad"), damaged);

    // What the cockpit does next.
    profile.reset();
    profile.save();
    PilotProfile reloaded;
    EXPECT_TRUE(reloaded.load(path.c_str()));
    EXPECT_EQ(reloaded.credits, 0u);
    EXPECT_EQ(read_bytes(path + ".bad"), damaged);

    // A second damaged file does not replace the first one kept aside.
    ASSERT_TRUE(write_whole_file(path.c_str(), damaged));
    // With ".bad" already taken, the next file goes to ".bad2".
    EXPECT_FALSE(profile.load(path.c_str()));
    EXPECT_TRUE(fs::exists(path + ".bad"));
    EXPECT_EQ(read_bytes(path + ".bad2"), damaged);
}

TEST_F(PilotProfileTest, MissingFileFailsWithoutKeepingAnythingAside) {
    PilotProfile profile;
    EXPECT_FALSE(profile.load((folder / "nobody.pil").string().c_str()));
    // Even a failed load makes its path the current one, so a save that follows creates the file
    // under that name.
    EXPECT_STREQ(pilot_file_path, (folder / "nobody.pil").string().c_str());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0);
}

// Files with a correct sum whose content a profile must not take, and the limits it may.
TEST_F(PilotProfileTest, ContentOutsideTheTablesIsRefusedAsAWhole) {
    using Change = std::function<void(PilotProfile&)>;
    struct Case {
        const char* what;
        Change change;
        bool accepted;
        // The length the file is cut to. Cases about content leave it at the full size.
        u32 size = kPilotFileSize;
    };
    // Most cases step just past one limit. The fresh name "UNKNOWN" has seven letters, so caret 8
    // is outside it, and a shown part of 250 characters from position 7 ends at 257, beyond the
    // 256-byte buffer. The short files end one byte before the record is complete, halfway through
    // the sum, and one byte before the last title is complete.
    const Case cases[] = {
        {"unterminated name", [](PilotProfile& p) { std::memset(p.pilot_name.text, 'A', 256); }, false},
        {"name longer than max_length",
         [](PilotProfile& p) { std::strcpy(p.copilot_name.text, "ABCDEFGHIJKLMNOPQRSTU"); }, false},
        {"max_length 21", [](PilotProfile& p) { p.pilot_name.max_length = 21; }, false},
        {"max_length negative", [](PilotProfile& p) { p.copilot_name.max_length = -1; }, false},
        {"caret past the text", [](PilotProfile& p) { p.pilot_name.caret = 8; }, false},
        {"caret negative", [](PilotProfile& p) { p.pilot_name.caret = -1; }, false},
        {"first shown past the caret",
         [](PilotProfile& p) { p.copilot_name.caret = 2, p.copilot_name.first_visible = 3; }, false},
        {"shown count negative", [](PilotProfile& p) { p.pilot_name.visible_count = -1; }, false},
        {"shown part past the buffer",
         [](PilotProfile& p) { p.pilot_name.caret = p.pilot_name.first_visible = 7, p.pilot_name.visible_count = 250; },
         false},
        {"selected ship 8", [](PilotProfile& p) { p.selected_ship[1] = 8; }, false},
        {"browsed ship 8", [](PilotProfile& p) { p.browsed_ship[0] = 8; }, false},
        {"selected gun 8", [](PilotProfile& p) { p.selected_gun[GUN_EXTREME][1] = 8; }, false},
        {"browsed gun 8", [](PilotProfile& p) { p.browsed_gun[GUN_FRONTAL][0] = 8; }, false},
        {"photo 50", [](PilotProfile& p) { p.photo[1] = 50; }, false},
        {"capture slot 10", [](PilotProfile& p) { p.capture_slot = 10; }, false},
        {"record cut short", [](PilotProfile&) {}, false, 1019},
        {"sum cut short", [](PilotProfile&) {}, false, 1022},
        {"photo titles cut short", [](PilotProfile&) {}, false, 1087},
        {"empty file", [](PilotProfile&) {}, false, 0},
        {"limits", [](PilotProfile& p) {
             // Each value sits exactly on its limit: 20 letters with the caret after the last, a
             // max_length of 7 for the seven letters of "UNKNOWN", and the last row of each table,
             // 7 for ships and guns and 49 for photos.
             std::strcpy(p.pilot_name.text, "ABCDEFGHIJKLMNOPQRST");
             p.pilot_name.caret = 20;
             p.pilot_name.first_visible = 20;
             p.pilot_name.visible_count = 1;
             p.copilot_name.max_length = 7;
             p.selected_ship[0] = p.browsed_ship[1] = 7;
             p.selected_gun[GUN_SPECIAL][1] = p.browsed_gun[GUN_ADVANCED][0] = 7;
             p.photo[0] = 49;
             p.capture_slot = 9;
         }, true},
    };
    for (const Case& c : cases) {
        PilotProfile stored;
        c.change(stored);
        std::vector<u8> record = record_of(stored);
        // No loaded photo is called "nobody", so the stored rows survive the load and the accepted
        // record can be compared whole.
        std::vector<u8> file = build_pilot_file(record.data(), "nobody", "nobody");
        // Cut only after the sum was computed over the full record, so the length is the sole
        // thing wrong with the short files.
        file.resize(c.size);
        ASSERT_TRUE(write_whole_file(path.c_str(), file));

        PilotProfile profile;
        profile.credits = 77;
        // The comparison with this shows that a refused file changes no field of the record, not
        // even those read before the bad one.
        const std::vector<u8> before = record_of(profile);
        EXPECT_EQ(profile.load(path.c_str()), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(record_of(profile), record) << c.what;
        } else {
            EXPECT_EQ(record_of(profile), before) << c.what;
            EXPECT_TRUE(fs::exists(path + ".bad")) << c.what;
        }
        fs::remove(path);
        // Otherwise the next refused file would be kept as ".bad2" and the check for ".bad" would
        // pass on an old file. Removing a file that does not exist is no error.
        fs::remove(path + ".bad");
    }
}

TEST_F(PilotProfileTest, CrewSwitchesAndPurchases) {
    PilotProfile p;
    p.set_editing_pilot(false);  // no co-pilot: stays on the pilot
    EXPECT_TRUE(p.is_editing_pilot());
    // Valid guns are 0 to 7, so 8 says that there is no other crew member.
    EXPECT_EQ(p.get_other_crew_gun(GUN_FRONTAL), 8u);

    p.set_copilot(true);
    p.select_gun(GUN_SPECIAL, 1);  // the pilot's
    p.set_editing_pilot(false);
    EXPECT_FALSE(p.is_editing_pilot());
    EXPECT_EQ(p.get_current_name_field(), &p.copilot_name);
    EXPECT_EQ(p.get_other_crew_gun(GUN_SPECIAL), 1u);
    p.set_copilot(false);  // disabling selects the pilot
    EXPECT_TRUE(p.is_editing_pilot());
    EXPECT_FALSE(p.has_copilot());

    // Buying needs credits of at least the cost, and never buys an owned item again.
    p.credits = 9999998;
    EXPECT_FALSE(p.buy_ship(2));
    p.credits = 9999999;
    EXPECT_TRUE(p.buy_ship(2));
    EXPECT_EQ(p.get_credits(), 0u);
    EXPECT_TRUE(p.owns_ship(2));
    p.credits = 9999999;
    EXPECT_FALSE(p.buy_ship(2));
    EXPECT_FALSE(p.buy_gun(GUN_SPECIAL, 1));  // owned from the start
    // The two refusals before this took nothing, so the full 9999999 is still there, and this gun
    // uses all of it.
    EXPECT_TRUE(p.buy_gun(GUN_ADVANCED, 5));
    EXPECT_TRUE(p.owns_gun(GUN_ADVANCED, 5));
    EXPECT_EQ(p.get_credits(), 0u);
    EXPECT_FALSE(p.buy_ship(8));
    EXPECT_FALSE(p.buy_gun(4, 0));

    // Indices outside their tables are not taken, so the file stays one that loads.
    p.select_ship(8);
    p.select_gun(GUN_FRONTAL, 8);
    p.set_current_photo(50);
    p.set_browsed_ship(8);
    EXPECT_EQ(p.get_current_ship(), 0u);
    EXPECT_EQ(p.get_current_gun(GUN_FRONTAL), 0u);
    EXPECT_EQ(p.get_current_photo(), 0u);
    EXPECT_EQ(p.get_browsed_ship(), 0u);

    // Each of these saved: the file holds the last state.
    PilotProfile from_file;
    // The test never calls save() itself, so whatever the file holds was written by the setters
    // and purchases.
    ASSERT_TRUE(from_file.load(path.c_str()));
    EXPECT_EQ(record_of(from_file), record_of(p));
}

TEST_F(PilotProfileTest, SaveThatCannotOpenThrowsButSettersGoOn) {
    // The folder "missing" is never created, so no file can be opened in it.
    const std::string unreachable = (folder / "missing" / "x.pil").string();
    std::strcpy(pilot_file_path, unreachable.c_str());
    PilotProfile p;
    try {
        p.save();
        FAIL() << "no message";
    } catch (const char* message) {
        // The text is compared byte by byte, with the accented letters as single bytes rather than
        // UTF-8.
        EXPECT_STREQ(message, "Impossivel abrir arquivo para grava\xE7\xE3o.");
    }
    p.select_ship(1);  // logs the failure instead of ending the game
    EXPECT_EQ(p.get_current_ship(), 1u);
}

TEST_F(PilotProfileTest, CaptureBlinkBouncesBetweenZeroAndOneWithoutACapture) {
    // This flag is global; were it still set, the step would work on a capture instead of only
    // moving the blink.
    binding_capture_active = 0;
    PilotProfile p;
    p.capture_slot = 4;
    // The blink moves by ten times the elapsed seconds, starting from 1. 0.05 s takes it down to
    // 0.5, then 0.06 s would reach -0.1, so it stops at 0 and turns round. 0.2 s would overshoot
    // to 2, so it stops at 1 and turns again.
    p.capture_blink_step = -1.0f;
    EXPECT_TRUE(p.step_binding_capture(0.05f));
    EXPECT_FLOAT_EQ(p.get_binding_blink(4), 0.5f);
    EXPECT_TRUE(p.step_binding_capture(0.06f));
    EXPECT_FLOAT_EQ(p.get_binding_blink(4), 0.0f);
    EXPECT_FLOAT_EQ(p.capture_blink_step, 1.0f);
    EXPECT_TRUE(p.step_binding_capture(0.2f));
    EXPECT_FLOAT_EQ(p.get_binding_blink(4), 1.0f);
    EXPECT_FLOAT_EQ(p.capture_blink_step, -1.0f);
    // Slots other than the one last captured stay at full brightness.
    EXPECT_FLOAT_EQ(p.get_binding_blink(3), 1.0f);
}

// A key captured for the pilot must be unique across both crews only when there are two.
TEST_F(PilotProfileTest, CapturedKeyIsCheckedAgainstTheOtherCrewOnlyWithACopilot) {
    using namespace input_test;
    // The window is made once and then reused, so this works whichever capture test runs first, or
    // alone.
    if (!main_window.hwnd) main_window = make_window();
    const struct {
        bool copilot;
        u32 code;  // of the pilot's frontal gun afterwards
    } cases[] = {{false, 0x10}, {true, BINDING_ALREADY_USED}};
    for (const auto& c : cases) {
        PilotProfile p;
        p.copilot_enabled = c.copilot;
        // Set in both cases, so copilot_enabled alone decides whether Q counts as taken.
        p.copilot_controls.special_gun = 0x10;  // Q
        p.start_binding_capture(6);
        ASSERT_TRUE(binding_capture_active);
        // Set beforehand, so that the 0 found after the capture shows it was cleared.
        mouse_state.clicked = 1;
        input_testing::dik_down(DIK_Q);
        // False means that a capture had this frame; once none is running, the step returns true
        // again.
        EXPECT_FALSE(p.step_binding_capture(0.016f));
        EXPECT_EQ(p.pilot_controls.frontal_gun, c.code);
        if (c.code == BINDING_ALREADY_USED) {
            EXPECT_TRUE(binding_capture_active);  // started again for another key
            // Q is let go so that W is the only key down for the restarted capture.
            input_testing::dik_up(DIK_Q);
            input_testing::dik_down(DIK_W);
            EXPECT_FALSE(p.step_binding_capture(0.016f));
            EXPECT_EQ(p.pilot_controls.frontal_gun, 0x11u);
        }
        EXPECT_FALSE(binding_capture_active);
        EXPECT_EQ(mouse_state.clicked, 0);  // the press did not reach the cockpit
        EXPECT_FLOAT_EQ(p.get_binding_blink(6), 1.0f);
        EXPECT_TRUE(p.step_binding_capture(0.016f));
        PilotProfile saved;
        // The binding saves itself when it is made; nothing here calls save().
        ASSERT_TRUE(saved.load(path.c_str()));
        EXPECT_EQ(saved.pilot_controls.frontal_gun, p.pilot_controls.frontal_gun);
        // The key state outlasts the profile, so the next case must start with neither key down.
        input_testing::dik_up(DIK_Q);
        input_testing::dik_up(DIK_W);
        drain();
    }
}

// A collision whose restart cannot take the devices: the program's input manager fails its init
// once, because another input manager holds the exclusive mouse at that moment. "ALREADY USED"
// must not stay in the slot (nothing would ever take it out, and it would be saved).
TEST_F(PilotProfileTest, ACollisionWhoseRestartFailsGivesTheSlotItsCodeBack) {
    using namespace input_test;
    if (!main_window.hwnd) main_window = make_window();
    PilotProfile p;
    p.copilot_enabled = 1;
    p.copilot_controls.special_gun = 0x10;  // Q
    const u32 before = p.pilot_controls.frontal_gun;
    // If the slot already held Q, getting the old code back could not be told from keeping the new
    // one.
    ASSERT_NE(before, 0x10u);
    p.start_binding_capture(6);
    ASSERT_TRUE(binding_capture_active);

    // The focus goes and comes back: the capture's mouse is lost, and another manager takes it.
    input_testing::focus_lost();
    drain();
    input_testing::focus_gained();
    drain();
    InputManager holder(&main_window);
    // Holds the mouse until its shutdown below, so the restart after the collision finds it taken.
    ASSERT_TRUE(holder.init(false, true, false));

    input_testing::dik_down(DIK_Q);
    // Q collides with the co-pilot's gun, the restart fails, and the capture ends within this one
    // step with the earlier code back in the slot.
    EXPECT_FALSE(p.step_binding_capture(0.016f));
    EXPECT_FALSE(binding_capture_active);
    EXPECT_EQ(p.pilot_controls.frontal_gun, before);
    EXPECT_FLOAT_EQ(p.get_binding_blink(6), 1.0f);
    // Nothing the failed start made is kept.
    EXPECT_EQ(input_manager.keyboard_device, nullptr);
    EXPECT_EQ(input_manager.mouse_device, nullptr);

    holder.shutdown();
    EXPECT_TRUE(p.step_binding_capture(0.016f));
    // 40 steps of 0.1 s make 4 s. The old code must still be there afterwards, both in the profile
    // and in the file.
    for (int frame = 0; frame < 40; ++frame) p.step_binding_capture(0.1f);  // past the 3 s display
    p.save();
    PilotProfile saved;
    ASSERT_TRUE(saved.load(path.c_str()));
    EXPECT_EQ(saved.pilot_controls.frontal_gun, before);
}

// The key that makes a binding is the capture's: neither while the capture waits for it nor
// after it has bound does its character reach the crew member's name.
TEST_F(PilotProfileTest, KeysOfACaptureDoNotTypeIntoTheName) {
    using namespace input_test;
    if (!main_window.hwnd) main_window = make_window();
    PilotProfile p;
    std::strcpy(p.pilot_name.text, "ACE");
    p.pilot_name.caret = 3;
    p.start_binding_capture(6);
    ASSERT_TRUE(binding_capture_active);
    main_window.last_char = 'q';
    // 0 means that the name was not edited, although the character is still waiting in the window.
    EXPECT_EQ(p.edit_current_name(), 0);
    EXPECT_STREQ(p.pilot_name.text, "ACE");

    input_testing::dik_down(DIK_Q);
    EXPECT_FALSE(p.step_binding_capture(0.016f));
    ASSERT_FALSE(binding_capture_active);
    // The step that binds also clears the pending character and key. Without that, the "q" would
    // reach the name on the next edit, when no capture is left to hold it back.
    EXPECT_EQ(main_window.last_char, 0u);
    EXPECT_EQ(main_window.last_key_index, 0u);
    EXPECT_EQ(p.edit_current_name(), 0);
    EXPECT_STREQ(p.pilot_name.text, "ACE");

    main_window.last_char = 'q';  // typed afterwards, with no capture: the name takes it
    // The control case: the same character is taken at caret 3 and capitalised, so the earlier
    // refusals were due to the capture.
    EXPECT_EQ(p.edit_current_name(), 1);
    EXPECT_STREQ(p.pilot_name.text, "ACEQ");
    input_testing::dik_up(DIK_Q);
    drain();
}

}  // namespace
