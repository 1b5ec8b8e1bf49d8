/*
 * Checks how a binding code turns into text, how a slot is looked up by number, and how a code
 * used twice is found in one or two control sets. The range of a code decides its device: keys
 * below 256, mouse buttons from 256, joystick buttons from 512, mouse axes from 1024, and joystick
 * axes from 2048 to 4095.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/binding_codes.h"

namespace {

TEST(BindingCodes, NamesOfEachRange) {
    const struct {
        u32 code;
        const char* text;
    } cases[] = {
        {0, ""},
        {0x01, "ESC"},
        {0x33, ","},
        {0x59, "KEY 89"},
        {0xB3, "NUM ,"},
        {0xDD, "APP"},
        {0xFF, "KEY 255"},
        {256, "MOUSE BUTTON 1"},
        {511, "MOUSE BUTTON 256"},
        {512, "JOYSTICK BUTTON 1"},
        {523, "JOYSTICK BUTTON 12"},
        {1023, "JOYSTICK BUTTON 512"},
        {1024, "MOUSE AXIS X+"},
        {1025, "MOUSE AXIS Y-"},
        {1026, "MOUSE AXIS Z+"},
        {1027, "MOUSE AXIS X-"},
        {1028, "MOUSE AXIS Y+"},
        {1029, "MOUSE AXIS Z-"},
        {1030, "MOUSE AXIS "},
        {2047, "MOUSE AXIS "},
        {2048, "JOYSTICK AXIS X+"},
        {2051, "JOYSTICK AXIS RX+"},
        {2054, "JOYSTICK AXIS X-"},
        {2055, "JOYSTICK AXIS Y-"},
        {2059, "JOYSTICK AXIS RZ-"},
        {2060, "JOYSTICK AXIS "},
        {4095, "JOYSTICK AXIS "},
        {BINDING_ALREADY_USED, "ALREADY USED"},
        {4096, "unchanged"},
        {5000, "unchanged"},
        {0xFFFFFFFFu, "unchanged"},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that a code outside the ranges is seen to leave the buffer as it
        // was. Button names count from 1: 523 gives 523 - 512 + 1 = 12.
        char text[32] = "unchanged";
        get_binding_code_name(c.code, text);
        EXPECT_STREQ(text, c.text) << c.code;
    }
}

TEST(BindingCodes, KeyNameTableIsAscendingAndFull) {
    // The comparison is strict, so a code listed twice fails too.
    for (int i = 1; i < kBindingKeyNameCount; ++i)
        EXPECT_LT(binding_key_names[i - 1].code, binding_key_names[i].code) << i;
    EXPECT_EQ(binding_key_names[kBindingKeyNameCount - 1].code, 0xDDu);
    EXPECT_STREQ(binding_key_names[kBindingKeyNameCount - 1].name, "APP");
}

TEST(BindingCodes, SlotNames) {
    ControlSet set{};
    set.move_backward = 0xD0;
    set.extreme_gun = 259;
    EXPECT_STREQ(get_binding_slot_name(&set, 3), "DOWN ARROW");
    EXPECT_STREQ(get_binding_slot_name(&set, 9), "MOUSE BUTTON 4");
    EXPECT_STREQ(get_binding_slot_name(&set, 10), "");
    // Slot 0 exists but holds code 0, which has an empty name; slot 10 above is out of range.
    EXPECT_STREQ(get_binding_slot_name(&set, 0), "");
    EXPECT_STREQ(binding_slot_labels[4], "FAST ESCAPE >>> :");
}

TEST(BindingCodes, UniqueAcrossBothCrews) {
    ControlSet pilot{}, copilot{};
    for (int slot = 0; slot < kBindingSlotCount; ++slot) {
        *binding_slot_code(&pilot, slot) = 0x10 + slot;
        *binding_slot_code(&copilot, slot) = 0x20 + slot;
    }
    EXPECT_TRUE(is_binding_unique(6, &pilot, &copilot));
    copilot.special_gun = pilot.frontal_gun;
    EXPECT_FALSE(is_binding_unique(6, &pilot, &copilot));
    // The clash is found from either side: slot 8 of the co-pilot is special_gun, which now holds
    // the code of the pilot's slot 6.
    EXPECT_FALSE(is_binding_unique(8, &copilot, &pilot));
    EXPECT_TRUE(is_binding_unique(6, &pilot, nullptr));  // without a co-pilot
    pilot.escape_left = pilot.frontal_gun;
    EXPECT_FALSE(is_binding_unique(6, &pilot, nullptr));
}

}  // namespace
