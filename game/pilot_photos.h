// The pilot photos table as far as the pilot profile needs it: a crew member's photo is a row
// of it, and the pilot file names the rows by their titles. Loaded with the pilot panel's
// photos; until then game/pending/ holds the table.
#pragma once

#include "platform/types.h"

inline constexpr u32 kMaxPilotPhotos = 50;

struct PhotoEntry {
    u32 texture;    // TextureId
    char name[32];  // the file's title, at most 28 characters
};

extern PhotoEntry pilot_photos[kMaxPilotPhotos];
extern u32 photo_count;
