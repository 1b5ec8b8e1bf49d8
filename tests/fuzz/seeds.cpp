// Writes the seed corpus of every fuzz target, made in code: seeds FOLDER writes FOLDER/<target>/.
#include "tests/fuzz/seeds.h"

#include <fstream>

// The single folder argument becomes the root of one sub-folder per fuzz target, and each family's
// function fills its own. They all write through write_seed, which creates the folder when it is
// missing, replaces a seed of the same name and uses binary mode so the bytes land unchanged.
void write_seed(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

void registry_seeds(const std::filesystem::path& folder) {
    // The escapes C3 A7 C3 A3 are the UTF-8 bytes of the two accented letters.
    write_seed(folder, "defaults",
               "# Korvan settings\n[HKEY_LOCAL_MACHINE\\Software\\Korvan\\Beta]\n"
               "\"Resolu\xC3\xA7\xC3\xA3o\" = sz:\"640x480\"\n\"Tela cheia\" = binary:01\n"
               "\"Qualidade\" = dword:00000004\n\"x\" = type7:00ff\n");
    // On disk the name reads a\"b and the text c\\d, backslashes included.
    write_seed(folder, "escapes", "[HKEY_LOCAL_MACHINE\\Software\\Korvan\\Beta]\n\"a\\\"b\" = sz:\"c\\\\d\"\n");
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::filesystem::path root = argv[1];
    registry_seeds(root / "registry");
    image_seeds(root / "images");
    scene_file_seeds(root / "scene_files");
    sound_seeds(root / "wav", root / "ogg");
    package_seeds(root / "package");
    sequence_seeds(root / "sequence");
    level_seeds(root / "level");
    return 0;
}
