#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "content/level_file_writer.h"
#include "tools/data_commands.h"

namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, const std::vector<u8>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A level of one "objeto_0" instance bound to "inimigo" of the level's fc.dll, beside the
// sample objects written by `korvan-data samples`.
TEST(KorvanDataLevel, ChecksALevelAgainstItsObjectsAndItsPlugin) {
    const fs::path folder = fs::path(KORVAN_TEST_OUTPUT) / "level-check";
    fs::remove_all(folder);
    std::ostringstream out, errors;
    ASSERT_EQ(run_data_command({"samples", folder.string()}, out, errors), 0) << errors.str();
    content::LevelFile l;
    l.markers = {{0, 1000}, {50, 2000}};
    l.object_names = {"objeto_0"};
    l.behaviour_names = {"inimigo"};
    l.instances = {{10, 0, 0, 0.0f, 0.0f, 2, {0, 0, 0, 0}}};
    l.music_tag = 4;
    l.music_names[0] = "abertura";
    const fs::path level_path = folder / "valid" / "fase.qzf";
    write_bytes(level_path, content::write_level_file(l));
    const std::string object = (folder / "valid" / "objeto_0.QZO").string();

    std::ostringstream without;
    EXPECT_EQ(check_scene_files({level_path.string(), object}, without), 1);
    EXPECT_NE(without.str().find("refused: no fc.dll beside the level: Comportamento nao encontrado : inimigo"),
              std::string::npos)
        << without.str();

    fs::copy_file(TEST_FC_PLUGIN, folder / "valid" / "fc.dll");
    std::ostringstream with;
    EXPECT_EQ(check_scene_files({level_path.string(), object}, with), 0) << with.str();
    EXPECT_NE(with.str().find("level: 2 marker(s), 1 instance(s)"), std::string::npos) << with.str();
    EXPECT_NE(with.str().find("music \"abertura\""), std::string::npos) << with.str();

    l.magic = "QZF00   ";
    write_bytes(level_path, content::write_level_file(l));
    std::ostringstream damaged;
    EXPECT_EQ(check_scene_files({level_path.string()}, damaged), 1);
    EXPECT_NE(damaged.str().find("refused: N\xE3o \xE9 um arquivo de fase."), std::string::npos) << damaged.str();
}

}  // namespace
