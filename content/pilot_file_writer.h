// Pilot files made in code, for tests and the demo data: a record as the game stores it (before
// inversion), its sum and the two photo titles, in the layout of game/pilot_profile.h. The
// record may hold anything, so damaged files are made the same way as sound ones.
#pragma once

#include <vector>

#include "platform/types.h"

inline constexpr u32 kPilotFileRecordSize = 1020;

// The 1088 bytes of a pilot file; a null title is stored as 32 zero bytes, a longer one is cut.
std::vector<u8> build_pilot_file(const u8* record, const char* pilot_photo, const char* copilot_photo);
// Writes bytes as the whole file at path; false when it cannot be created or written.
bool write_whole_file(const char* path, const std::vector<u8>& bytes);
