// Seeds of the level file's reader: files with every table filled, without instances (no
// plug-in binds them while fuzzing).
#include "content/level_file_writer.h"
#include "tests/fuzz/seeds.h"

void level_seeds(const std::filesystem::path& folder) {
    using content::LevelFile;
    LevelFile plain;
    auto bytes = write_level_file(plain);
    write_seed(folder, "empty", std::string(bytes.begin(), bytes.end()));

    LevelFile full;
    full.markers = {{0, 1000}, {50, 2000}, {50, 500}};
    full.colour_keys = {{0, 0x00FFFFFF}, {100, 0x00102030}};
    full.direction_keys = {{0, 10, -45}, {200, 350, -60}};
    full.music_tag = 4;
    full.music_fade_start = 60.0f;
    full.music_switch_delay = 5.0f;
    full.music_names[0] = "abertura";
    full.music_names[1] = "chefe";
    full.suspend_ticks = {100, 200};
    full.takeoff_flag = 1;
    full.water_flag = 1;
    bytes = write_level_file(full);
    write_seed(folder, "full", std::string(bytes.begin(), bytes.end()));
}
