/*
 * Runs the data tool's commands in process and checks their exit status and printed text. Each
 * test first has the samples command write its files, then passes paths to check_scene_files and
 * searches the report. The status is 0 when every file loads, 1 when at least one is refused, and
 * 2 for a check command given no files.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "content/scene_samples.h"
#include "tools/data_commands.h"

namespace {

// Each test writes its own samples: ctest runs them at the same time.
std::string samples_folder(const char* test) { return std::string(KORVAN_TEST_OUTPUT) + "/data-commands-" + test; }

TEST(KorvanData, ChecksTheValidSamplesAndPrintsWhatItRead) {
    const std::string folder = samples_folder("valid");
    std::ostringstream out, errors;
    ASSERT_EQ(run_data_command({"samples", folder}, out, errors), 0) << errors.str();
    std::vector<std::string> paths;
    for (const content::SampleFile& file : content::valid_scene_samples()) paths.push_back(folder + "/valid/" + file.file_name);
    // Given objects first: the check still loads the materials and particle systems before them.
    std::reverse(paths.begin(), paths.end());
    std::ostringstream report;
    EXPECT_EQ(check_scene_files(paths, report), 0) << report.str();
    std::string text = report.str();
    // Fragments are searched for separately, so their order in the report does not matter. The
    // last one counts every valid sample and changes when a sample is added or removed.
    for (const char* words :
         {"material \"casco\"", "3 frame(s) at 12/s: rocha (not loaded) rocha_b (not loaded)", "material \"liso\"",
          "kind 3 (PARTICLE_MESHES)", "shape 4 vertices 6 indices", "kind 1005 (PARTICLE_GROUND_SPRITES)",
          "object \"objeto_0\": 2 part(s)", "second mesh: 2 triangles, 4 vertices, format 1000 (VERTEX_P)",
          "part 1 \"escape\": triangles 0..12, material \"liso\", particle system \"particula_1\" (kind 1)",
          "format 201 (VERTEX_MORPH3_T)", "23 of 23 file(s) loaded"})
        EXPECT_NE(text.find(words), std::string::npos) << "missing: " << words << "\n" << text;
}

TEST(KorvanData, RefusesEachMalformedSampleWithItsReason) {
    const std::string folder = samples_folder("malformed");
    std::ostringstream out, errors;
    ASSERT_EQ(run_data_command({"samples", folder}, out, errors), 0) << errors.str();
    for (const content::SampleFile& file : content::malformed_scene_samples()) {
        std::ostringstream report;
        // Each file is checked alone, so the status and the reason found in the report can only be
        // its own.
        EXPECT_EQ(check_scene_files({folder + "/malformed/" + file.file_name}, report), 1) << file.file_name;
        EXPECT_NE(report.str().find("refused: "), std::string::npos);
        EXPECT_NE(report.str().find(file.refusal), std::string::npos) << report.str();
    }
    std::ostringstream report;
    // One unreadable path does not stop the run: casco.MQZ still loads, giving 1 of 2, yet the
    // status is 1.
    EXPECT_EQ(check_scene_files({folder + "/valid/nada.QZO", folder + "/valid/casco.MQZ"}, report), 1);
    EXPECT_NE(report.str().find("nada.QZO: refused: cannot read the file"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("1 of 2 file(s) loaded"), std::string::npos);
    EXPECT_EQ(run_data_command({"verificar"}, out, errors), 2);
}

}  // namespace
