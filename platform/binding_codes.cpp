/*
 * Turns binding codes into the texts shown to the player and checks whether a code is used once. A
 * code's numeric range decides its kind: keys are looked up in a table, buttons are numbered from
 * 1, and axis directions index a small name array. get_binding_slot_name finds a slot's code
 * through binding_slot_code and hands it to get_binding_code_name, sharing one static buffer
 * between calls.
 */
#include "platform/binding_codes.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

// Ascending by DirectInput key code.
const BindingKeyName binding_key_names[kBindingKeyNameCount] = {
    {0x01, "ESC"},         {0x02, "1"},           {0x03, "2"},          {0x04, "3"},
    {0x05, "4"},           {0x06, "5"},           {0x07, "6"},          {0x08, "7"},
    {0x09, "8"},           {0x0A, "9"},           {0x0B, "0"},          {0x0C, "-"},
    {0x0D, "="},           {0x0E, "BACKSPACE"},   {0x0F, "TAB"},        {0x10, "Q"},
    {0x11, "W"},           {0x12, "E"},           {0x13, "R"},          {0x14, "T"},
    {0x15, "Y"},           {0x16, "U"},           {0x17, "I"},          {0x18, "O"},
    {0x19, "P"},           {0x1A, "["},           {0x1B, "]"},          {0x1C, "ENTER"},
    {0x1D, "LEFT CTRL"},   {0x1E, "A"},           {0x1F, "S"},          {0x20, "D"},
    {0x21, "F"},           {0x22, "G"},           {0x23, "H"},          {0x24, "J"},
    {0x25, "K"},           {0x26, "L"},           {0x27, ";"},          {0x28, "'"},
    {0x29, "`"},           {0x2A, "LEFT SHIFT"},  {0x2B, "\\"},         {0x2C, "Z"},
    {0x2D, "X"},           {0x2E, "C"},           {0x2F, "V"},          {0x30, "B"},
    {0x31, "N"},           {0x32, "M"},           {0x33, ","},          {0x34, "."},
    {0x35, "/"},           {0x36, "RIGHT SHIFT"}, {0x37, "NUM *"},      {0x38, "LEFT ALT"},
    {0x39, "SPACE"},       {0x3A, "CAPSLOCK"},    {0x3B, "F1"},         {0x3C, "F2"},
    {0x3D, "F3"},          {0x3E, "F4"},          {0x3F, "F5"},         {0x40, "F6"},
    {0x41, "F7"},          {0x42, "F8"},          {0x43, "F9"},         {0x44, "F10"},
    {0x45, "NUMLOCK"},     {0x46, "SCROLL LOCK"}, {0x47, "NUM 7"},      {0x48, "NUM 8"},
    {0x49, "NUM 9"},       {0x4A, "NUM -"},       {0x4B, "NUM 4"},      {0x4C, "NUM 5"},
    {0x4D, "NUM 6"},       {0x4E, "NUM +"},       {0x4F, "NUM 1"},      {0x50, "NUM 2"},
    {0x51, "NUM 3"},       {0x52, "NUM 0"},       {0x53, "NUM ."},      {0x57, "F11"},
    {0x58, "F12"},         {0x64, "F13"},         {0x65, "F14"},        {0x66, "F15"},
    {0x70, "KANA"},        {0x79, "CONVERT"},     {0x7B, "NOCONVERT"},  {0x7D, "YEN"},
    {0x8D, "NUM ="},       {0x90, "CIRCUMFLEX"},  {0x91, "AT"},         {0x92, "COLON"},
    {0x93, "UNDERLINE"},   {0x94, "KANJI"},       {0x95, "STOP"},       {0x96, "AX"},
    {0x97, "UNLABELED"},   {0x9C, "NUM ENTER"},   {0x9D, "RIGHT CTRL"}, {0xB3, "NUM ,"},
    {0xB5, "NUM /"},       {0xB7, "SYSREQ"},      {0xB8, "RIGHT ALT"},  {0xC7, "HOME"},
    {0xC8, "UP ARROW"},    {0xC9, "PG UP"},       {0xCB, "LEFT ARROW"}, {0xCD, "RIGHT ARROW"},
    {0xCF, "END"},         {0xD0, "DOWN ARROW"},  {0xD1, "PG DOWN"},    {0xD2, "INSERT"},
    {0xD3, "DELETE"},      {0xDB, "LEFT WIN"},    {0xDC, "RIGHT WIN"},  {0xDD, "APP"},
};

// Indexed by slot, so the order must match the cases of binding_slot_code: entry 4 belongs to
// escape_right and entry 6 to frontal_gun.
const char* const binding_slot_labels[kBindingSlotCount] = {
    "MOVE RIGHT :",        "MOVE LEFT :",         "MOVE FORWARD :", "MOVE BACKWARD :", "FAST ESCAPE >>> :",
    "FAST ESCAPE <<< :",   "FRONTAL GUN :",       "ADVANCED GUN:",  "SPECIAL GUN:",    "EXTREME GUN :",
};

namespace {

// Indexed by code - 1024, the three positive directions first. Y is turned round because
// DirectInput counts mouse movement towards the player as positive: code 1025 reads "Y-" and 1028
// reads "Y+".
const char* const kMouseAxisNames[6] = {"X+", "Y-", "Z+", "X-", "Y+", "Z-"};
// Indexed by code - 2048, six positive directions and then six negative ones; the signs stay as
// DirectInput gives them, so 2049 reads "Y+" and 2055 reads "Y-".
const char* const kJoystickAxisNames[12] = {"X+", "Y+", "Z+", "RX+", "RY+", "RZ+",
                                            "X-", "Y-", "Z-", "RX-", "RY-", "RZ-"};

// Null tells the caller that the table has no name for the key, for example 0x54, which lies in a
// gap between "NUM ." and "F11".
const char* key_name(u32 code) {
    for (const BindingKeyName& entry : binding_key_names)
        if (entry.code == code) return entry.name;
    return nullptr;
}

}  // namespace

// The tests run from the lowest range up, and each one relies on the earlier ones having taken the
// smaller codes. Every write is limited to 32 bytes, the room that the caller must provide.
void get_binding_code_name(u32 code, char* out) {
    constexpr std::size_t kRoom = 32;
    if (code == BINDING_NONE) {
        out[0] = '\0';
    } else if (code < BINDING_MOUSE_BUTTON_FIRST) {
        if (const char* name = key_name(code)) std::snprintf(out, kRoom, "%s", name);
        else std::snprintf(out, kRoom, "KEY %u", static_cast<unsigned>(code));
    } else if (code < BINDING_JOYSTICK_BUTTON_FIRST) {
        // Buttons count from 1 for the player: code 256 is button 1 here, and 512 is joystick
        // button 1 below.
        std::snprintf(out, kRoom, "MOUSE BUTTON %u", static_cast<unsigned>(code - 255));
    } else if (code < 1024) {
        std::snprintf(out, kRoom, "JOYSTICK BUTTON %u", static_cast<unsigned>(code - 511));
    } else if (code < 2048) {
        // The range is wider than the name array, so codes 1030 to 2047 get the prefix alone
        // instead of reading past the end.
        std::snprintf(out, kRoom, "MOUSE AXIS %s", code < 1030 ? kMouseAxisNames[code - 1024] : "");
    } else if (code < 4096) {
        std::snprintf(out, kRoom, "JOYSTICK AXIS %s", code < 2060 ? kJoystickAxisNames[code - 2048] : "");
    } else if (code == BINDING_ALREADY_USED) {
        std::snprintf(out, kRoom, "ALREADY USED");
    }
}

const char* get_binding_slot_name(const ControlSet* set, int slot) {
    // A caller that needs two slot names at once must copy the first, because both calls return
    // this buffer.
    static char text[32];
    // Cleared on every call, since a refused slot or a code without a text would otherwise show
    // the previous name.
    text[0] = '\0';
    if (const u32* code = binding_slot_code(set, slot)) get_binding_code_name(*code, text);
    return text;
}

bool is_binding_unique(int slot, const ControlSet* set, const ControlSet* other) {
    const u32* code = binding_slot_code(set, slot);
    if (!code) return false;
    // The slot finds itself in the count, so 1 means that no other slot holds the code.
    // BINDING_NONE is compared like any other code, so two unbound slots are not unique.
    int count = 0;
    // A null other is skipped by the loop condition; for a non-null set and an index of 0 to 9 the
    // slot pointer is never null.
    for (const ControlSet* each : {set, other})
        for (int i = 0; each && i < kBindingSlotCount; ++i)
            if (*binding_slot_code(each, i) == *code) ++count;
    return count == 1;
}
