// The pilot profile: the crew (pilot and co-pilot) that the player builds in the cockpit, with
// names, photos, ships, guns, bindings, credits and what is owned, kept in the pilot's ".pil"
// file. The cockpit edits one crew member at a time; the accessors without a crew argument work
// on that one. Every setter that changes what the player chose saves at once; the setters take
// no index outside its table.
#pragma once

#include "game/catalogues.h"
#include "game/menu_widgets.h"
#include "platform/control_set.h"
#include "platform/types.h"

// The pilot file (1088 bytes, little-endian):
//   0     the 1020-byte record below, every byte inverted
//   1020  u32 sum of the record's bytes before inversion, modulo 2^32
//   1024  char[32] title of the pilot's photo
//   1056  char[32] title of the co-pilot's photo
// Record offsets: 0 capture_blink, 4 capture_blink_step, 8 capture_slot, 12 selected_ship[2],
// 20 browsed_gun[4][2], 52 browsed_ship[2], 60 photo[2], 68 pilot_name, 380 copilot_name
// (312 bytes each), 692 credits, 696 owned_guns[4][8], 728 owned_ships[8], 736 editing_pilot
// (then 3 reserved bytes), 740 copilot_enabled, 744 reserved, 748 capturing, 752 reserved,
// 756 pilot_controls, 872 copilot_controls (116 bytes each), 988 selected_gun[4][2].
inline constexpr u32 kPilotRecordSize = 1020;
inline constexpr u32 kPilotFileSize = 1088;
inline constexpr u32 kPhotoNameSize = 32;

// Crew members: 0 the pilot, 1 the co-pilot.
struct PilotProfile {
    f32 capture_blink;       // alpha of the binding being captured
    f32 capture_blink_step;  // blink direction and speed
    u32 capture_slot;        // binding slot being captured
    u32 selected_ship[2];    // row of ship_descriptions, by crew
    u32 browsed_gun[kGunCategoryCount][2];
    u32 browsed_ship[2];
    u32 photo[2];  // row of pilot_photos, by crew
    TextField pilot_name;
    TextField copilot_name;
    u32 credits;
    u8 owned_guns[kGunCategoryCount][kGunsPerCategory];  // 1 = owned
    u8 owned_ships[kShipCount];
    u8 editing_pilot;  // 1: the pilot is edited, 0: the co-pilot
    u8 reserved_737[3];
    u32 copilot_enabled;  // non-zero: two players
    u32 reserved_744;
    u32 capturing;  // read by is_capturing; nothing sets it
    u32 reserved_752;
    ControlSet pilot_controls;
    ControlSet copilot_controls;
    u32 selected_gun[kGunCategoryCount][2];

    PilotProfile();

    TextField* get_current_name_field();
    i32 edit_current_name();
    u32 get_current_photo() const;
    void set_current_photo(u32 photo);
    u32 get_browsed_ship() const;
    void set_browsed_ship(u32 ship);
    u32 get_browsed_gun(u32 category) const;
    void set_browsed_gun(u32 category, u32 gun);
    u32 get_current_ship() const;
    void select_ship(u32 ship);
    u32 get_current_gun(u32 category) const;
    void select_gun(u32 category, u32 gun);
    f32 get_mouse_speed() const;
    void set_mouse_speed(f32 speed);
    const char* get_binding_name(int slot) const;

    // Null for a crew index other than 0 and 1.
    TextField* get_name_field(u32 crew);
    u32 get_photo(u32 crew) const;
    u32 get_selected_ship(bool pilot) const;
    u32 get_credits() const { return credits; }
    bool owns_ship(u32 ship) const;
    bool owns_gun(u32 category, u32 gun) const;
    bool is_editing_pilot() const { return editing_pilot != 0; }
    bool has_copilot() const { return copilot_enabled != 0; }
    // 8 (none) without a co-pilot; else the gun of the crew member that is not edited.
    u32 get_other_crew_gun(u32 category) const;
    void set_editing_pilot(bool pilot);
    void set_copilot(bool enabled);
    bool buy_ship(u32 ship);
    bool buy_gun(u32 category, u32 gun);

    void start_binding_capture(int slot);
    // True when no capture is running.
    bool step_binding_capture(f32 dt);
    f32 get_binding_blink(int slot) const;
    bool is_capturing() const { return capturing != 0; }

    void reset();
    // Writes pilot_file_path through a temporary file that then replaces it; throws the message
    // text when the file cannot be written (the old file, if any, is then left as it was).
    void save();
    // Sets pilot_file_path to path. False, with the profile as it was, for a file that cannot
    // be opened or read, that fails its sum, or whose fields lie outside their tables; a file
    // that opened but was refused is kept aside as path + ".bad" (".bad2", ...) so that the
    // fresh profile the caller then saves does not destroy it.
    bool load(const char* path);

    // Index of the edited crew member.
    u32 edited() const { return editing_pilot ? 0 : 1; }
    ControlSet& edited_controls() { return edited() == 0 ? pilot_controls : copilot_controls; }
    const ControlSet& edited_controls() const { return edited() == 0 ? pilot_controls : copilot_controls; }

private:
    // Saves for the setters, which the cockpit calls from its frame, where nothing catches: a
    // failure is logged and the game goes on with the profile in memory.
    void save_changes();
};

// The record as it is stored before inversion; the font and callback words of the name fields
// are written as 0.
void encode_pilot_record(const PilotProfile& profile, u8* record);
// Fills the stored fields of profile from a record (before inversion); the name fields keep
// their font and callback, and a name that is still the one a fresh profile offers is offered.
void decode_pilot_record(const u8* record, PilotProfile* profile);
// The rules a loaded profile must meet before it replaces the one in memory: name texts
// terminated within max_length (at most 20), caret and scroll positions inside the text, and
// every ship, gun, photo and binding-slot index inside its table.
bool is_pilot_profile_valid(const PilotProfile& profile);

extern PilotProfile pilot_profile;
// The current pilot file: set by PilotProfile::load and by the pilot panel when it creates a pilot.
extern char pilot_file_path[256];
