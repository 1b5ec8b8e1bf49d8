/*
 * Checks the settings key and the video settings read from it against a text store in a temporary
 * folder. The fixture points XDG_CONFIG_HOME at that folder before a key is opened. The tests then
 * fill the store through the key's setters or as raw text, and read it back with the typed getters
 * or read_video_settings. The getters refuse what is missing or does not fit, while
 * read_video_settings puts a usable value in its place.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/entry_point.h"
#include "platform/registry_key.h"

namespace {

// Every test gets a settings folder of its own.
class Settings : public ::testing::Test {
protected:
    // The folder is named after the running test. A store left by an earlier run is removed, since
    // open would then find a key where a test expects none.
    void SetUp() override {
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("registry_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    std::filesystem::path store() const { return folder_ / "korvan" / "registry"; }
    // The folders come first because ofstream does not create them. The temporary stream closes at
    // the end of its statement, so the text is in the file before a key is opened.
    void write_store(const std::string& text) const {
        std::filesystem::create_directories(store().parent_path());
        std::ofstream(store()) << text;
    }
    std::filesystem::path folder_;
};

TEST_F(Settings, DefaultsAreWrittenOnlyWhenTheKeyIsAbsent) {
    RegistryKey key;
    EXPECT_EQ(key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY), nullptr);
    // open left the holder empty; this call creates the key, stores the defaults and leaves the
    // key open in the holder.
    write_default_settings(&key);
    ASSERT_NE(key.key, nullptr);
    key.close();

    RegistryKey reader;
    ASSERT_NE(reader.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY), nullptr);
    char text[32];
    u8 byte = 0;
    u32 dword = 0;
    EXPECT_TRUE(reader.get_string(SETTING_RESOLUTION, text, sizeof text));
    EXPECT_STREQ(text, "640x480");
    struct Byte {
        const char* name;
        u8 value;
    } bytes[] = {{SETTING_FULL_SCREEN, 1}, {SETTING_LIGHTS, 1}, {SETTING_SHADOWS, 1}, {SETTING_EFFECTS, 1},
                 {SETTING_REDUCED_TEXTURES, 0}, {SETTING_SOUND_3D, 1}};
    for (const Byte& b : bytes) {
        EXPECT_TRUE(reader.get_byte(b.name, &byte)) << b.name;
        EXPECT_EQ(byte, b.value) << b.name;
    }
    struct Dword {
        const char* name;
        u32 value;
    } dwords[] = {{SETTING_QUALITY, 4}, {SETTING_SOUND_QUALITY, 100}, {SETTING_SOUND_VOLUME, 100},
                  {SETTING_MUSIC_VOLUME, 100}};
    for (const Dword& d : dwords) {
        EXPECT_TRUE(reader.get_dword(d.name, &dword)) << d.name;
        EXPECT_EQ(dword, d.value) << d.name;
    }
    // The defaults include no value for this setting, so it stays absent even in a fresh key.
    EXPECT_FALSE(reader.get_byte(SETTING_HIT_AREAS, &byte));
}

TEST_F(Settings, AnExistingKeyIsNeverCompletedAndMissingValuesFallBack) {
    write_store("[HKEY_LOCAL_MACHINE\\Software\\Korvan\\Beta]\n\"Qualidade\" = dword:00000009\n");
    RegistryKey key;
    ASSERT_NE(key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY), nullptr);
    VideoSettings settings = read_video_settings(&key);
    EXPECT_EQ(settings.width, 640u);
    EXPECT_EQ(settings.height, 480u);
    // A missing value reads as windowed, although the written defaults store 1 for full screen.
    EXPECT_FALSE(settings.fullscreen);
    // The stored 9 is clamped to the highest quality, 4.
    EXPECT_EQ(settings.quality, 4u);
    u8 byte = 7;
    EXPECT_FALSE(key.get_byte(SETTING_LIGHTS, &byte));
    EXPECT_EQ(byte, 7);  // the reader keeps what it had
}

// The size must match a known one in full: a capital X passes, but 800x601 and a trailing space
// fall back to 640x480. Quality is held to 1 to 4, so 0 becomes 1 and 9 becomes 4.
TEST_F(Settings, ResolutionAndQualityRules) {
    struct Case {
        const char* resolution;
        u32 quality;
        u32 width, height, clamped;
    } cases[] = {
        {"800X600", 0, 800, 600, 1},     {"1920x1440", 9, 1920, 1440, 4}, {"800x601", 2, 640, 480, 2},
        {"320x240", 3, 320, 240, 3},     {"", 4, 640, 480, 4},           {"1024x768 ", 1, 640, 480, 1},
    };
    for (const Case& c : cases) {
        RegistryKey key;
        ASSERT_NE(key.create(HKEY_LOCAL_MACHINE, SETTINGS_KEY), nullptr);
        key.set_string(SETTING_RESOLUTION, c.resolution);
        key.set_dword(SETTING_QUALITY, c.quality);
        // 2 shows that a value other than 1 also counts as full screen.
        key.set_byte(SETTING_FULL_SCREEN, 2);
        VideoSettings settings = read_video_settings(&key);
        EXPECT_EQ(settings.width, c.width) << c.resolution;
        EXPECT_EQ(settings.height, c.height) << c.resolution;
        EXPECT_EQ(settings.quality, c.clamped) << c.quality;
        EXPECT_TRUE(settings.fullscreen);
    }
}

TEST_F(Settings, ValuesOfAnotherTypeOrSizeAreRefused) {
    RegistryKey key;
    EXPECT_EQ(key.close(), 0);  // an empty holder
    EXPECT_FALSE(key.set_byte("x", 1));
    ASSERT_NE(key.create(HKEY_LOCAL_MACHINE, SETTINGS_KEY), nullptr);
    ASSERT_TRUE(key.set_dword("d", 5));
    ASSERT_TRUE(key.set_string(SETTING_RESOLUTION, "800x600"));
    u8 byte = 0;
    // A dword has four bytes, so it is refused and not cut down to its lowest byte.
    EXPECT_FALSE(key.get_byte("d", &byte));
    char small[5] = "keep";
    // The text needs 8 bytes and the buffer has 5: the read fails and leaves the buffer as it was,
    // with no shortened copy.
    EXPECT_FALSE(key.get_string(SETTING_RESOLUTION, small, sizeof small));
    EXPECT_STREQ(small, "keep");
    char exact[8];  // seven characters and the terminator fit
    EXPECT_TRUE(key.get_string(SETTING_RESOLUTION, exact, sizeof exact));
    EXPECT_STREQ(exact, "800x600");
    u32 dword = 0;
    EXPECT_FALSE(key.get_dword(SETTING_RESOLUTION, &dword));

    DWORD type = 0, size = 0;
    // With no data buffer the query gives only the type and the size.
    ASSERT_EQ(RegQueryValueExA(key.key, SETTING_RESOLUTION, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 8u);  // the terminator is stored
}

TEST_F(Settings, DamagedStoreLinesAreSkippedAndTheFileIsNotRewrittenByReads) {
    // Good lines stand after the damaged ones, so a reader that stopped at the first bad line
    // would miss the quality, the resolution and the effects.
    std::string damaged =
        "[HKEY_LOCAL_MACHINE\\Software\\Korvan\\Beta]\n"
        "\"Luzes\" = binary:0\n"          // odd hex
        "\"Sombras\" = dword:12\n"        // short
        "garbage line\n"
        "\"Qualidade\" = dword:00000002\n"
        "\"Resolu\xC3\xA7\xC3\xA3o\" = sz:\"800x600\"\n"
        "\"Efeitos\" = binary:01";  // no final newline
    write_store(damaged);
    RegistryKey key;
    ASSERT_NE(key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY), nullptr);
    VideoSettings settings = read_video_settings(&key);
    EXPECT_EQ(settings.quality, 2u);
    EXPECT_EQ(settings.width, 800u);
    u8 byte = 9;
    EXPECT_FALSE(key.get_byte(SETTING_LIGHTS, &byte));
    EXPECT_TRUE(key.get_byte(SETTING_EFFECTS, &byte));
    // The key is closed before the file is compared, so a rewrite on closing would show as well.
    key.close();
    std::ifstream in(store());
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, damaged);
}

}  // namespace
