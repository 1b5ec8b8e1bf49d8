// Resource packages (".uni") written entry by entry with the reader's scramble and checksums,
// and sequence files (".qzs"), for the tests, the data tool and the demo data. Every field can
// be overridden so that a test can break any one rule.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace content {

struct PackageEntryRecipe {
    u32 type = 0;
    std::string name;  // written into 32 bytes; 32 characters or more leave no terminator
    std::vector<u8> data;
    std::optional<u32> size;             // written in place of data.size() (the data stays as given)
    std::optional<u32> header_checksum;  // written in place of the right one
    std::optional<u32> data_checksum;
};

struct PackageRecipe {
    std::vector<PackageEntryRecipe> entries;
    std::optional<u32> entry_count;  // written in place of entries.size()
};

// The stored form of one plain little-endian word.
u32 scramble_package_word(u32 plain);
// The checksums that the reader expects of an entry.
u32 package_header_checksum(const PackageEntryRecipe& entry);
u32 package_data_checksum(const PackageEntryRecipe& entry);

std::vector<u8> write_package(const PackageRecipe& package);

// ---- sequence files -------------------------------------------------------------------------

struct SequenceRecord {
    i32 tick_offset = 0;  // ticks from the sequence's start; negative leaves the slot unused
    i32 object_index = 0;
    i32 behaviour_index = 0;
    f32 x = 0.0f, z = 0.0f;
    u32 type = 0;
    u32 params[4] = {0, 0, 0, 0};
};

struct SequenceFile {
    std::string header = "QZS01   ";  // eight bytes; the reader does not look at them
    u32 duration = 10;                // seconds
    std::vector<SequenceRecord> records;
    std::vector<std::string> object_names;
    std::vector<std::string> behaviour_names;
    std::optional<u32> record_count, object_count, behaviour_count;  // in place of the sizes
};

std::vector<u8> write_sequence_file(const SequenceFile& file);

}  // namespace content
