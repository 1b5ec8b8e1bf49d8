// korvan-data pack, unpack, list and the package and sequence checks, on folders made in code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "content/image_writers.h"
#include "content/level_file_writer.h"
#include "content/package_writer.h"
#include "content/scene_samples.h"
#include "content/wav_writer.h"
#include "scene/resource_package.h"
#include "tools/data_commands.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

// The folder bears the running test's name, so tests do not disturb each other. It must be called
// inside a test, since current_test_info() is null elsewhere. Emptying happens at the start and
// not at the end, which leaves the files of a failed test there to look at.
fs::path test_folder() {
    fs::path folder = fs::path(KORVAN_TEST_OUTPUT) / "package-commands" /
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Creates the parent folders first, so callers can name nested paths such as "sons/tiro.WAV"
// without preparing them.
void put(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A file that cannot be opened reads as no bytes, and two of those would compare equal. The caller
// therefore asserts that both pack commands succeeded before it compares their output.
Bytes slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Joins the normal output and the errors, in that order, so a test can search for a message
// without knowing which stream took it. The text is replaced at each call, not appended to.
int run(std::vector<std::string> arguments, std::string* text = nullptr) {
    std::ostringstream out, errors;
    const int code = run_data_command(arguments, out, errors);
    if (text) *text = out.str() + errors.str();
    return code;
}

// A loose level folder with a file of every kind the packer takes.
void make_level_folder(const fs::path& root) {
    const content::Image image = content::checker_image(8, 8, 0xFF204080, 0xFFFFFFFF, 2);
    put(root / "loading.tga", content::write_tga(image));
    put(root / "texturas" / "rocha.tga", content::write_tga(image));
    put(root / "texturas" / "rocha.bmp", content::write_bmp(image));  // same title: left out
    // The "_QL3" suffix stays part of the title: the listing shows "areia_QL3", and unpacking has
    // to give the same file name back.
    put(root / "texturas" / "areia_QL3.bmp", content::write_bmp(image));
    put(root / "fundo" / "ceu.bmp", content::write_bmp(image));
    for (const content::SampleFile& file : content::valid_scene_samples()) {
        const std::string extension = file.file_name.substr(file.file_name.rfind('.') + 1);
        // The extension is compared by case: "MQZ" goes to materiais, "QZP" to particulas and
        // whatever else the samples hold to Objetos.
        put(root / (extension == "MQZ" ? "materiais" : extension == "QZP" ? "particulas" : "Objetos") / file.file_name,
            file.bytes);
    }
    // Relies on the last valid sample being an object, because the package check later reads this
    // entry as a PACKAGE_SCENE_OBJECT.
    put(root / "fase.qzo", content::valid_scene_samples().back().bytes);
    put(root / "sons" / "tiro.WAV", write_wav(WavFormat{}, make_tone(441, 1, 44100, 440.0, 0.5)));
    content::SequenceFile sequence;
    sequence.records.push_back({3, 0, 0, 1.0f, 2.0f, 2});
    sequence.object_names = {"objeto_0"};
    // No plugin is put beside the package, and its check must still pass: a sequence entry is read
    // there without its behaviour being looked up.
    sequence.behaviour_names = {"voar"};
    put(root / "sequencias" / "onda.qzs", content::write_sequence_file(sequence));
    content::LevelFile level;
    level.markers = {{0, 1000}};
    level.music_tag = 4;
    // The position in music_names decides the entry type: index 0 becomes PACKAGE_LEVEL_MUSIC_1
    // and index 1 becomes PACKAGE_LEVEL_MUSIC_2. The packer takes these two tracks because the
    // level names them, and "menu" by its fixed name.
    level.music_names[0] = "abertura";
    level.music_names[1] = "chefe";
    put(root / "fase.qzf", content::write_level_file(level));
    // Seven bytes that start like an Ogg stream but hold no music. The package check is still
    // expected to exit with 0, so music that cannot play is no reason to refuse a package.
    for (const char* name : {"abertura", "chefe", "menu"}) put(root / "musicas" / (std::string(name) + ".ogg"), Bytes{'O', 'g', 'g', 'S', 1, 2, 3});
    put(root / "musicas" / "outra.ogg", Bytes{'O', 'g', 'g', 'S'});  // named by nothing: left out
}

// Packs a folder, unpacks the result and packs that again. Equal bytes show that unpacking loses
// nothing the packer uses, and that entry order and names do not depend on which folder was
// packed. The files left out the first time are absent from the copy and must make no difference.
TEST(PackageCommands, PackUnpackPackGivesTheSameBytes) {
    const fs::path root = test_folder();
    make_level_folder(root / "fase1");
    std::string text;
    ASSERT_EQ(run({"pack", (root / "fase1").string(), (root / "a.uni").string()}, &text), 0) << text;
    ASSERT_EQ(run({"unpack", (root / "a.uni").string(), (root / "copia").string()}, &text), 0) << text;
    EXPECT_TRUE(fs::exists(root / "copia" / "fase.qzo"));
    EXPECT_TRUE(fs::exists(root / "copia" / "texturas" / "areia_QL3.bmp"));
    EXPECT_TRUE(fs::exists(root / "copia" / "Objetos" / "objeto_0.QZO"));
    ASSERT_EQ(run({"pack", (root / "copia").string(), (root / "b.uni").string()}, &text), 0) << text;
    EXPECT_EQ(slurp(root / "a.uni"), slurp(root / "b.uni"));

    ASSERT_EQ(run({"list", (root / "a.uni").string()}, &text), 0) << text;
    // The tabs separate index, type, name and size. The first pattern also fixes index 0, so the
    // loading picture has to lead; the others leave the index open.
    for (const char* line : {"0\tPACKAGE_LOADING_PICTURE\tloading\t", "\tPACKAGE_TEXTURE_1\trocha\t",
                             "\tPACKAGE_TEXTURE_1\tareia_QL3\t", "\tPACKAGE_TEXTURE_2\tceu\t", "\tPACKAGE_SOUND\ttiro\t",
                             "\tPACKAGE_SCENE_OBJECT\tfase\t", "\tPACKAGE_SEQUENCE\tonda\t", "\tPACKAGE_LEVEL\tfase\t",
                             "\tPACKAGE_LEVEL_MUSIC_1\tabertura\t", "\tPACKAGE_LEVEL_MUSIC_2\tchefe\t",
                             "\tPACKAGE_MENU_MUSIC\tmenu\t"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("outra"), std::string::npos);
    // The picture, two textures, a background, the samples, a sound, fase.qzo, a sequence, the level, three tracks.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 2 + 1 + static_cast<long>(content::valid_scene_samples().size()) + 1 + 1 + 1 + 1 + 3);

    ASSERT_EQ(run({"check", (root / "a.uni").string()}, &text), 0) << text;
    EXPECT_NE(text.find("PACKAGE_SEQUENCE \"onda\" "), std::string::npos) << text;
    EXPECT_NE(text.find("image 8x8"), std::string::npos) << text;
}

TEST(PackageCommands, RefusalsExitWithTheReadersMessage) {
    const fs::path root = test_folder();
    // Writes the recipe as it stands, faults included, which is how the tests get packages that a
    // reader must refuse. It returns the path, so a call can stand directly in an argument list.
    auto package = [&](const char* file, const content::PackageRecipe& recipe) {
        put(root / file, content::write_package(recipe));
        return (root / file).string();
    };
    std::string text;
    // Names that would leave the output folder are refused before anything is written.
    for (const char* name : {"../fora", "a/b", "a\\b", "..", ""}) {
        const std::string path = package("nome.uni", {{{PACKAGE_SOUND, name, {1, 2, 3, 4}}}});
        EXPECT_EQ(run({"unpack", path, (root / "saida").string()}, &text), 1) << name;
        EXPECT_NE(text.find("no file name"), std::string::npos) << text;
    }
    EXPECT_FALSE(fs::exists(root / "fora.WAV"));
    // is_empty throws for a missing path, so this also needs unpack to have created the output
    // folder before it refused the name. It catches a name such as "a/b", which would have stayed
    // inside the folder.
    EXPECT_TRUE(fs::is_empty(root / "saida"));

    content::PackageEntryRecipe bad_sum{PACKAGE_SEQUENCE, "onda", {1, 2, 3, 4}};
    // Replaces the checksum that would fit the data. The four bytes are no sequence either, yet
    // the message expected below is about the checksum, so that is verified before the sequence
    // reader sees the data.
    bad_sum.data_checksum = 7;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, {"unpack"}, {"check"}}) {
        std::vector<std::string> arguments = command;
        arguments.push_back(package("soma.uni", {{bad_sum}}));
        // unpack takes two arguments. Without the folder the command line would get the usage text
        // and exit code 2 instead of the refusal.
        if (command[0] == "unpack") arguments.push_back((root / "soma").string());
        EXPECT_EQ(run(arguments, &text), 1) << command[0];
        EXPECT_NE(text.find("entry 0 \"onda\": data checksum 0x00000007"), std::string::npos) << text;
    }
    // Both ends of the range 1..4096 are allowed, so a package without entries is refused by its
    // count alone.
    EXPECT_EQ(run({"check", package("zero.uni", {{}, 0u})}, &text), 1);
    EXPECT_NE(text.find("entry count 0 outside 1..4096"), std::string::npos) << text;
    // The entry's owner refuses it: a sequence of 500 s.
    content::SequenceFile long_sequence;
    long_sequence.duration = 500;
    EXPECT_EQ(run({"check", package("longa.uni", {{{PACKAGE_SEQUENCE, "longa", content::write_sequence_file(long_sequence)}}})}, &text), 1);
    EXPECT_NE(text.find("refused: entry 0 \"longa\": Dura\xE7\xE3o invalida"), std::string::npos) << text;
    // The same bytes as a loose file meet the same reader. The message then lacks the "entry 0"
    // part, which the package check puts before it.
    put(root / "longa.qzs", content::write_sequence_file(long_sequence));
    EXPECT_EQ(run({"check", (root / "longa.qzs").string()}, &text), 1);
    EXPECT_NE(text.find("refused: Dura\xE7\xE3o invalida"), std::string::npos) << text;
    // An empty folder makes no package.
    fs::create_directories(root / "vazia");
    EXPECT_EQ(run({"pack", (root / "vazia").string(), (root / "vazia.uni").string()}, &text), 1);
}

// The check reads what the game reads: loading pictures and the entries that a "_QL" suffix
// leaves out at a quality are skipped unread, so a fault in them is no refusal there; and it
// accepts what the game's loader accepts.
TEST(PackageCommands, CheckSkipsWhatTheGameSkipsAtEachQuality) {
    const fs::path root = test_folder();
    content::SequenceFile sequence;
    // A readable entry that goes into each case, so the packages differ in the entry under test.
    const content::PackageEntryRecipe good{PACKAGE_SEQUENCE, "onda", content::write_sequence_file(sequence)};
    // The data is left intact and only the stored checksum is wrong. A case that passes therefore
    // shows that the entry was skipped or its fault tolerated, not that it was read and found
    // good.
    auto wrong_sum = [](u32 type, const char* name, Bytes data) {
        content::PackageEntryRecipe entry{type, name, std::move(data)};
        entry.data_checksum = 7;
        return entry;
    };
    const Bytes picture = content::write_tga(content::checker_image(4, 4, 0xFFFFFFFF, 0xFF000000, 2));
    const Bytes wav = write_wav(WavFormat{}, make_tone(441, 1, 44100, 440.0, 0.5));
    // The quality masks explain the exit codes. "velho_QL0" has mask 0 and is read at no quality,
    // so its bad checksum does no harm and the code is 0. "baixo_QL3" has mask 3 and is skipped at
    // 4 and 3 but read at 2 and 1; those two refusals make the code 1.
    struct Case {
        const char* what;
        std::vector<content::PackageEntryRecipe> entries;
        int exit_code;
        std::vector<const char*> lines;
    } cases[] = {
        {"a second loading picture with a wrong checksum",
         {{PACKAGE_LOADING_PICTURE, "loading", picture}, good, wrong_sum(PACKAGE_LOADING_PICTURE, "outra", picture)},
         0,
         {"0 PACKAGE_LOADING_PICTURE \"loading\" ", ", the loading picture\n", "skipped (not the first entry)\n"}},
        {"a first loading picture that cannot be read",
         {wrong_sum(PACKAGE_LOADING_PICTURE, "loading", picture), good},
         0,
         {", the loading picture (unreadable, so no loading screen: entry 0 \"loading\": data checksum 0x00000007"}},
        {"an entry for no quality with a wrong checksum",
         {good, wrong_sum(PACKAGE_SOUND, "velho_QL0", {1, 2, 3, 4})},
         0,
         {"\"velho_QL0\" 4 bytes, quality mask 0, not read at quality 4\n"}},
        {"an entry for qualities 1 and 2 with a wrong checksum",
         {good, wrong_sum(PACKAGE_SOUND, "baixo_QL3", {1, 2, 3, 4})},
         1,
         {"quality mask 3, not read at quality 4\n", "accepted at quality 4\n", "accepted at quality 3\n",
          "refused at quality 2: entry 1 \"baixo_QL3\": data checksum 0x00000007",
          "refused at quality 1: entry 1 \"baixo_QL3\": data checksum 0x00000007"}},
        // The game keeps any music entry for the stream, which plays only Ogg Vorbis.
        {"a WAV as the menu music and as a level's track",
         {good, {PACKAGE_MENU_MUSIC, "menu", wav}, {PACKAGE_LEVEL_MUSIC_2, "chefe", wav}},
         0,
         {"PACKAGE_MENU_MUSIC \"menu\" ", "PACKAGE_LEVEL_MUSIC_2 \"chefe\" ", "not Ogg Vorbis of 1 or 2 channels: loads and plays no music\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = root / "caso.uni";
        put(path, content::write_package({c.entries}));
        std::string text;
        EXPECT_EQ(run({"check", path.string()}, &text), c.exit_code) << text;
        // Each text is looked for anywhere in the report, so their order is not tested. Those that
        // end in a line break also require that nothing follows on that line.
        for (const char* line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

}  // namespace
