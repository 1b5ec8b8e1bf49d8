// The ship and gun catalogues that the cockpit shows and the pilot profile charges: the gun
// categories (also the rows of the profile's selected and owned guns), the table sizes, the
// names, feature lines and prices.
#pragma once

#include "platform/types.h"

enum GunCategory : u32 {
    GUN_FRONTAL = 0,
    GUN_ADVANCED = 1,
    GUN_SPECIAL = 2,
    GUN_EXTREME = 3,
};

inline constexpr u32 kGunCategoryCount = 4;
inline constexpr u32 kGunsPerCategory = 8;
inline constexpr u32 kShipCount = 8;

struct ShipDescription {
    f32 strength, resistance, speed;
    u32 cost;
    char text[6][32];  // line 0 the name, then feature lines
};

struct GunDescription {
    u32 cost;
    char text[3][40];  // the name and two feature lines
};

extern const ShipDescription ship_descriptions[kShipCount];
extern const GunDescription gun_descriptions[kGunCategoryCount][kGunsPerCategory];
