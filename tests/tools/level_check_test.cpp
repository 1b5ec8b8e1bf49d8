/*
 * Runs the level check of korvan-data on scene files built in code and compares its exit code and
 * printed text with the expected ones. Both tests start from an emptied folder and let the samples
 * command write "objeto_0", which their level places. They then write the level, copy the plugin
 * beside it as fc.dll and call check_scene_files, changing one thing between calls. The calls
 * share that folder, so a verdict depends on what the earlier steps left in it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "content/level_file_writer.h"
#include "content/package_writer.h"
#include "tools/data_commands.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps Windows from writing a byte 10 as 13 10. The stream is a temporary that closes
// at the end of the statement, so the file is complete before a check opens it. The parent folder
// must exist already.
void write_bytes(const fs::path& path, const std::vector<u8>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A level of one "objeto_0" instance bound to "inimigo" of the level's fc.dll, beside the
// sample objects written by `korvan-data samples`.
TEST(KorvanDataLevel, ChecksALevelAgainstItsObjectsAndItsPlugin) {
    const fs::path folder = fs::path(KORVAN_TEST_OUTPUT) / "level-check";
    // An fc.dll left by an earlier run would make the first check pass where it has to fail, and
    // copy_file refuses a target that exists.
    fs::remove_all(folder);
    std::ostringstream out, errors;
    ASSERT_EQ(run_data_command({"samples", folder.string()}, out, errors), 0) << errors.str();
    content::LevelFile l;
    l.markers = {{0, 1000}, {50, 2000}};
    l.object_names = {"objeto_0"};
    l.behaviour_names = {"inimigo"};
    l.instances = {{10, 0, 0, 0.0f, 0.0f, 2, {0, 0, 0, 0}}};
    l.music_tag = 4;
    // The test writes no track of this name, yet the level must still be accepted: the check
    // reports the name.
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

    // Objects and plugin were accepted a moment ago, so the expected text has to come from the
    // changed magic. This call names no object either, and the message shows that the magic is
    // judged first.
    l.magic = "QZF00   ";
    write_bytes(level_path, content::write_level_file(l));
    std::ostringstream damaged;
    EXPECT_EQ(check_scene_files({level_path.string()}, damaged), 1);
    EXPECT_NE(damaged.str().find("refused: N\xE3o \xE9 um arquivo de fase."), std::string::npos) << damaged.str();
}

// The check reads the sequences that the level's lists expand as the game does: the files named
// with it, or else its own "sequencias" folder, through the quality filter of each level.
TEST(KorvanDataLevel, SequenceListsAreExpandedAgainstTheSequencesTheGameWouldLoad) {
    const fs::path folder = fs::path(KORVAN_TEST_OUTPUT) / "level-check-sequences";
    fs::remove_all(folder);
    std::ostringstream out, errors;
    ASSERT_EQ(run_data_command({"samples", folder.string()}, out, errors), 0) << errors.str();
    const fs::path level_folder = folder / "nivel";
    fs::create_directories(level_folder);
    fs::copy_file(TEST_FC_PLUGIN, level_folder / "fc.dll");
    content::LevelFile l;
    l.object_names = {"objeto_0"};
    l.behaviour_names = {"inimigo"};
    l.instances = {{10, 0, 0, 0.0f, 0.0f, 2, {0, 0, 0, 0}}};
    // The list names the sequence by title, without ".qzs". Its one record adds to the level's one
    // placed instance, which gives the "2 instance(s)" expected below.
    l.sequence_lists[0] = content::write_sequence_list({{"onda"}});
    write_bytes(level_folder / "fase.qzf", content::write_level_file(l));
    content::SequenceFile wave;
    wave.records.push_back({3, 0, 0, 1.0f, 2.0f, 2});
    wave.object_names = {"objeto_0"};
    wave.behaviour_names = {"inimigo"};
    // A copy of the wave that differs in its duration alone, so a refusal can be put down to that.
    content::SequenceFile too_long = wave;
    too_long.duration = 500;
    // This copy lies outside the level's folder, so the check finds it only when its path is
    // given.
    write_bytes(folder / "onda.qzs", content::write_sequence_file(wave));

    // The pointers in in_folder refer to wave and too_long above, which outlive the table. The
    // last case shows the suffix at work: "onda_QL3" serves qualities 1 and 2, so the list finds
    // no "onda" at 4 and 3, and two refusals are enough for exit code 1.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const content::SequenceFile*>> in_folder;
        bool name_the_wave;  // onda.qzs given on the command line
        int exit_code;
        std::vector<const char*> lines;
    } cases[] = {
        {"no sequence", {}, false, 1, {"refused: Erro ao carregar sequ\xEAncias."}},
        {"the sequence given", {}, true, 0, {"level: 0 marker(s), 2 instance(s)"}},
        {"the sequence in the folder", {{"onda.qzs", &wave}}, false, 0, {"level: 0 marker(s), 2 instance(s)"}},
        {"a sequence that the game refuses beside it",
         {{"onda.qzs", &wave}, {"longa.qzs", &too_long}},
         false,
         1,
         {"refused: Impossivel carregar Sequencia."}},
        {"a sequence for qualities 1 and 2 only",
         {{"onda_QL3.qzs", &wave}},
         false,
         1,
         {"refused at quality 4: Erro ao carregar sequ\xEAncias.", "refused at quality 3: Erro",
          "accepted at quality 2", "accepted at quality 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this an onda.qzs from one case would satisfy the list in the next. The first two
        // cases need the folder present but empty.
        fs::remove_all(level_folder / "sequencias");
        fs::create_directories(level_folder / "sequencias");
        for (const auto& [name, file] : c.in_folder)
            write_bytes(level_folder / "sequencias" / name, content::write_sequence_file(*file));
        std::vector<std::string> paths = {(level_folder / "fase.qzf").string(), (folder / "valid" / "objeto_0.QZO").string()};
        if (c.name_the_wave) paths.push_back((folder / "onda.qzs").string());
        std::ostringstream report;
        EXPECT_EQ(check_scene_files(paths, report), c.exit_code) << report.str();
        for (const char* line : c.lines) EXPECT_NE(report.str().find(line), std::string::npos) << line << "\n" << report.str();
    }
}

}  // namespace
