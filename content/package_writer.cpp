/*
 * Serialises resource packages and sequence files into byte vectors. For a package, each entry's
 * name is laid into a fixed field, scrambled word by word and summed into a header checksum, which
 * in turn is the starting value of the data checksum. Both sums run over the scrambled words, so
 * the checksum functions and the writer must use the same scramble and the same split into words.
 * Sequence files are plain, with neither scramble nor checksum.
 */
#include "content/package_writer.h"

#include "content/byte_writer.h"
#include "scene/resource_package.h"

namespace content {

namespace {

// Assembled byte by byte, so neither the alignment of p nor the machine's byte order matters: 01
// 02 00 00 gives 0x0201.
u32 word_at(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

std::vector<u8> name_field(const std::string& name) {
    ByteWriter w;
    w.put_text_field(name, PACKAGE_NAME_SIZE);
    return w.bytes;
}

}  // namespace

// XOR undoes itself, so a second call gives the plain word back.
u32 scramble_package_word(u32 plain) { return plain ^ package_scramble_word; }

u32 package_header_checksum(const PackageEntryRecipe& entry) {
    const std::vector<u8> name = name_field(entry.name);
    // Uses the overridden size when there is one, so the sum still agrees with the size word in
    // the file. Additions wrap at 32 bits.
    u32 sum = entry.size.value_or(static_cast<u32>(entry.data.size())) + entry.type;
    for (u32 i = 0; i < PACKAGE_NAME_SIZE / 4; ++i) sum += scramble_package_word(word_at(name.data() + 4 * i));
    return sum;
}

u32 package_data_checksum(const PackageEntryRecipe& entry) {
    // Starts from the computed header sum, even when the entry overrides header_checksum.
    u32 sum = package_header_checksum(entry);
    // Whole words only: of 10 data bytes the first 8 are summed and the last 2 count for nothing.
    for (size_t i = 0; i + 4 <= entry.data.size(); i += 4) sum += scramble_package_word(word_at(entry.data.data() + i));
    return sum;
}

std::vector<u8> write_package(const PackageRecipe& package) {
    ByteWriter w;
    w.put_u32(package.entry_count.value_or(static_cast<u32>(package.entries.size())));
    for (const PackageEntryRecipe& entry : package.entries) {
        w.put_u32(entry.header_checksum.value_or(package_header_checksum(entry)));
        w.put_u32(entry.size.value_or(static_cast<u32>(entry.data.size())));
        w.put_u32(entry.type);
        const std::vector<u8> name = name_field(entry.name);
        for (u32 i = 0; i < PACKAGE_NAME_SIZE / 4; ++i) w.put_u32(scramble_package_word(word_at(name.data() + 4 * i)));
        w.put_u32(entry.data_checksum.value_or(package_data_checksum(entry)));
        // i lives on past the first loop, so the tail loop picks up at the first byte that didn't
        // fill a word.
        size_t i = 0;
        for (; i + 4 <= entry.data.size(); i += 4) w.put_u32(scramble_package_word(word_at(entry.data.data() + i)));
        for (; i < entry.data.size(); ++i) w.put_u8(entry.data[i]);  // the plain tail
    }
    return w.bytes;
}

std::vector<u8> write_sequence_file(const SequenceFile& file) {
    ByteWriter w;
    w.put_text_field(file.header, 8);
    w.put_u32(file.duration);
    w.put_u32(file.record_count.value_or(static_cast<u32>(file.records.size())));
    // Records come before the name tables that their indices refer to.
    for (const SequenceRecord& r : file.records) {
        w.put_i32(r.tick_offset);
        w.put_i32(r.object_index);
        w.put_i32(r.behaviour_index);
        w.put_f32(r.x);
        w.put_f32(r.z);
        w.put_u32(r.type);
        w.put_u32(0);  // reserved
        for (u32 p : r.params) w.put_u32(p);
    }
    w.put_u32(file.object_count.value_or(static_cast<u32>(file.object_names.size())));
    for (const std::string& name : file.object_names) w.put_text_field(name, 32);
    w.put_u32(file.behaviour_count.value_or(static_cast<u32>(file.behaviour_names.size())));
    for (const std::string& name : file.behaviour_names) w.put_text_field(name, 32);
    return w.bytes;
}

}  // namespace content
