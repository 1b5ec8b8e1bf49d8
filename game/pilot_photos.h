// The pilot photos: the pictures in ".\Pilotos\Fotos", loaded by each screen that shows them
// into its texture registry as "ft_" + title. A crew member's photo is a row of the table, and
// the pilot file names the rows by their titles.
#pragma once

#include "platform/types.h"
#include "render/texture_slots.h"

inline constexpr u32 kMaxPilotPhotos = 50;

struct PhotoEntry {
    u32 texture;    // TextureId
    char name[32];  // the file's title, at most 28 characters
};

extern PhotoEntry pilot_photos[kMaxPilotPhotos];
extern u32 photo_count;

// Every "*.tga", "*.dds", "*.jpg" and "*.bmp" of the folder, in that order, at most 64 pixels a
// side; the first 50 that register. Titles with a path separator or ".." are skipped.
u32 load_pilot_photos(const char* folder);
// "ft_" + name, else "nobody", else 0 (the default texture).
TextureId find_pilot_photo(const char* name);
// One photo of ".\Pilotos\Fotos" by title; 0 when none could be loaded or the title is refused.
TextureId load_pilot_photo(const char* name);
