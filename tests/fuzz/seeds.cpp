// Writes the seed corpus of every fuzz target, made in code: seeds FOLDER writes FOLDER/<format>/.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/scene_samples.h"
#include "tests/compat/d3dx9/image_fixtures.h"

namespace {

void write_seed(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

void registry_seeds(const std::filesystem::path& folder) {
    write_seed(folder, "defaults",
               "# Korvan settings\n[HKEY_LOCAL_MACHINE\\Software\\Korvan\\Beta]\n"
               "\"Resolu\xC3\xA7\xC3\xA3o\" = sz:\"640x480\"\n\"Tela cheia\" = binary:01\n"
               "\"Qualidade\" = dword:00000004\n\"x\" = type7:00ff\n");
    write_seed(folder, "escapes", "[HKEY_LOCAL_MACHINE\\Software\\Korvan\\Beta]\n\"a\\\"b\" = sz:\"c\\\\d\"\n");
}

// The scene files: the kind's byte, then a valid sample file of that kind.
void scene_file_seeds(const std::filesystem::path& folder) {
    for (const content::SampleFile& file : content::valid_scene_samples()) {
        std::string extension = file.file_name.substr(file.file_name.rfind('.') + 1);
        char kind = extension == "MQZ" ? 0 : extension == "QZP" ? 1 : 2;
        write_seed(folder, file.file_name, std::string(1, kind) + std::string(file.bytes.begin(), file.bytes.end()));
    }
}

void image_seeds(const std::filesystem::path& folder) {
    auto seed = [&](const char* name, const fixtures::Bytes& bytes) {
        write_seed(folder, name, std::string(bytes.begin(), bytes.end()));
    };
    seed("bmp", fixtures::bmp24());
    seed("dib", fixtures::bmp24(false));
    seed("tga", fixtures::tga32(false));
    seed("tga-rle", fixtures::tga32(true));
    seed("ppm", fixtures::ppm());
    seed("png", fixtures::png_rgba());
    seed("jpeg", fixtures::jpeg_solid(200, 100, 50));
    seed("dds-argb", fixtures::dds_argb());
    seed("dds-dxt1", fixtures::dds_dxt1());
    seed("dds-dxt5", fixtures::dds_dxt5());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::filesystem::path root = argv[1];
    registry_seeds(root / "registry");
    scene_file_seeds(root / "scene_files");
    image_seeds(root / "images");
    return 0;
}
