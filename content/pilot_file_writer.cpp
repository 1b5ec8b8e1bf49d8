// Pilot files made in code.
#include "content/pilot_file_writer.h"

#include <cstring>

#include "platform/stream.h"

namespace {
// A title of 32 characters or more fills the field with no terminator; a null one leaves the
// zeros.
void put_title(u8* at, const char* title) {
    if (!title) return;
    const std::size_t n = std::strlen(title);
    std::memcpy(at, title, n < 32 ? n : 32);
}
}  // namespace

std::vector<u8> build_pilot_file(const u8* record, const char* pilot_photo, const char* copilot_photo) {
    std::vector<u8> file(1088, 0);
    u32 sum = 0;
    for (u32 i = 0; i < kPilotFileRecordSize; ++i) {
        // The sum is taken over the plain bytes, though the file holds them inverted. It is stored
        // uninverted, low byte first, at 1020 to 1023, right before the titles.
        sum += record[i];
        file[i] = static_cast<u8>(~record[i]);
    }
    for (int i = 0; i < 4; ++i) file[kPilotFileRecordSize + i] = static_cast<u8>(sum >> (8 * i));
    put_title(file.data() + 1024, pilot_photo);
    put_title(file.data() + 1056, copilot_photo);
    return file;
}

bool write_whole_file(const char* path, const std::vector<u8>& bytes) {
    FileStream stream;
    if (!stream.open(path, FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS | FILE_MODE_SEQUENTIAL)) return false;
    // For no bytes, creating the file is enough.
    return bytes.empty() || stream.write(static_cast<u32>(bytes.size()), bytes.data());
}
