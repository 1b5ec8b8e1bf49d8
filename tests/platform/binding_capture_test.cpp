/*
 * Drives capture_binding one step at a time: the first call saves the codes of the slot and its
 * partner and starts the capture, and later calls look for a new input until one binds. The
 * fixture gives each test a control set with default keys, one virtual joystick and a manager that
 * is not started. Tests make an input between two calls, then check the result and the codes
 * written. The active flag, the saved codes and the already-used timer are globals that outlive a
 * test.
 */
#include "platform/binding_capture.h"
#include "tests/platform/input_events.h"

// The capture of a binding from keys, mouse and joystick made in the test.
namespace {

using namespace input_test;

enum class Input {
    JoyXPlus, JoyXMinus, JoyYPlus, JoyYMinus, JoyXHalf, JoyButton12, JoyYPlusAndKeyZ,
    MouseRight, MouseLeft, MouseDown, WheelUp, MouseSmall, MouseButton2, MouseButtonThenMotion,
    KeyZ, KeyEsc,
};

constexpr short kFull = 32767;

class BindingCaptureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { window = make_window(); }
    void SetUp() override {
        set = {};
        const u32 defaults[kBindingSlotCount] = {0xCD, 0xCB, 0xC8, 0xD0, 0x2D, 0x2C, 0x1D, 0x2A, 0x1F, 0x1E};
        for (int slot = 0; slot < kBindingSlotCount; ++slot) *binding_slot_code(&set, slot) = defaults[slot];
    }
    void TearDown() override {
        input.shutdown();
        // The flag is global: left at 1, it would make the next test's first capture_binding call
        // go on with this capture instead of starting its own.
        binding_capture_active = 0;
        drain();
    }

    void apply(Input what) {
        switch (what) {
        case Input::JoyXPlus: sticks.axis(0, 0, kFull); break;
        case Input::JoyXMinus: sticks.axis(0, 0, -kFull); break;
        case Input::JoyYPlus: sticks.axis(0, 1, kFull); break;
        case Input::JoyYMinus: sticks.axis(0, 1, -kFull); break;
        case Input::JoyXHalf: sticks.axis(0, 0, 16384); break;  // 448 of 1000: not enough
        case Input::JoyButton12: sticks.button(0, 12, true); break;
        case Input::JoyYPlusAndKeyZ:
            sticks.axis(0, 1, kFull);
            input_testing::dik_down(DIK_Z);
            break;
        case Input::MouseRight: input_testing::move_mouse_by(7, 0); break;
        case Input::MouseLeft: input_testing::move_mouse_by(-6, 0); break;
        case Input::MouseDown: input_testing::move_mouse_by(0, 40); break;
        case Input::WheelUp: input_testing::wheel(1); break;
        // Neither axis binds at a distance of 5, while the 6 of MouseLeft is enough.
        case Input::MouseSmall: input_testing::move_mouse_by(5, -5); break;
        case Input::MouseButton2: input_testing::mouse_down(2); break;
        case Input::MouseButtonThenMotion:
            input_testing::mouse_down(0);
            input_testing::move_mouse_by(20, 0);
            break;
        case Input::KeyZ: input_testing::dik_down(DIK_Z); break;
        case Input::KeyEsc: input_testing::dik_down(DIK_ESCAPE); break;
        }
    }
    // Puts back what apply can leave held: a key still down when the next row's capture begins
    // would not bind. Mouse and wheel movements are relative and leave nothing to undo.
    void release_all() {
        for (int axis = 0; axis < 2; ++axis) sticks.axis(0, axis, 0);
        sticks.button(0, 12, false);
        input_testing::dik_up(DIK_Z);
        input_testing::dik_up(DIK_ESCAPE);
        input_testing::mouse_up(0);
        input_testing::mouse_up(2);
        drain();
    }

    static WindowInfo window;
    // Declared before the manager and so destroyed after it: the joystick is detached only once
    // the manager is gone.
    VirtualJoysticks sticks{1};
    InputManager input{&window};
    ControlSet set;
};
WindowInfo BindingCaptureTest::window;

TEST_F(BindingCaptureTest, InputsBindTheSlotAndItsPartner) {
    const u32 kAxis = 2049;  // a partner that holds an axis direction before the capture
    // An axis binding fills both slots with opposite codes, 6 apart for the joystick and 3 apart
    // for the mouse. Slot 2 with the stick forward reads Y-, 2055; inverted, it takes 2049 and
    // slot 3 gets 2055. Buttons count from the start of their range: joystick button 12 is 512 +
    // 12 = 524.
    const struct {
        int slot;
        u32 partner_before;  // 0: the default key
        Input input;
        bool bound;
        u32 slot_code, partner_code;
    } cases[] = {
        // Joystick X and Y: slots 2 and 3 take the inverted direction.
        {0, 0, Input::JoyXPlus, true, 2048, 2054},
        {1, 0, Input::JoyXMinus, true, 2054, 2048},
        {2, 0, Input::JoyXPlus, true, 2054, 2048},
        {3, 0, Input::JoyXMinus, true, 2048, 2054},
        {0, 0, Input::JoyYPlus, true, 2049, 2055},
        {2, 0, Input::JoyYMinus, true, 2049, 2055},  // stick forward on MOVE FORWARD
        {3, 0, Input::JoyYMinus, true, 2049, 2055},
        {2, 0, Input::JoyYPlus, true, 2055, 2049},   // pulled back
        {0, 0, Input::JoyXHalf, false, 0xCD, 0xCB},
        {0, kAxis, Input::JoyButton12, true, 524, 0},
        {6, 0, Input::JoyButton12, true, 524, 0},
        // An axis on the slots without a partner binds nothing.
        {6, 0, Input::JoyXPlus, false, 0x1D, 0},
        {9, 0, Input::MouseRight, false, 0x1E, 0},
        // ...but a key in the same step still binds.
        {6, 0, Input::JoyYPlusAndKeyZ, true, 0x2C, 0},
        // A mouse button written before a movement stays, unreported.
        {6, 0, Input::MouseButtonThenMotion, false, 256, 0},
        // The mouse: the same directions for all four move slots.
        {1, 0, Input::MouseRight, true, 1024, 1027},
        {0, 0, Input::MouseLeft, true, 1027, 1024},
        {3, 0, Input::MouseDown, true, 1025, 1028},
        {2, 0, Input::WheelUp, true, 1026, 1029},
        {0, 0, Input::MouseSmall, false, 0xCD, 0xCB},
        {1, kAxis, Input::MouseButton2, true, 258, 0},
        // Keys; a partner holding an axis is cleared, a partner holding a key kept.
        {0, kAxis, Input::KeyZ, true, 0x2C, 0},
        {0, 0, Input::KeyZ, true, 0x2C, 0xCB},
        {7, 0, Input::KeyEsc, true, 0x01, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " input " << static_cast<int>(c.input));
        // Each row starts again from the default keys, though the framework has already run SetUp
        // once for the test.
        SetUp();
        int partner = binding_partner(c.slot);
        if (partner >= 0 && c.partner_before) *binding_slot_code(&set, partner) = c.partner_before;
        u32 partner_code = partner >= 0 ? *binding_slot_code(&set, partner) : 0;
        // The first call only begins the capture and binds nothing; the partner code it saves must
        // be the one held before the input arrives.
        ASSERT_FALSE(capture_binding(input, c.slot, &set));
        ASSERT_TRUE(binding_capture_active);
        EXPECT_EQ(saved_binding_codes.partner_code, partner_code);
        apply(c.input);
        EXPECT_EQ(capture_binding(input, c.slot, &set), c.bound);
        // Without a binding the capture stays active, ready for another call.
        EXPECT_EQ(binding_capture_active, c.bound ? 0 : 1);
        EXPECT_EQ(*binding_slot_code(&set, c.slot), c.slot_code);
        if (partner >= 0) {
            EXPECT_EQ(*binding_slot_code(&set, partner), c.partner_code);
        }
        if (c.bound) {
            EXPECT_EQ(input.direct_input, nullptr);  // the devices are released
        }
        TearDown();
        release_all();
    }
}

// DIK_X is down at the first call, so holding it does not bind; one call sees it up, and then a
// new press counts. X is also the default of slot 4 (0x2D), which shows that the capture itself
// does not refuse a code already in use.
TEST_F(BindingCaptureTest, KeyHeldWhenTheCaptureBeganDoesNotBind) {
    input_testing::dik_down(DIK_X);
    ASSERT_FALSE(capture_binding(input, 6, &set));
    EXPECT_FALSE(capture_binding(input, 6, &set));
    input_testing::dik_up(DIK_X);
    EXPECT_FALSE(capture_binding(input, 6, &set));
    input_testing::dik_down(DIK_X);
    EXPECT_TRUE(capture_binding(input, 6, &set));
    EXPECT_EQ(set.frontal_gun, static_cast<u32>(DIK_X));
    input_testing::dik_up(DIK_X);
}

TEST_F(BindingCaptureTest, EscRestoresTheSavedCodes) {
    set.move_forward = 2049;
    set.move_backward = 2055;
    ASSERT_FALSE(capture_binding(input, 2, &set));
    input_testing::dik_down(DIK_ESCAPE);
    // Esc first binds as code 1 like another key, and clears the partner because that held an
    // axis. cancel_capture_on_escape then finds the 1 in the slot and restores both saved codes.
    ASSERT_TRUE(capture_binding(input, 2, &set));
    EXPECT_EQ(set.move_forward, 1u);
    EXPECT_EQ(set.move_backward, 0u);
    cancel_capture_on_escape(2, &set);
    EXPECT_EQ(set.move_forward, 2049u);
    EXPECT_EQ(set.move_backward, 2055u);
    // Anything else is kept.
    set.move_forward = 0x2C;
    cancel_capture_on_escape(2, &set);
    EXPECT_EQ(set.move_forward, 0x2Cu);
    input_testing::dik_up(DIK_ESCAPE);
}

TEST_F(BindingCaptureTest, AlreadyUsedReturnsAfterTheTimerPassesThirty) {
    ASSERT_FALSE(capture_binding(input, 1, &set));
    set_binding_already_used(1, &set);
    EXPECT_EQ(set.move_left, BINDING_ALREADY_USED);
    already_used_timer = 0;
    // Ten steps of 3.0 make exactly 30 in a float, so the limit itself is tested; the next 0.25
    // makes 30.25 and brings back the saved 0xCB.
    for (int i = 0; i < 10; ++i) update_already_used_timeout(1, &set, 3.0f);
    EXPECT_EQ(set.move_left, BINDING_ALREADY_USED);  // 30 reached, not passed
    update_already_used_timeout(1, &set, 0.25f);
    EXPECT_EQ(set.move_left, 0xCBu);
    EXPECT_EQ(already_used_timer, 0.0f);
    // The timer runs only while the slot shows the text.
    update_already_used_timeout(1, &set, 50.0f);
    EXPECT_EQ(already_used_timer, 0.0f);

    // After a collision the capture starts again and keeps the codes saved at its beginning.
    set.move_left = 0x2C;
    // Both codes now differ from the saved 0xCB and 0xCD, so a restart that saved them anew would
    // fail the checks below.
    set.move_right = 0x11;
    ASSERT_TRUE(restart_binding_capture(input));
    EXPECT_TRUE(binding_capture_active);
    restore_partner_binding(1, &set);
    restore_captured_binding(1, &set);
    EXPECT_EQ(set.move_right, 0xCDu);
    EXPECT_EQ(set.move_left, 0xCBu);
}

TEST_F(BindingCaptureTest, CaptureThatCannotStartStaysInactive) {
    InputManager no_window(nullptr);
    EXPECT_FALSE(capture_binding(no_window, 0, &set));
    EXPECT_FALSE(binding_capture_active);
    EXPECT_FALSE(capture_binding(input, 0, nullptr));
    // Slots run from 0 to 9, so 10 is refused and the capture does not become active.
    EXPECT_FALSE(capture_binding(input, 10, &set));
    EXPECT_FALSE(binding_capture_active);
}

}  // namespace
