// The pilot photos table while the program is built without the pilot panel: no photo loaded.
#include "game/pilot_photos.h"

PhotoEntry pilot_photos[kMaxPilotPhotos] = {};
u32 photo_count = 0;

// No photo is loaded, and every name finds the default texture.
u32 load_pilot_photos(const char*) {
    photo_count = 0;
    return 0;
}

u32 find_pilot_photo(const char*) { return 0; }
