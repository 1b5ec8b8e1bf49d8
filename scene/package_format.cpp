// The ".uni" entry reader: headers, scramble and checksums, entry by entry through a stream.
#include <cstdlib>
#include <cstring>

#include "platform/text.h"
#include "render/state_cache.h"
#include "scene/read_failure.h"
#include "scene/resource_package.h"

namespace {
constexpr u32 FILE_READ_MODE = FILE_MODE_READ | FILE_MODE_SEQUENTIAL;
}

// Undoes the scramble in place and returns the sum of the words as they were stored, before the
// XOR; the checksums are defined over those. Stored words 5 and 7 give 12 whatever the scramble
// word is. The sum wraps at 32 bits. Words are assembled byte by byte as little-endian, so the
// buffer needs no alignment.
u32 unscramble_package_words(u8* bytes, u32 count) {
    u32 sum = 0;
    for (u32 i = 0; i < count; ++i) {
        u8* word = bytes + 4 * static_cast<size_t>(i);
        const u32 stored = static_cast<u32>(word[0]) | static_cast<u32>(word[1]) << 8 |
                           static_cast<u32>(word[2]) << 16 | static_cast<u32>(word[3]) << 24;
        sum += stored;
        const u32 plain = stored ^ package_scramble_word;
        word[0] = static_cast<u8>(plain);
        word[1] = static_cast<u8>(plain >> 8);
        word[2] = static_cast<u8>(plain >> 16);
        word[3] = static_cast<u8>(plain >> 24);
    }
    return sum;
}

// Bit quality - 1 of the mask decides: mask 5 (binary 101) passes at quality 1 and 3 but not at 2.
// A quality of 0 counts as 1, which keeps the shift from wrapping.
bool passes_quality_filter(char* name) {
    const u32 mask = parse_quality_suffix(name);
    u32 quality = get_effective_quality();
    if (quality < 1) quality = 1;
    return (mask >> (quality - 1) & 1) != 0;
}

bool PackageReader::open(const char* path) {
    // Cleared first, so that after a failed open the other methods see no stream and return false.
    stream = nullptr;
    if (!path || !file.open(path, FILE_READ_MODE)) {
        set_scene_read_failure("cannot open the package");
        return false;
    }
    return open(&file);
}

bool PackageReader::open(Stream* source) {
    stream = source;
    entries_read = 0;
    entry_count = 0;
    if (!stream || !stream->has_bytes(4)) {
        set_scene_read_failure("no entry count");
        return false;
    }
    entry_count = stream->read_u32();
    if (entry_count == 0 || entry_count > PACKAGE_MAX_ENTRIES) {
        set_scene_read_failure("entry count %u outside 1..%u", entry_count, PACKAGE_MAX_ENTRIES);
        return false;
    }
    return true;
}

// Leaves the stream at the entry's data checksum. Exactly one call of skip_data or read_data must
// follow before the next header can be read.
bool PackageReader::read_header(PackageEntryHeader* header) {
    if (!stream || !header) return false;
    const u32 index = entries_read;
    if (!stream->has_bytes(12 + PACKAGE_NAME_SIZE)) {
        set_scene_read_failure("entry %u: the header is cut short", index);
        return false;
    }
    header->header_checksum = stream->read_u32();
    header->size = stream->read_u32();
    header->type = stream->read_u32();
    u8 name[PACKAGE_NAME_SIZE];
    stream->read(PACKAGE_NAME_SIZE, name);
    // Counted before the checks below; the data methods get the entry's zero-based index back as
    // entries_read - 1.
    ++entries_read;
    if (header->size > PACKAGE_MAX_ENTRY_SIZE) {
        set_scene_read_failure("entry %u: size %u above %u", index, header->size, PACKAGE_MAX_ENTRY_SIZE);
        return false;
    }
    // Size 8, type 2 and name words adding up to 100 give 110. The sum is kept in the header
    // because read_data continues from it.
    header->sum = header->size + header->type + unscramble_package_words(name, PACKAGE_NAME_SIZE / 4);
    std::memcpy(header->name, name, PACKAGE_NAME_SIZE);
    header->name[PACKAGE_NAME_SIZE - 1] = 0;  // a name may lack its terminator
    if (header->sum != header->header_checksum) {
        set_scene_read_failure("entry %u: header checksum 0x%08X, the header sums to 0x%08X", index,
                               header->header_checksum, header->sum);
        return false;
    }
    return true;
}

bool PackageReader::skip_data(const PackageEntryHeader& header) {
    if (!stream) return false;
    // The skipped bytes are not checked, but a file that ends inside them is cut short.
    if (!stream->has_bytes(header.size + 4)) {
        set_scene_read_failure("entry %u \"%s\": the data is cut short", entries_read - 1, header.name);
        return false;
    }
    stream->seek(static_cast<i32>(header.size + 4), 0);
    return true;
}

// On success the caller owns the buffer and must release it with std::free. On a failed read *data
// is null and the buffer is already freed.
bool PackageReader::read_data(const PackageEntryHeader& header, u8** data) {
    if (!stream || !data) return false;
    *data = nullptr;
    const u32 index = entries_read - 1;
    if (!stream->has_bytes(4)) {
        set_scene_read_failure("entry %u \"%s\": no data checksum", index, header.name);
        return false;
    }
    // An empty entry still asks for one byte, since malloc(0) may return null and would look like
    // a lack of memory.
    u8* buffer = static_cast<u8*>(std::malloc(header.size ? header.size : 1));
    if (!buffer) {
        set_scene_read_failure("entry %u \"%s\": no memory for %u bytes", index, header.name, header.size);
        return false;
    }
    const u32 data_checksum = stream->read_u32();
    if (!stream->has_bytes(header.size) || (header.size && !stream->read(header.size, buffer))) {
        std::free(buffer);
        set_scene_read_failure("entry %u \"%s\": the data is cut short", index, header.name);
        return false;
    }
    // Starts from the header's sum, so the data checksum covers the header too. Only whole words
    // are summed and unscrambled: with a size of 10, two words are processed and the last 2 bytes
    // stay as stored.
    const u32 sum = header.sum + unscramble_package_words(buffer, header.size / 4);
    if (sum != data_checksum) {
        std::free(buffer);
        set_scene_read_failure("entry %u \"%s\": data checksum 0x%08X, the data sums to 0x%08X", index, header.name,
                               data_checksum, sum);
        return false;
    }
    *data = buffer;
    return true;
}
