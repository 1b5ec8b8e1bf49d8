// The ship and gun catalogues that the cockpit shows and the pilot profile charges. 9999999
// stands for an item that cannot be bought in practice.
#include "game/catalogues.h"

namespace {
constexpr u32 kUnavailable = 9999999;
// Zero strength, resistance and speed; the four text lines not given here are empty strings.
constexpr ShipDescription kUnavailableShip = {0, 0, 0, kUnavailable, {"THIS SHIP IS NOT AVAILABLE", "IN BETA VERSION"}};
// The sentence runs over two lines because each holds 39 characters and a terminator, and in one
// piece it would need 41.
constexpr GunDescription kUnavailableGun = {kUnavailable, {"THIS GUN IS NOT AVAILABLE IN BETA", "VERSION", ""}};
}  // namespace

// Every slot is filled explicitly: an omitted entry would be zeroed, giving it a cost of 0 like
// the two ships on offer.
const ShipDescription ship_descriptions[kShipCount] = {
    {0.2f, 0.15f, 0.4f, 0, {"QZ025 BATTLESHIP", "EXPERIMENTAL MODEL", "WEAK RESISTANCE", "AVERAGE SPEED"}},
    {0.2f, 0.15f, 0.4f, 0,
     {"QZ025-A BATTLESHIP", "EXPERIMENTAL MODEL", "WEAK RESISTANCE", "AVERAGE SPEED", "ARCADE CONTROL"}},
    kUnavailableShip, kUnavailableShip, kUnavailableShip, kUnavailableShip, kUnavailableShip, kUnavailableShip,
};

// Rows follow `GunCategory`, so reordering either one alone would mismatch them. Entry
// [GUN_SPECIAL][1] has its own name and feature lines but still carries the unavailable price.
const GunDescription gun_descriptions[kGunCategoryCount][kGunsPerCategory] = {
    {{0, {"DUAL LASER FRONTAL", "HIGH SPEED IMPACT", "LOW CONSUMPTION OF ENERGY"}}, kUnavailableGun, kUnavailableGun,
     kUnavailableGun, kUnavailableGun, kUnavailableGun, kUnavailableGun, kUnavailableGun},
    {{0, {"E02 IONS STORM GUN", "LOW SPEED FRONTAL GUN", "AVERAGE DAMAGE"}}, kUnavailableGun, kUnavailableGun,
     kUnavailableGun, kUnavailableGun, kUnavailableGun, kUnavailableGun, kUnavailableGun},
    {{0, {"MEH-27 MISSILE", "LIGHT HOMING MISSILE", "AVERAGE SPEED AND LOW DAMAGE"}},
     {kUnavailable, {"D.E.O. A3 SCOUT", "SELF GUIDED SCOUT SHIP", "MULTI-IMPACT RESISTANCE"}}, kUnavailableGun,
     kUnavailableGun, kUnavailableGun, kUnavailableGun, kUnavailableGun, kUnavailableGun},
    {{0, {"MFB34 HUGHO GUN", "MASSIVE FRONTAL BLASTER", "IT CAN DESTROY ENEMY SHIPS AND SHOTS"}}, kUnavailableGun,
     kUnavailableGun, kUnavailableGun, kUnavailableGun, kUnavailableGun, kUnavailableGun, kUnavailableGun},
};
