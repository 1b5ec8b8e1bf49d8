// The settings store's reader on any bytes: every value of the settings key is read back.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "compat/win32/win32_testing.h"
#include "platform/entry_point.h"
#include "platform/registry_key.h"

// Each input becomes the whole text of a registry file, which is then opened as the settings key
// and read back by type: video settings, bytes, dwords, then one string into a 16-byte buffer.
// What the reads return is ignored, so only a crash or a sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Runs once per process, on the first input; the process id in the path keeps fuzzers running
    // side by side off each other's file.
    static const std::string folder = [] {
        std::string f = "/tmp/korvan-fuzz-registry-" + std::to_string(win32_testing::process_id());
        setenv("XDG_CONFIG_HOME", f.c_str(), 1);
        std::string korvan = f + "/korvan";
        std::error_code ignored;
        std::filesystem::create_directories(korvan, ignored);
        return korvan;
    }();
    // Mode "wb" empties the file, so no tail of a longer earlier input remains.
    std::FILE* file = std::fopen((folder + "/registry").c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    RegistryKey key;
    if (key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY)) {
        read_video_settings(&key);
        u8 byte;
        u32 dword;
        char text[16];
        for (const char* name : {SETTING_FULL_SCREEN, SETTING_LIGHTS, SETTING_HIT_AREAS}) key.get_byte(name, &byte);
        for (const char* name : {SETTING_QUALITY, SETTING_SOUND_VOLUME}) key.get_dword(name, &dword);
        key.get_string(SETTING_LEVEL, text, sizeof text);
    }
    return 0;
}
