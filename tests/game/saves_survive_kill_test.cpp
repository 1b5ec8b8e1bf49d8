// A save cut off at any instant leaves its file as it was before that save or as the save wrote
// it, never a mix and never missing. A child process saves in a loop, each save a new content
// numbered n and announced to the parent before it starts; the parent kills the child at once at
// varied instants, then loads the file and finds which content it holds. Every file the game
// saves is a row: the pilot file, the two score tables and the settings store.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "compat/win32/win32_testing.h"
#include "game/pilot_photos.h"
#include "game/pilot_profile.h"
#include "game/score_table.h"
#include "platform/input_manager.h"
#include "platform/main_window.h"
#include "platform/registry_key.h"

// The profile's binding capture goes through the program's input manager.
InputManager input_manager(&main_window);

namespace {

namespace fs = std::filesystem;

constexpr int kKills = 300;
constexpr i64 kUnreadable = -1;

// ---- the pilot file ----

constexpr const char* kPilotPath = ".\\pilotos\\ACE.pil";

std::string pilot_name_of(u32 n) { return "ACE " + std::to_string(n % 100000); }

void save_pilot(u32 n) {
    PilotProfile profile;
    profile.credits = n;
    std::strcpy(profile.pilot_name.text, pilot_name_of(n).c_str());
    profile.pilot_name.caret = static_cast<i32>(std::strlen(profile.pilot_name.text));
    profile.selected_ship[0] = 1;
    profile.selected_gun[n % kGunCategoryCount][0] = 0;
    std::strcpy(pilot_file_path, kPilotPath);
    profile.save();
}

i64 load_pilot() {
    PilotProfile profile;
    if (!profile.load(kPilotPath)) return kUnreadable;
    if (pilot_name_of(profile.credits) != profile.pilot_name.text || profile.selected_ship[0] != 1) return kUnreadable;
    return profile.credits;
}

// ---- the score tables ----

ScoreTable score_table_of(u32 n, bool two_players) {
    ScoreTable table;
    table.random_word = static_cast<u16>(n);
    for (int row = 0; row < kScoreRows; ++row) {
        ScoreEntry& e = table.entries[row];
        e.score_2 = two_players ? n % 1000 : 0;
        e.total_score = n * 10 + static_cast<u32>(kScoreRows - 1 - row) + e.score_2;
        e.score_1 = e.total_score - e.score_2;
        e.game_time_1 = e.game_time_2 = static_cast<f32>(n % 4096) * 0.25f;
        std::snprintf(e.pilot_name, sizeof e.pilot_name, "P%u-%d", n, row);
        std::strcpy(e.pilot_photo, "ana");
        std::strcpy(e.copilot_name, two_players ? "Bia" : "Nobody");
        std::strcpy(e.copilot_photo, two_players ? "bia" : "nobody");
    }
    return table;
}

template <bool two_players>
const char* score_path() {
    return two_players ? ".\\pilotos\\multi.pqz" : ".\\pilotos\\single.pqz";
}

template <bool two_players>
void save_scores(u32 n) {
    score_table_of(n, two_players).save(score_path<two_players>());
}

template <bool two_players>
i64 load_scores() {
    ScoreTable table;
    if (!table.load(score_path<two_players>())) return kUnreadable;
    const u32 n = (table.entries[0].total_score - table.entries[0].score_2 - (kScoreRows - 1)) / 10;
    const ScoreTable expected = score_table_of(n, two_players);
    if (table.random_word != expected.random_word || table.valid != expected.valid ||
        std::memcmp(table.entries, expected.entries, sizeof table.entries) != 0)
        return kUnreadable;
    return n;
}

// ---- the settings store ----

// Of a length that changes from save to save, so that a cut file is shorter or longer.
std::string level_setting_of(u32 n) { return "Fase" + std::to_string(n) + std::string(n % 61, '_'); }

void prepare_settings() {
    RegistryKey key;
    write_default_settings(&key);
}

void save_settings(u32 n) {
    RegistryKey key;
    if (key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY)) key.set_string(SETTING_LEVEL, level_setting_of(n).c_str());
}

// Every default the store was given must still be there beside the value the saves change.
i64 load_settings() {
    RegistryKey key;
    if (!key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY)) return kUnreadable;
    char text[128] = {};
    u8 byte = 0;
    u32 dword = 0;
    if (!key.get_string(SETTING_RESOLUTION, text, sizeof text) || std::strcmp(text, "640x480") != 0) return kUnreadable;
    for (const char* name : {SETTING_FULL_SCREEN, SETTING_LIGHTS, SETTING_SHADOWS, SETTING_EFFECTS, SETTING_SOUND_3D})
        if (!key.get_byte(name, &byte) || byte != 1) return kUnreadable;
    if (!key.get_byte(SETTING_REDUCED_TEXTURES, &byte) || byte != 0) return kUnreadable;
    if (!key.get_dword(SETTING_QUALITY, &dword) || dword != 4) return kUnreadable;
    for (const char* name : {SETTING_SOUND_QUALITY, SETTING_SOUND_VOLUME, SETTING_MUSIC_VOLUME})
        if (!key.get_dword(name, &dword) || dword != 100) return kUnreadable;
    if (!key.get_string(SETTING_LEVEL, text, sizeof text)) return 0;  // before the first save
    const u32 n = static_cast<u32>(std::strtoul(text + 4, nullptr, 10));
    return level_setting_of(n) == text ? static_cast<i64>(n) : kUnreadable;
}

// ---- the test ----

struct SavedFile {
    const char* name;
    const char* folder;  // where the file lives, relative to the game folder
    const char* file;    // its name there
    void (*prepare)();
    void (*save)(u32 n);
    i64 (*load)();       // the content number the file holds, or kUnreadable
    bool pilot_listing;  // the pilot panel lists the folder
};

void PrintTo(const SavedFile& kind, std::ostream* out) { *out << kind.name; }

void nothing_to_prepare() {}

const SavedFile kSavedFiles[] = {
    {"pilot", "pilotos", "ACE.pil", nothing_to_prepare, save_pilot, load_pilot, true},
    {"single_scores", "pilotos", "single.pqz", nothing_to_prepare, save_scores<false>, load_scores<false>, false},
    {"multi_scores", "pilotos", "multi.pqz", nothing_to_prepare, save_scores<true>, load_scores<true>, false},
    {"settings", "config/korvan", "registry", prepare_settings, save_settings, load_settings, false},
};

// Child: saves contents first, first + 1, ... until it is killed; each number is announced
// before its save starts.
void save_until_killed(const SavedFile& kind, u32 first, win32_testing::ChildProcess& self) {
    for (u32 n = first;; ++n) {
        if (!self.announce(n)) return;
        kind.save(n);
    }
}

// The last number the child announced, once it is dead (its announcements then end).
i64 last_announced(win32_testing::ChildProcess& child) {
    i64 last = kUnreadable;
    u32 n;
    while (child.next(&n)) last = n;
    return last;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

class SavesSurviveKill : public ::testing::TestWithParam<SavedFile> {
protected:
    void SetUp() override {
        root = fs::path(KORVAN_TEST_OUTPUT) / "saves_survive_kill" / (GetParam().name + std::to_string(win32_testing::process_id()));
        fs::remove_all(root);
        fs::create_directories(root / "pilotos");
        fs::create_directories(root / "config");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        fs::current_path(root);
        photo_count = 0;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::current_path(KORVAN_TEST_OUTPUT, ignored);
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_P(SavesSurviveKill, FileHoldsTheContentBeforeOrAfterTheSaveThatWasCut) {
    const SavedFile& kind = GetParam();
    kind.prepare();
    // A few saves in this process: they must load back, and they measure one save's length, over
    // which the kills are spread.
    constexpr u32 kWarmUp = 8;
    const auto start = std::chrono::steady_clock::now();
    for (u32 n = 1; n <= kWarmUp; ++n) kind.save(n);
    const auto save_time = (std::chrono::steady_clock::now() - start) / kWarmUp;
    ASSERT_EQ(kind.load(), kWarmUp);
    const i64 spread_us = std::clamp<i64>(
        2 * std::chrono::duration_cast<std::chrono::microseconds>(save_time).count(), 50, 50000);

    std::mt19937 random(1234);
    std::uniform_int_distribution<i64> delay_us(0, spread_us);
    const fs::path folder = root / kind.folder;
    i64 held = kWarmUp;
    int cut_inside_a_save = 0;
    for (int kill_index = 0; kill_index < kKills; ++kill_index) {
        const u32 first = static_cast<u32>(held + 1);
        win32_testing::ChildProcess child;
        ASSERT_TRUE(child.start([&](win32_testing::ChildProcess& self) { save_until_killed(kind, first, self); }));
        u32 announced;
        ASSERT_TRUE(child.next(&announced));
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ASSERT_TRUE(child.kill()) << "the saving child ended by itself";
        i64 last = last_announced(child);
        if (last == kUnreadable) last = announced;

        const i64 now_held = kind.load();
        ASSERT_TRUE(now_held == last || now_held == last - 1)
            << kind.name << ": kill " << kill_index << " during save " << last << " left content " << now_held;
        if (now_held == last - 1) ++cut_inside_a_save;
        held = now_held;

        // Beside the file, at most the one temporary file that the next save replaces; nothing
        // accumulates, and the pilots' listing sees the pilot alone.
        std::vector<std::string> names = names_in(folder);
        ASSERT_LE(names.size(), 2u) << kind.name << ": kill " << kill_index << " left " << names.size() << " files";
        ASSERT_NE(std::find(names.begin(), names.end(), kind.file), names.end());
        if (kind.pilot_listing) {
            ListBox pilots;
            pilots.fill_with_pilot_files();
            ASSERT_EQ(pilots.count, 1);
            ASSERT_STREQ(pilots.items[0], "ACE");
        }
    }
    // Most kills must strike while a save runs, or the test shows nothing.
    EXPECT_GE(cut_inside_a_save, kKills / 4) << kind.name;
}

// The settings store has one temporary name: two processes that change settings at once (two
// programs started with the same settings folder) must still never leave a store cut or mixed.
TEST(SettingsStoreTwoWriters, StoreAlwaysLoadsWhole) {
    const fs::path root = fs::path(KORVAN_TEST_OUTPUT) / "saves_survive_kill" / ("writers" + std::to_string(win32_testing::process_id()));
    fs::remove_all(root);
    fs::create_directories(root);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    prepare_settings();
    constexpr u32 kSaves = 300;
    win32_testing::ChildProcess writers[2];
    for (u32 w = 0; w < 2; ++w) {
        ASSERT_TRUE(writers[w].start([w](win32_testing::ChildProcess&) {
            for (u32 n = 1; n <= kSaves; ++n) save_settings(2 * n + w);
        }));
    }
    int loads = 0;
    bool done[2] = {};
    for (int running = 2; running > 0;) {
        EXPECT_NE(load_settings(), kUnreadable) << "after " << loads << " loads";
        ++loads;
        for (u32 w = 0; w < 2; ++w) {
            int code = -1;
            if (!done[w] && writers[w].ended(&code)) {
                EXPECT_EQ(code, 0);
                done[w] = true;
                --running;
            }
        }
    }
    EXPECT_NE(load_settings(), kUnreadable);
    EXPECT_EQ(names_in(root / "korvan"), std::vector<std::string>{"registry"});
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, SavesSurviveKill, ::testing::ValuesIn(kSavedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
