/*
 * Takes InputManager through its states: built but not started, started, started twice, cut off by
 * a focus loss, and shut down. Tests make an input and then call the matching read, which returns
 * false when there is no event to give or the device cannot be read. The window is shared by the
 * whole suite, while each test that reads devices builds its own manager.
 */
#include <cstring>

#include "platform/input_manager.h"
#include "tests/platform/input_events.h"

// The input manager over the DirectInput layer, driven by the keys, mouse and virtual joysticks
// that compat/dinput/input_testing.h makes.
namespace {

using namespace input_test;

class InputManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { window = make_window(); }
    void TearDown() override { drain(); }
    static WindowInfo window;
};
WindowInfo InputManagerTest::window;

TEST_F(InputManagerTest, StoppedManagerReadsNothing) {
    InputManager input(&window);
    EXPECT_EQ(input.joystick_count, 0u);
    for (int key = 0; key < 256; ++key) EXPECT_FALSE(input.is_key_down(static_cast<u8>(key)));
    u32 offset, data;
    DIJOYSTATE state;
    EXPECT_FALSE(input.read_keyboard());
    EXPECT_FALSE(input.read_mouse_event(&offset, &data));
    EXPECT_FALSE(input.read_joystick(0, &state));
}

TEST_F(InputManagerTest, KeyboardAndBufferedMouse) {
    InputManager input(&window);
    ASSERT_TRUE(input.init(true, true, true));
    EXPECT_EQ(input.joystick_count, 0u);
    DIJOYSTATE state;
    EXPECT_FALSE(input.read_joystick(0, &state));

    input_testing::dik_down(DIK_LCONTROL);
    ASSERT_TRUE(input.read_keyboard());
    EXPECT_TRUE(input.is_key_down(DIK_LCONTROL));
    input_testing::dik_up(DIK_LCONTROL);
    ASSERT_TRUE(input.read_keyboard());
    EXPECT_FALSE(input.is_key_down(DIK_LCONTROL));

    // At most 16 events wait between reads; each read takes one, in order.
    for (int i = 1; i <= 20; ++i) input_testing::move_mouse_by(-i, 0);
    u32 offset, data;
    // Of the 20 movements the first 16 are kept and the last four dropped: the reads give -1 to
    // -16 and the next one is false. The data comes as u32, so -1 arrives as 0xFFFFFFFF and is
    // cast back.
    for (int i = 1; i <= 16; ++i) {
        ASSERT_TRUE(input.read_mouse_event(&offset, &data)) << i;
        EXPECT_EQ(offset, static_cast<u32>(DIMOFS_X));
        EXPECT_EQ(static_cast<i32>(data), -i);
    }
    EXPECT_FALSE(input.read_mouse_event(&offset, &data));
    input_testing::mouse_down(1);
    ASSERT_TRUE(input.read_mouse_event(&offset, &data));
    EXPECT_EQ(offset, static_cast<u32>(DIMOFS_BUTTON1));
    EXPECT_EQ(data, 0x80u);
    // This release is still unread at shutdown, so the false below comes from the stopped manager
    // and not from a lack of events.
    input_testing::mouse_up(1);
    input.shutdown();
    EXPECT_FALSE(input.read_mouse_event(&offset, &data));
    EXPECT_EQ(input.direct_input, nullptr);
}

// A second start must not find the exclusive mouse still held by the first one's devices.
TEST_F(InputManagerTest, SecondInitReleasesTheFirst) {
    InputManager input(&window);
    ASSERT_TRUE(input.init(true, true, true));
    ASSERT_TRUE(input.init(true, true, true));
    input_testing::move_mouse_by(9, 0);
    u32 offset, data;
    EXPECT_TRUE(input.read_mouse_event(&offset, &data));
}

TEST_F(InputManagerTest, KeyboardComesBackAfterTheWindowWasInTheBackground) {
    InputManager input(&window);
    ASSERT_TRUE(input.init(true, true, false));
    input_testing::dik_down(DIK_A);
    ASSERT_TRUE(input.read_keyboard());
    input_testing::focus_lost();
    drain();
    // Lost and not re-acquirable while another window has the foreground: cleared, false.
    EXPECT_FALSE(input.read_keyboard());
    // DIK_A is still held at this point: it reads as up because the key states were cleared, and
    // as down again once the keyboard is re-acquired.
    EXPECT_FALSE(input.is_key_down(DIK_A));
    input_testing::focus_gained();
    drain();
    EXPECT_TRUE(input.read_keyboard());
    EXPECT_TRUE(input.is_key_down(DIK_A));
    u32 offset, data;
    EXPECT_FALSE(input.read_mouse_event(&offset, &data));  // re-acquires, reports nothing
    input_testing::move_mouse_by(0, 8);
    EXPECT_TRUE(input.read_mouse_event(&offset, &data));
    input_testing::dik_up(DIK_A);
}

TEST_F(InputManagerTest, FourOfFiveJoysticksAreSetUp) {
    VirtualJoysticks sticks(5);
    InputManager input(&window);
    ASSERT_TRUE(input.init(true, true, true));
    ASSERT_EQ(input.joystick_count, 4u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(input.joysticks[i].axes, 6u);
        EXPECT_EQ(input.joysticks[i].buttons, 32u);
        EXPECT_LT(std::strlen(input.joysticks[i].name), 30u);
        EXPECT_NE(input.joysticks[i].device2, nullptr);
    }
    // The first joystick is already set up and all four places are taken, so nothing is added and
    // the result is -1.
    EXPECT_EQ(input.add_joystick(input.joysticks[0].instance, false), -1);

    // -1000..1000 with a dead zone of 9.5 %: a tenth of the travel still reads as centred.
    const struct {
        short raw;
        // Beyond the dead zone the rest of the travel covers the full range: 16384 is half, and
        // (0.5 - 0.095) / 0.905 is about 0.4475, read as 448. 3100 is 9.46 % of the travel and
        // still reads 0.
        LONG value;
    } cases[] = {{0, 0}, {3100, 0}, {32767, 1000}, {-32768, -1000}, {16384, 448}};
    for (const auto& c : cases) {
        sticks.axis(2, 0, c.raw);
        // -raw - 1 mirrors the value within a short: -32768 becomes 32767, where a plain minus
        // would give 32768 and not fit. The mirror is one step off, hence the tolerance of 1 on
        // lY.
        sticks.axis(2, 1, static_cast<short>(-c.raw - 1));
        DIJOYSTATE state;
        ASSERT_TRUE(input.read_joystick(2, &state));
        EXPECT_EQ(state.lX, c.value) << c.raw;
        EXPECT_NEAR(state.lY, -c.value, 1) << c.raw;
    }
    DIJOYSTATE state;
    // Index 4 would be the fifth joystick, which is attached but not set up.
    EXPECT_FALSE(input.read_joystick(4, &state));

    // A joystick lost with the focus is re-acquired and read again by the next read.
    input_testing::focus_lost();
    drain();
    input_testing::focus_gained();
    drain();
    sticks.button(1, 7, true);
    ASSERT_TRUE(input.read_joystick(1, &state));
    EXPECT_EQ(state.rgbButtons[7], 0x80);
    input.shutdown();
    EXPECT_EQ(input.joystick_count, 0u);
    EXPECT_EQ(input.joysticks[0].device, nullptr);
}

TEST_F(InputManagerTest, ResultNames) {
    EXPECT_STREQ(get_direct_input_result_name(DI_OK), "DI_OK");
    EXPECT_STREQ(get_direct_input_result_name(DIERR_INPUTLOST), "DIERR_INPUTLOST");
    EXPECT_STREQ(get_direct_input_result_name(DIERR_NOTACQUIRED), "DIERR_NOTACQUIRED");
    // A result without a name of its own gets this fixed text, not null.
    EXPECT_STREQ(get_direct_input_result_name(static_cast<HRESULT>(0x80001234u)), "Erro desconhecido no directinput.");
}

}  // namespace
