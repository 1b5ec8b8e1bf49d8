// Sample scene files made by the writers: a valid set covering every vertex format and every
// particle kind, and one malformed file per rule the readers enforce, each with the words its
// refusal must contain. The tests and `korvan-data samples` share them.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace content {

struct SampleFile {
    std::string file_name;  // title and extension: the loaders take the name and kind from it
    std::vector<u8> bytes;
    std::string refusal;  // empty for a valid file; else words of the reader's failure text
};

// Materials first, then particle systems, then the objects that name them (load order).
std::vector<SampleFile> valid_scene_samples();
std::vector<SampleFile> malformed_scene_samples();

}  // namespace content
