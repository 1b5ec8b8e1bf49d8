// The pilot photos table: a crew member's photo is a row of it, filled by load_pilot_photos.
#include "game/pilot_photos.h"

PhotoEntry pilot_photos[kMaxPilotPhotos] = {};
u32 photo_count = 0;
