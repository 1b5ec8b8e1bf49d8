// Seeds of the scene-file readers: the kind's byte, then a valid sample file of that kind.
#include "content/scene_samples.h"
#include "tests/fuzz/seeds.h"

void scene_file_seeds(const std::filesystem::path& folder) {
    for (const content::SampleFile& file : content::valid_scene_samples()) {
        std::string extension = file.file_name.substr(file.file_name.rfind('.') + 1);
        char kind = extension == "MQZ" ? 0 : extension == "QZP" ? 1 : 2;
        write_seed(folder, file.file_name, std::string(1, kind) + std::string(file.bytes.begin(), file.bytes.end()));
    }
}
