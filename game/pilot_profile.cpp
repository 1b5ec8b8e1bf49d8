// The pilot profile, its setters and its pilot file.
#include "game/pilot_profile.h"

#include "platform/byte_order.h"

#include <cstdio>
#include <cstring>

#include "compat/win32/windows.h"
#include "game/pilot_photos.h"
#include "platform/binding_capture.h"
#include "platform/binding_codes.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/stream.h"
#include "platform/text.h"

// save writes to this path and load sets it, so a setter called after load(path) updates that same
// file.
char pilot_file_path[256] = {};

namespace {

// These texts are thrown as const char* and caught by that type in save_changes and load, so a new
// one must stay a plain character pointer. The last hex escape here ends at the "o"; a letter from
// a to f in its place would be read as part of the number.
constexpr const char* kOpenForWriting = "Impossivel abrir arquivo para grava\xE7\xE3o.";
constexpr const char* kWriteFailed = "Impossivel gravar no arquivo de jogo.";
constexpr const char* kOpenForReading = "Impossivel abrir arquivo para leitura.";
constexpr const char* kReadFailed = "Impossivel ler no arquivo de jogo.";
constexpr const char* kInvalidFile = "Arquivo de jogo invalido.";

// The answer of get_other_crew_gun when there is no other gun to report; 0 cannot serve, since it
// is the index of a real gun.
constexpr u32 kNoGun = 8;
// Limits both what the name fields accept and what a load allows, so raising it also widens
// is_text_field_valid.
constexpr i32 kMaxNameLength = 20;
// The crew name a fresh profile offers until the player types one.
constexpr const char* kOfferedName = "UNKNOWN";
// The offsets follow from the sizes of the encoded parts. A text field takes 312 bytes: 68 + 312 =
// 380, and 380 + 312 = 692, where the credits stand. A control set takes 116: 756 + 116 = 872, and
// 872 + 116 = 988, where the selected guns begin.
constexpr u32 kPilotNameOffset = 68;
constexpr u32 kCopilotNameOffset = 380;
constexpr u32 kPilotControlsOffset = 756;
constexpr u32 kCopilotControlsOffset = 872;


// Writes one field as 312 bytes at fixed offsets, independent of how the compiler lays out
// TextField. decode_text_field must mirror every offset, or existing pilot files would be misread.
void encode_text_field(const TextField& field, u8* at) {
    std::memcpy(at, field.text, 256);
    put_f32(at + 256, field.visible_width);
    put_i32(at + 260, field.caret);
    put_i32(at + 264, field.max_length);
    put_i32(at + 268, field.first_visible);
    put_i32(at + 272, field.visible_count);
    put_i32(at + 276, field.scroll_case);
    put_u32(at + 280, field.upper_case);
    // The four values fill bytes 284 to 299, just before the slot of the font pointer.
    for (int i = 0; i < 4; ++i) put_f32(at + 284 + 4 * i, field.init_values[i]);
    put_u32(at + 300, 0);  // font: a pointer of the running program
    put_u32(at + 304, field.editing);
    put_u32(at + 308, 0);  // on_focus_change: likewise
}

// Leaves font and on_focus_change as the caller had them, since the file holds only zeros in their
// places. Nothing is checked here; the values are raw until is_text_field_valid has accepted them.
void decode_text_field(const u8* at, TextField* field) {
    std::memcpy(field->text, at, 256);
    field->visible_width = get_f32(at + 256);
    field->caret = get_i32(at + 260);
    field->max_length = get_i32(at + 264);
    field->first_visible = get_i32(at + 268);
    field->visible_count = get_i32(at + 272);
    field->scroll_case = get_i32(at + 276);
    field->upper_case = get_u32(at + 280);
    for (int i = 0; i < 4; ++i) field->init_values[i] = get_f32(at + 284 + 4 * i);
    field->editing = get_u32(at + 304);
    // Files do not say whether a name was typed: one that is still the offered name is offered again.
    field->offered_text = kOfferedName;
}

// The 29 words of a control set, in their stored order.
void encode_control_set(const ControlSet& set, u8* at) {
    // The order of this list is the file format. decode_control_set has the same list as pointers,
    // and an entry moved in one of them alone would swap two bindings after a save and a load.
    const u32 words[17] = {set.reserved0,     set.x_kind,       set.move_right,   set.move_left,
                           set.z_kind,        set.move_forward, set.move_backward, set.frontal_gun,
                           set.advanced_gun,  set.special_gun,  set.extreme_gun,  set.escape_right,
                           set.escape_left,   set.reserved1[0], set.reserved1[1], set.reserved1[2],
                           set.reserved1[3]};
    for (int i = 0; i < 17; ++i) put_u32(at + 4 * i, words[i]);
    // The floats start right after the 17 words: 17 * 4 = 68.
    put_f32(at + 68, set.mouse_speed);
    put_f32(at + 72, set.x_velocity);
    put_f32(at + 76, set.x_mouse_speed);
    put_f32(at + 80, set.z_velocity);
    put_f32(at + 84, set.z_mouse_speed);
    // Six state bytes and two reserved ones take 88 to 95, which puts the next float on a multiple
    // of four, at 96.
    std::memcpy(at + 88, set.button_states, 6);
    std::memcpy(at + 94, set.reserved2, 2);
    put_f32(at + 96, set.escape_direction);
    put_f32(at + 100, set.escape_progress);
    put_f32(at + 104, set.escape_start_x);
    put_f32(at + 108, set.escape_progress_start);
    put_f32(at + 112, set.escape_roll_start);
}

void decode_control_set(const u8* at, ControlSet* set) {
    // Pointers into the set, in the order encode_control_set writes the values, let one loop fill
    // fields that are not an array.
    u32* const words[17] = {&set->reserved0,     &set->x_kind,       &set->move_right,   &set->move_left,
                            &set->z_kind,        &set->move_forward, &set->move_backward, &set->frontal_gun,
                            &set->advanced_gun,  &set->special_gun,  &set->extreme_gun,  &set->escape_right,
                            &set->escape_left,   &set->reserved1[0], &set->reserved1[1], &set->reserved1[2],
                            &set->reserved1[3]};
    for (int i = 0; i < 17; ++i) *words[i] = get_u32(at + 4 * i);
    set->mouse_speed = get_f32(at + 68);
    set->x_velocity = get_f32(at + 72);
    set->x_mouse_speed = get_f32(at + 76);
    set->z_velocity = get_f32(at + 80);
    set->z_mouse_speed = get_f32(at + 84);
    std::memcpy(set->button_states, at + 88, 6);
    std::memcpy(set->reserved2, at + 94, 2);
    set->escape_direction = get_f32(at + 96);
    set->escape_progress = get_f32(at + 100);
    set->escape_start_x = get_f32(at + 104);
    set->escape_progress_start = get_f32(at + 108);
    set->escape_roll_start = get_f32(at + 112);
}

// Decides whether a field read from a file can be used for indexing its text. The order matters:
// each test relies on a bound set by the ones before it.
bool is_text_field_valid(const TextField& field) {
    if (field.max_length < 0 || field.max_length > kMaxNameLength) return false;
    // Text without a terminating zero in its 256 bytes is refused before a length is computed, as
    // later string calls would run past the array.
    const void* end = std::memchr(field.text, 0, sizeof field.text);
    if (!end) return false;
    const i32 length = static_cast<i32>(static_cast<const char*>(end) - field.text);
    if (length > field.max_length) return false;
    // The caret never stands before the shown part: the field's scrolling keeps it in view.
    if (field.caret < 0 || field.caret > length) return false;
    // With the earlier tests this gives first_visible <= caret <= length <= 20.
    if (field.first_visible < 0 || field.first_visible > field.caret) return false;
    // Written as a subtraction because adding two numbers from the file could overflow. With
    // first_visible at 6, at most 256 - 6 = 250 characters may be shown.
    return field.visible_count >= 0 && field.visible_count <= static_cast<i32>(sizeof field.text) - field.first_visible;
}

// A photo title from a file is only ever compared with loaded titles, but it names a file of
// the photos folder to whoever takes it further: nothing that could leave that folder.
bool is_plain_title(const char* title) {
    // An empty title passes here, but it finds no row later because loaded photos have non-empty
    // titles.
    return !std::strchr(title, '\\') && !std::strchr(title, '/') && !std::strchr(title, ':') &&
           !std::strstr(title, "..");
}

// The last loaded photo whose title equals name without regard to case; -1 when none.
int find_photo_row(const char* name) {
    if (!is_plain_title(name)) return -1;
    int row = -1;
    // Keeps the loop inside the table even if the counter were larger than it.
    const u32 count = photo_count < kMaxPilotPhotos ? photo_count : kMaxPilotPhotos;
    for (u32 i = 0; i < count; ++i) {
        // One byte more than is copied, zeroed first, so the title ends with a zero even when it
        // fills its whole place in the table.
        char title[kPhotoNameSize + 1] = {};
        std::memcpy(title, pilot_photos[i].name, kPhotoNameSize);
        if (equals_ignore_case(title, name)) row = static_cast<int>(i);
    }
    return row;
}

// A damaged file is moved out of the pilots' way ("*.pil" no longer matches it) instead of
// being overwritten by the fresh profile that follows a refused load.
void keep_damaged_file(const char* path) {
    // A path from pilot_file_path has at most 255 characters, and the longest ending, ".bad99",
    // adds six, so the name fits.
    char aside[300];
    // Takes the first free name: "ana.pil" becomes "ana.pil.bad", the next damaged one
    // "ana.pil.bad2", and so on up to ".bad99". When all of them exist, the file stays where it
    // is.
    for (int n = 1; n <= 99; ++n) {
        // For n = 1 the format has no place for the number, and the extra argument is simply
        // ignored.
        std::snprintf(aside, sizeof aside, n == 1 ? "%s.bad" : "%s.bad%d", path, n);
        if (GetFileAttributesA(aside) != INVALID_FILE_ATTRIBUTES) continue;
        MoveFileA(path, aside);
        return;
    }
}

// The setters keep every index inside its table, as a load demands of the file they write.
bool valid_category(u32 category) { return category < kGunCategoryCount; }

}  // namespace

// Produces the plain record, without the inversion and checksum that save adds.
// decode_pilot_record reads the same offsets, so the two must change together.
void encode_pilot_record(const PilotProfile& p, u8* record) {
    // Cleared first so that bytes no field covers have a fixed value in the file and in its
    // checksum.
    std::memset(record, 0, kPilotRecordSize);
    put_f32(record + 0, p.capture_blink);
    put_f32(record + 4, p.capture_blink_step);
    put_u32(record + 8, p.capture_slot);
    // Index 0 of each pair is the pilot and 1 the co-pilot, here and in the gun tables.
    for (int c = 0; c < 2; ++c) {
        put_u32(record + 12 + 4 * c, p.selected_ship[c]);
        put_u32(record + 52 + 4 * c, p.browsed_ship[c]);
        put_u32(record + 60 + 4 * c, p.photo[c]);
    }
    // Each category takes eight bytes, four for each crew member. The co-pilot's gun of category 2
    // is browsed at 20 + 16 + 4 = 40 and selected at 988 + 16 + 4 = 1008.
    for (u32 g = 0; g < kGunCategoryCount; ++g)
        for (int c = 0; c < 2; ++c) {
            put_u32(record + 20 + 8 * g + 4 * c, p.browsed_gun[g][c]);
            put_u32(record + 988 + 8 * g + 4 * c, p.selected_gun[g][c]);
        }
    encode_text_field(p.pilot_name, record + kPilotNameOffset);
    encode_text_field(p.copilot_name, record + kCopilotNameOffset);
    put_u32(record + 692, p.credits);
    std::memcpy(record + 696, p.owned_guns, sizeof p.owned_guns);
    std::memcpy(record + 728, p.owned_ships, sizeof p.owned_ships);
    // A single byte; the three reserved ones after it fill the space up to 740.
    record[736] = p.editing_pilot;
    std::memcpy(record + 737, p.reserved_737, 3);
    put_u32(record + 740, p.copilot_enabled);
    put_u32(record + 744, p.reserved_744);
    put_u32(record + 748, p.capturing);
    put_u32(record + 752, p.reserved_752);
    encode_control_set(p.pilot_controls, record + kPilotControlsOffset);
    encode_control_set(p.copilot_controls, record + kCopilotControlsOffset);
}

// Copies whatever the record says, indexes out of range included. Callers decode into a profile
// they can throw away and ask is_pilot_profile_valid before using it.
void decode_pilot_record(const u8* record, PilotProfile* p) {
    p->capture_blink = get_f32(record + 0);
    p->capture_blink_step = get_f32(record + 4);
    p->capture_slot = get_u32(record + 8);
    for (int c = 0; c < 2; ++c) {
        p->selected_ship[c] = get_u32(record + 12 + 4 * c);
        p->browsed_ship[c] = get_u32(record + 52 + 4 * c);
        p->photo[c] = get_u32(record + 60 + 4 * c);
    }
    for (u32 g = 0; g < kGunCategoryCount; ++g)
        for (int c = 0; c < 2; ++c) {
            p->browsed_gun[g][c] = get_u32(record + 20 + 8 * g + 4 * c);
            p->selected_gun[g][c] = get_u32(record + 988 + 8 * g + 4 * c);
        }
    decode_text_field(record + kPilotNameOffset, &p->pilot_name);
    decode_text_field(record + kCopilotNameOffset, &p->copilot_name);
    p->credits = get_u32(record + 692);
    std::memcpy(p->owned_guns, record + 696, sizeof p->owned_guns);
    std::memcpy(p->owned_ships, record + 728, sizeof p->owned_ships);
    p->editing_pilot = record[736];
    std::memcpy(p->reserved_737, record + 737, 3);
    p->copilot_enabled = get_u32(record + 740);
    p->reserved_744 = get_u32(record + 744);
    p->capturing = get_u32(record + 748);
    p->reserved_752 = get_u32(record + 752);
    decode_control_set(record + kPilotControlsOffset, &p->pilot_controls);
    decode_control_set(record + kCopilotControlsOffset, &p->copilot_controls);
}

// Checks the numbers that later serve as table indexes, since the getters for ships and photos use
// them without another test.
bool is_pilot_profile_valid(const PilotProfile& p) {
    if (!is_text_field_valid(p.pilot_name) || !is_text_field_valid(p.copilot_name)) return false;
    if (p.capture_slot >= static_cast<u32>(kBindingSlotCount)) return false;
    for (int c = 0; c < 2; ++c) {
        if (p.selected_ship[c] >= kShipCount || p.browsed_ship[c] >= kShipCount) return false;
        // The bound is the size of the table and not the number of photos loaded, so a profile
        // stays valid when the folder holds fewer pictures than before.
        if (p.photo[c] >= kMaxPilotPhotos) return false;
        for (u32 g = 0; g < kGunCategoryCount; ++g)
            if (p.selected_gun[g][c] >= kGunsPerCategory || p.browsed_gun[g][c] >= kGunsPerCategory) return false;
    }
    return true;
}

PilotProfile::PilotProfile() { reset(); }

// Clears the fields first and then sets the start values that are not zero. It touches memory
// only: the pilot file changes with the next save.
void PilotProfile::reset() {
    ID3DXFont* const pilot_font = pilot_name.font;
    ID3DXFont* const copilot_font = copilot_name.font;
    capture_blink = 0;
    capture_blink_step = 0;
    capture_slot = 0;
    std::memset(selected_ship, 0, sizeof selected_ship);
    std::memset(browsed_gun, 0, sizeof browsed_gun);
    std::memset(browsed_ship, 0, sizeof browsed_ship);
    std::memset(photo, 0, sizeof photo);
    pilot_name = TextField{};
    copilot_name = TextField{};
    pilot_name.font = pilot_font;
    copilot_name.font = copilot_font;
    credits = 0;
    std::memset(owned_guns, 0, sizeof owned_guns);
    std::memset(owned_ships, 0, sizeof owned_ships);
    std::memset(reserved_737, 0, sizeof reserved_737);
    copilot_enabled = 0;
    reserved_744 = 0;
    capturing = 0;
    pilot_controls = ControlSet{};
    copilot_controls = ControlSet{};
    std::memset(selected_gun, 0, sizeof selected_gun);

    // A fresh profile owns two ships, the first gun of each category and a second special gun.
    // Since all selections were set to 0, everything selected is also owned.
    owned_ships[0] = owned_ships[1] = 1;
    for (u32 g = 0; g < kGunCategoryCount; ++g) owned_guns[g][0] = 1;
    owned_guns[GUN_SPECIAL][1] = 1;
    editing_pilot = 1;
    pilot_name.init(kMaxNameLength, -0.95414f, 0.47492f, 0.003f, 0.015f, 0.6f);
    copy_text(pilot_name.text, kOfferedName);
    // The text and the offer must be the same word: that is how the field can tell an untouched
    // offer from a typed name. decode_text_field sets the offer again after a load.
    pilot_name.offered_text = kOfferedName;
    pilot_name.upper_case = 1;
    copilot_name = pilot_name;
    capture_blink = 1.0f;

    // The pilot plays on the keyboard, the co-pilot with the mouse and the numeric pad.
    ControlSet& keys = pilot_controls;
    keys.x_kind = keys.z_kind = 0;
    keys.move_right = 0xCD;
    keys.move_left = 0xCB;
    keys.move_forward = 0xC8;
    keys.move_backward = 0xD0;
    keys.frontal_gun = 0x1D;
    keys.advanced_gun = 0x2A;
    keys.special_gun = 0x2C;
    keys.extreme_gun = 0x2D;
    keys.escape_right = 0x1F;
    keys.escape_left = 0x1E;
    keys.mouse_speed = 0.5f;
    ControlSet& mouse = copilot_controls;
    mouse.x_kind = mouse.z_kind = 1;
    mouse.move_right = BINDING_MOUSE_AXIS_POSITIVE;       // X+
    mouse.move_left = BINDING_MOUSE_AXIS_NEGATIVE;        // X-
    // Adding 1 to an X axis code gives the code of the Y axis with the same sign, and forward
    // takes the negative one.
    mouse.move_forward = BINDING_MOUSE_AXIS_NEGATIVE + 1;  // Y+
    mouse.move_backward = BINDING_MOUSE_AXIS_POSITIVE + 1;  // Y-
    mouse.frontal_gun = 0x9C;
    mouse.advanced_gun = 0x51;
    mouse.special_gun = 0x50;
    mouse.extreme_gun = 0x4F;
    mouse.escape_right = BINDING_MOUSE_BUTTON_FIRST + 1;
    mouse.escape_left = BINDING_MOUSE_BUTTON_FIRST;
    mouse.mouse_speed = 0.5f;
    reserved_752 = 1;
}

// edited() is the column of the crew member being edited, 0 for the pilot; the getters and setters
// below index their tables with it.
TextField* PilotProfile::get_current_name_field() { return edited() == 0 ? &pilot_name : &copilot_name; }

// Passes the key to the edited name and returns the field's result. Only results 1 and 5 write the
// file; with any other the typed text stays in memory until the next save.
i32 PilotProfile::edit_current_name() {
    // While a binding is captured the keys belong to the capture, not to the name.
    if (binding_capture_active) return 0;
    const i32 result = get_current_name_field()->handle_key();
    if (result == 1 || result == 5) save_changes();
    return result;
}

u32 PilotProfile::get_current_photo() const { return photo[edited()]; }
void PilotProfile::set_current_photo(u32 value) {
    // A row outside the table is ignored, and the file is not written either.
    if (value >= kMaxPilotPhotos) return;
    photo[edited()] = value;
    save_changes();
}

u32 PilotProfile::get_browsed_ship() const { return browsed_ship[edited()]; }
// Browsing does not write the file by itself, but the browsed ship is part of the record and goes
// out with the next save, whatever causes it.
void PilotProfile::set_browsed_ship(u32 ship) {
    if (ship < kShipCount) browsed_ship[edited()] = ship;
}

// An unknown category answers 0, which is also a real gun, so the result alone does not show that
// the category was wrong.
u32 PilotProfile::get_browsed_gun(u32 category) const {
    return valid_category(category) ? browsed_gun[category][edited()] : 0;
}
void PilotProfile::set_browsed_gun(u32 category, u32 gun) {
    if (valid_category(category) && gun < kGunsPerCategory) browsed_gun[category][edited()] = gun;
}

u32 PilotProfile::get_current_ship() const { return selected_ship[edited()]; }
// Unlike browsing, a selection is written to the pilot file at once.
void PilotProfile::select_ship(u32 ship) {
    if (ship >= kShipCount) return;
    selected_ship[edited()] = ship;
    save_changes();
}

u32 PilotProfile::get_current_gun(u32 category) const {
    return valid_category(category) ? selected_gun[category][edited()] : 0;
}
void PilotProfile::select_gun(u32 category, u32 gun) {
    if (!valid_category(category) || gun >= kGunsPerCategory) return;
    selected_gun[category][edited()] = gun;
    save_changes();
}

f32 PilotProfile::get_mouse_speed() const { return edited_controls().mouse_speed; }
void PilotProfile::set_mouse_speed(f32 speed) {
    edited_controls().mouse_speed = speed;
    save_changes();
}

const char* PilotProfile::get_binding_name(int slot) const { return get_binding_slot_name(&edited_controls(), slot); }

// Null for a crew number other than 0 and 1, so callers with a computed number must test the
// result.
TextField* PilotProfile::get_name_field(u32 crew) {
    return crew == 0 ? &pilot_name : crew == 1 ? &copilot_name : nullptr;
}
u32 PilotProfile::get_photo(u32 crew) const { return crew < 2 ? photo[crew] : 0; }
// The argument is a flag and not a crew number: true reads column 0, the pilot's.
u32 PilotProfile::get_selected_ship(bool pilot) const { return selected_ship[pilot ? 0 : 1]; }

bool PilotProfile::owns_ship(u32 ship) const { return ship < kShipCount && owned_ships[ship] != 0; }
bool PilotProfile::owns_gun(u32 category, u32 gun) const {
    return valid_category(category) && gun < kGunsPerCategory && owned_guns[category][gun] != 0;
}

// The other member's column is 1 - edited(): while the pilot is edited this is 1, the co-pilot's
// gun. With the co-pilot switched off it reports kNoGun, though his selection is still stored.
u32 PilotProfile::get_other_crew_gun(u32 category) const {
    if (!copilot_enabled || !valid_category(category)) return kNoGun;
    return selected_gun[category][1 - edited()];
}

void PilotProfile::set_editing_pilot(bool pilot) {
    // Without a co-pilot the pilot stays the edited one; the way back to the pilot remains open in
    // every case.
    if (editing_pilot && !copilot_enabled) return;
    editing_pilot = pilot ? 1 : 0;
}

void PilotProfile::set_copilot(bool enabled) {
    copilot_enabled = enabled ? 1 : 0;
    // Editing returns to the pilot before the save, or later changes would go to a co-pilot who no
    // longer plays. His ship, guns and name are kept for when he is switched on again.
    if (!enabled) editing_pilot = 1;
    save_changes();
}

// False, with nothing changed, for an unknown ship, one already owned or too few credits. Buying
// does not select the ship.
bool PilotProfile::buy_ship(u32 ship) {
    if (ship >= kShipCount || owned_ships[ship]) return false;
    const u32 cost = ship_descriptions[ship].cost;
    // Credits are unsigned, so this test must come before the subtraction: 200 - 300 would wrap to
    // a huge sum. With 500 credits and a cost of 300, 200 remain.
    if (credits < cost) return false;
    credits -= cost;
    owned_ships[ship] = 1;
    save_changes();
    return true;
}

// Follows the rules of buy_ship; the range tests stand first because the ownership test indexes
// the table with both numbers.
bool PilotProfile::buy_gun(u32 category, u32 gun) {
    if (!valid_category(category) || gun >= kGunsPerCategory || owned_guns[category][gun]) return false;
    const u32 cost = gun_descriptions[category][gun].cost;
    if (credits < cost) return false;
    credits -= cost;
    owned_guns[category][gun] = 1;
    save_changes();
    return true;
}

// Begins the capture that step_binding_capture then carries on with the same slot and control set.
// A slot out of range starts nothing.
void PilotProfile::start_binding_capture(int slot) {
    if (slot < 0 || slot >= kBindingSlotCount) return;
    capture_slot = static_cast<u32>(slot);
    capture_blink = 1.0f;
    // The negative step makes the blink begin by fading out from full brightness.
    capture_blink_step = -1.0f;
    capture_binding(slot, &edited_controls());
    save_changes();
}

// To be called repeatedly with the time passed. True only when no capture was active at the call;
// the call that completes or cancels one still returns false.
bool PilotProfile::step_binding_capture(f32 dt) {
    // The binding being captured blinks between 0 and 1 at 10 per second.
    const f32 t = dt * 10.0f;
    // At 0.03 seconds t is 0.3, so a value of 0.2 on the way down would reach -0.1; it is held at
    // 0 and the step turns to +1. A step of 0 enters neither branch and the value stays.
    if (capture_blink_step > 0) {
        capture_blink += t * capture_blink_step;
        if (capture_blink > 1.0f) {
            capture_blink = 1.0f;
            capture_blink_step = -capture_blink_step;
        }
    } else if (capture_blink_step < 0) {
        capture_blink += t * capture_blink_step;
        if (capture_blink < 0.0f) {
            capture_blink = 0.0f;
            capture_blink_step = -capture_blink_step;
        }
    }
    if (!binding_capture_active) return true;

    const int slot = static_cast<int>(capture_slot);
    ControlSet* set = &edited_controls();
    update_already_used_timeout(slot, set, t);
    // False means that no input has been taken yet, and the capture goes on at the next call.
    if (!capture_binding(slot, set)) return false;

    // The other crew member's codes count as taken only while the co-pilot plays; null leaves them
    // out of the comparison.
    const ControlSet* other = copilot_enabled ? (edited() == 0 ? &copilot_controls : &pilot_controls) : nullptr;
    if (is_binding_unique(slot, set, other)) {
        // Done before save_changes below, so that the file gets the set as this call leaves it.
        cancel_capture_on_escape(slot, set);
        capture_blink = 1.0f;
        capture_blink_step = 0;
        restore_cursor_position();
        // The input that made the binding must not also press a cockpit button.
        MSG msg;
        // PeekMessageA removes WM_QUIT from the queue like any other message, so it is remembered
        // here. Posting it again inside the loop would make the loop find it again and never end.
        bool quit = false;
        WPARAM quit_code = 0;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quit_code = msg.wParam;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (quit) PostQuitMessage(static_cast<int>(quit_code));  // the screen's loop still ends
        clear_key_states();  // nor type its character into the name
        // Cleared after the loop, because the messages dispatched there may have set these flags
        // again.
        mouse_state.left_down = mouse_state.right_down = 0;
        mouse_state.clicked = mouse_state.right_went_down = 0;
        save_changes();
        return false;
    }
    // The code is already in use: the slot is marked, the partner slot gets its old code back and
    // the capture starts over. Nothing is saved on this path.
    set_binding_already_used(slot, set);
    restore_partner_binding(slot, set);
    if (!restart_binding_capture()) {
        // The devices cannot be taken again now (the exclusive mouse is held elsewhere). With no
        // capture running nothing would take "ALREADY USED" out of the slot, and the next save
        // would keep it: the capture ends as a cancelled one does, with the codes it began with.
        restore_captured_binding(slot, set);
        capture_blink = 1.0f;
        capture_blink_step = 0;
        restore_cursor_position();
    }
    return false;
}

f32 PilotProfile::get_binding_blink(int slot) const {
    // A negative slot becomes a very large unsigned number and matches no capture slot. The last
    // captured slot keeps matching afterwards, but its value rests at 1, so it shows steadily.
    return static_cast<u32>(slot) == capture_slot ? capture_blink : 1.0f;
}

// Used by the setters, so a disk error is logged and does not interrupt the menu. The change stays
// in memory, and the next save tries to write it again.
void PilotProfile::save_changes() {
    try {
        save();
    } catch (const char* message) {
        append_log_line(message);
    }
}

// Writes the inverted record, its checksum and the titles of the two photos from byte 1024. Throws
// one of the texts above when the file cannot be written.
void PilotProfile::save() {
    u8 file[kPilotFileSize] = {};
    encode_pilot_record(*this, file);
    u32 sum = 0;
    for (u32 i = 0; i < kPilotRecordSize; ++i) {
        // The sum is taken from the plain byte, before the inversion: 0x41 adds 65 and is stored
        // as 0xBE. load therefore has to invert first and add afterwards.
        sum += file[i];
        file[i] = static_cast<u8>(~file[i]);
    }
    put_u32(file + kPilotRecordSize, sum);
    // Row numbers depend on what the photo folder held at load time, so the titles are stored too
    // and load finds the rows by them. They are neither inverted nor part of the checksum.
    for (int c = 0; c < 2; ++c)
        if (photo[c] < kMaxPilotPhotos)
            std::memcpy(file + 1024 + kPhotoNameSize * c, pilot_photos[photo[c]].name, kPhotoNameSize);

    // The old file is replaced only by a complete new one.
    switch (write_whole_file(pilot_file_path, file, kPilotFileSize)) {
    case WholeFileWrite::DONE: return;
    case WholeFileWrite::CANNOT_OPEN: throw kOpenForWriting;
    case WholeFileWrite::FAILED: throw kWriteFailed;
    }
}

// Returns false on any refusal and then leaves the profile as it was. pilot_file_path is set even
// so, and a save after a failed load writes to the new path.
bool PilotProfile::load(const char* path) {
    if (!path) return false;
    // Copying the buffer onto itself is avoided when the caller passes pilot_file_path.
    if (path != pilot_file_path) copy_text_bounded(pilot_file_path, path, sizeof pilot_file_path);
    try {
        FileStream stream;
        // Thrown outside the inner try, so a file that cannot be opened is not renamed.
        if (!stream.open(pilot_file_path, FILE_MODE_READ | FILE_MODE_SEQUENTIAL)) throw kOpenForReading;
        u8 file[kPilotFileSize];
        // From here on the file exists: a refusal keeps it aside.
        try {
            if (!stream.read(kPilotRecordSize, file)) throw kReadFailed;
            u32 sum = 0;
            for (u32 i = 0; i < kPilotRecordSize; ++i) {
                file[i] = static_cast<u8>(~file[i]);
                sum += file[i];
            }
            u8 stored_sum[4];
            if (!stream.read(4, stored_sum)) throw kReadFailed;
            if (get_u32(stored_sum) != sum) throw kInvalidFile;
            if (!stream.read(2 * kPhotoNameSize, file + 1024)) throw kReadFailed;
            stream.close();

            // Decoding goes into a copy, and only a fully checked copy replaces this profile.
            PilotProfile loaded = *this;  // keeps the fields' fonts and callbacks
            decode_pilot_record(file, &loaded);
            for (int c = 0; c < 2; ++c) {
                char name[kPhotoNameSize + 1] = {};
                std::memcpy(name, file + 1024 + kPhotoNameSize * c, kPhotoNameSize);
                const int row = find_photo_row(name);
                // A title that is found overrides the stored row. When none matches, the row from
                // the record stays and has to pass the range test below.
                if (row >= 0) loaded.photo[c] = static_cast<u32>(row);
            }
            // Comes after the photo rows are settled, so that the final values are the ones
            // checked.
            if (!is_pilot_profile_valid(loaded)) throw kInvalidFile;
            loaded.reserved_744 = 0;
            // A capture that was running at the time of the save does not continue after a load.
            loaded.capturing = 0;
            // Files that lack the second start ship get it here, as reset gives it to fresh
            // profiles.
            loaded.owned_ships[1] = 1;
            *this = loaded;
            return true;
        } catch (const char*) {
            // Closed before the rename, since Windows can refuse to move a file that is still
            // open.
            stream.close();
            keep_damaged_file(pilot_file_path);
            throw;
        }
    } catch (const char*) {
        return false;  // the texts are shown nowhere
    }
}
