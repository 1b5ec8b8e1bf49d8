// Seeds of the package reader and of the sequence readers, made with the writers.
#include <string>
#include <vector>

#include "content/level_file_writer.h"
#include "content/package_writer.h"
#include "content/scene_samples.h"
#include "scene/resource_package.h"
#include "tests/fuzz/seeds.h"

// Packages: one of every entry type, a quality-filtered entry and a plain data tail.
void package_seeds(const std::filesystem::path& folder) {
    auto seed = [&](const char* name, const content::PackageRecipe& recipe) {
        std::vector<u8> bytes = content::write_package(recipe);
        write_seed(folder, name, std::string(bytes.begin(), bytes.end()));
    };
    content::PackageRecipe every_type;
    content::SequenceFile sequence;
    sequence.records.push_back({3, 0, 0, 1.0f, 2.0f, 2, {1, 2, 3, 4}});
    sequence.object_names = {"nave"};
    sequence.behaviour_names = {"voar"};
    // One entry per type number, named "e0", "e1" and so on, all with the same seven bytes, so the
    // readers also start from data too short to be a real file.
    for (u32 type = 0; type < PACKAGE_ENTRY_TYPE_COUNT; ++type)
        every_type.entries.push_back({type, "e" + std::to_string(type), {1, 2, 3, 4, 5, 6, 7}});
    every_type.entries.push_back({PACKAGE_SEQUENCE, "onda_QL3", content::write_sequence_file(sequence)});
    for (const content::SampleFile& file : content::valid_scene_samples()) {
        // "x.MQZ" gives the extension "MQZ" and the entry name "x"; an extension other than MQZ or
        // QZP is packed as a scene object.
        const std::string extension = file.file_name.substr(file.file_name.rfind('.') + 1);
        const u32 type = extension == "MQZ" ? PACKAGE_MATERIAL : extension == "QZP" ? PACKAGE_PARTICLE_SYSTEM : PACKAGE_SCENE_OBJECT;
        every_type.entries.push_back({type, file.file_name.substr(0, file.file_name.rfind('.')), file.bytes});
        // Tested after the push, so the loop ends once the package holds 21 entries, or sooner if
        // the samples run out.
        if (every_type.entries.size() > 20) break;
    }
    seed("every-type", every_type);
    // The package target skips the data of entry 0 unless it is a sequence, so this seed takes the
    // path where the first entry is read and parsed.
    seed("sequence-first", {{{PACKAGE_SEQUENCE, "s", content::write_sequence_file(sequence)}}});
}

// Sequences: the mode byte (0 a ".qzs" file, else a list to expand), then the bytes.
void sequence_seeds(const std::filesystem::path& folder) {
    auto seed = [&](const char* name, char mode, const std::vector<u8>& bytes) {
        // The mode is added as a counted one-character string because mode 0 is a zero byte, which
        // would end a C string.
        write_seed(folder, name, std::string(1, mode) + std::string(bytes.begin(), bytes.end()));
    };
    content::SequenceFile file;
    file.duration = 30;
    // The second record names only its first three fields; the rest are zero.
    file.records = {{0, 0, 0, 1.0f, 2.0f, 2, {1, 2, 3, 4}}, {-1, 0, 0}, {10, 1, 0, 0.0f, 0.0f, 3, {0, 0, 0, 0}}};
    file.object_names = {"nave", std::string(32, 'x')};
    file.behaviour_names = {"voar"};
    seed("file", 0, content::write_sequence_file(file));
    // Uses only "a" and "b", the names the target loads before expanding, and includes an empty
    // inner list and a repeated name.
    seed("list", 1, content::write_sequence_list({{"a", "b"}, {"b"}, {}, {"a", "a", "b"}}));
}

