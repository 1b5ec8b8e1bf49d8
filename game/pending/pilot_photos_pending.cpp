// The pilot photos table while the program is built without the pilot panel: no photo loaded.
#include "game/pilot_photos.h"

PhotoEntry pilot_photos[kMaxPilotPhotos] = {};
u32 photo_count = 0;
