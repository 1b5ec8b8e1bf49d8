/*
 * Drives control_player_ship with held keys, mouse movement or joystick axes and checks the
 * velocities, position, roll and ammunition that result. Bindings must be decoded before a ship is
 * steered, because decode_axis_bindings rewrites the codes into the kind and axis that the
 * movement reads. The expected numbers are worked out from rates per second, so most tests advance
 * in small fixed steps. Key states, ammunition, the refusal sound's cooldown and the damping slots
 * are program-wide, which is why the fixture sets them anew for each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "compat/dinput/dinput.h"
#include "content/pilot_file_writer.h"
#include "game/game_state.h"
#include "platform/binding_codes.h"
#include "game/ship_control.h"
#include "tests/game/game_test_objects.h"

namespace {

// Holds one ship at rest with arrow keys for movement and X and Z for the escapes. Tests that
// change a binding must decode the set again.
class ShipControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        controls = {};
        controls.move_right = DIK_RIGHT, controls.move_left = DIK_LEFT;
        controls.move_forward = DIK_UP, controls.move_backward = DIK_DOWN;
        controls.escape_right = DIK_X, controls.escape_left = DIK_Z;
        decode_axis_bindings(&controls);
        input = {};
        // The escape test reads and expects changes in parts[0], so the ship needs at least one
        // part.
        ship.alloc_parts(1);
        ship.transform.position[0] = 0.0f, ship.transform.position[1] = 3.5f, ship.transform.position[2] = 0.0f;
        ship.transform.rotation[2] = 0.0f;
        main_ship = &ship;
        // Any test that wants the constant-speed ship sets this to 1 itself.
        pilot_profile.selected_ship[0] = 0;
        for (ControlDamping& d : control_damping) d = {};
        extreme_ammo = 35.0f;
        // Below zero at the start, so that a refusal shows as a change to 0.25.
        refusal_sound_cooldown = -1.0f;
        release_keys();
    }
    // The ship is a member of the fixture and goes away with it, so the global pointer must not
    // outlive the test.
    void TearDown() override { main_ship = nullptr; }
    static void release_keys() { std::fill(std::begin(input_manager.keys), std::end(input_manager.keys), 0); }
    // Holds exactly the given keys for the given time; keys from an earlier call are released
    // first. The step count is rounded, since 0.1 s divided by 1/600 s may fall just under 60 in
    // floating point. The keys stay down after the last step.
    void run(f32 seconds, std::initializer_list<u8> held, f32 dt = 1.0f / 600.0f) {
        release_keys();
        for (u8 key : held) input_manager.keys[key] = 0x80;
        const int n = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < n; ++i) control_player_ship(&controls, &input, &ship, dt);
    }

    ControlSet controls;
    ShipInput input;
    SceneObject ship;
};

TEST_F(ShipControlTest, KeysAccelerateBrakeToExactlyZeroAndBoostAReversal) {
    run(0.1f, {DIK_RIGHT});
    EXPECT_NEAR(controls.x_velocity, -180.0f, 0.01f);  // 9 x 200 a second
    EXPECT_GT(ship.transform.position[0], 0.0f);       // right is +x
    // Roll follows velocity by a fixed factor: -180 gives about -0.552 radians.
    EXPECT_NEAR(ship.transform.rotation[2], controls.x_velocity * 0.0030664064f, 1e-6f);
    run(0.1f, {DIK_RIGHT});
    // Another 0.1 s would reach -360, so this is the speed limit of 300.
    EXPECT_EQ(controls.x_velocity, -300.0f);
    run(0.1f, {DIK_RIGHT, DIK_LEFT});  // right wins
    EXPECT_EQ(controls.x_velocity, -300.0f);
    run(0.2f, {});
    EXPECT_NEAR(controls.x_velocity, -100.0f, 0.01f);  // 5 x 200 a second
    run(0.2f, {});
    // Braking for 0.2 s is worth 200 but only 100 is left; it must stop at zero and not swing to
    // the other side.
    EXPECT_EQ(controls.x_velocity, 0.0f);
    run(0.1f, {DIK_RIGHT});
    run(0.04f, {DIK_LEFT});  // -180 + 20 x 200 x 0.04
    EXPECT_NEAR(controls.x_velocity, -20.0f, 0.01f);
    run(0.01f, {DIK_LEFT});  // the boost ends at 0: 5 ms at 20, then 5 ms at 9
    EXPECT_NEAR(controls.x_velocity, 9.0f, 0.01f);

    // Forward moves +z; the forward axis has no roll.
    ship.transform.rotation[2] = 0.0f;
    controls.x_velocity = 0.0f;
    run(0.1f, {DIK_UP});
    EXPECT_NEAR(controls.z_velocity, -180.0f, 0.01f);
    EXPECT_GT(ship.transform.position[2], 0.0f);
}

TEST_F(ShipControlTest, TheArcadeShipMovesAtAConstantSpeed) {
    pilot_profile.selected_ship[0] = 1;
    run(0.5f, {DIK_LEFT, DIK_UP});
    // 0.3 in half a second is 0.6 a second, and each axis gets it in full when both keys are held.
    EXPECT_NEAR(ship.transform.position[0], -0.3f, 1e-4f);
    EXPECT_NEAR(ship.transform.position[2], 0.3f, 1e-4f);
}

TEST_F(ShipControlTest, MouseModel) {
    controls.move_left = BINDING_MOUSE_AXIS_POSITIVE;  // +x movement, so the invert flag is set
    decode_axis_bindings(&controls);
    ASSERT_EQ(controls.x_kind, 1u);
    input.mouse_moved[0] = 1, input.mouse_delta[0] = -3.0f;
    // The inverted delta of 3 is divided by 30, which gives 0.1. The next call's -7 goes against
    // that speed and is divided by 7 only, so the speed drops by 1 to -0.9.
    control_player_ship(&controls, &input, &ship, 0.01f);
    EXPECT_NEAR(controls.x_mouse_speed, 0.1f, 1e-6f);  // from 0: 1/30
    EXPECT_EQ(input.mouse_active, 0.4f);
    input.mouse_delta[0] = 7.0f;
    control_player_ship(&controls, &input, &ship, 0.01f);
    EXPECT_NEAR(controls.x_mouse_speed, -0.9f, 1e-5f);  // against the speed: 1/7
    input.mouse_delta[0] = -1000.0f;
    control_player_ship(&controls, &input, &ship, 0.01f);
    // A huge delta is cut to the limit of 12.
    EXPECT_EQ(controls.x_mouse_speed, 12.0f);
    // At rest speeds above 9 stay; below, they fall by 7 a second.
    input.mouse_moved[0] = 0, input.mouse_active = 0.0f;
    control_player_ship(&controls, &input, &ship, 0.1f);
    EXPECT_EQ(controls.x_mouse_speed, 12.0f);
    controls.x_mouse_speed = 0.5f;
    control_player_ship(&controls, &input, &ship, 0.05f);
    // 0.5 less 7 x 0.05 leaves 0.15; the following step would take 0.35 more and so ends at
    // exactly 0.
    EXPECT_NEAR(controls.x_mouse_speed, 0.15f, 1e-5f);
    control_player_ship(&controls, &input, &ship, 0.05f);
    EXPECT_EQ(controls.x_mouse_speed, 0.0f);

    struct Case {
        f32 speed, k;
    };
    // Values below 0.25 get the factor of 0.25 and values above 1 that of 1; NaN gets the low
    // factor too.
    for (Case c : {Case{0.25f, 0.2f}, Case{1.0f, 5.0f}, Case{0.0f, 0.2f}, Case{3.0f, 5.0f}, Case{-1.0f, 0.2f},
                   Case{std::numeric_limits<f32>::quiet_NaN(), 0.2f}})
        EXPECT_NEAR(mouse_speed_factor(c.speed), c.k, 1e-6f) << c.speed;
}

TEST_F(ShipControlTest, JoystickModel) {
    controls.move_left = BINDING_JOYSTICK_AXIS_NEGATIVE + 3;  // RX, not inverted
    controls.move_forward = BINDING_JOYSTICK_AXIS_POSITIVE + 1;
    decode_axis_bindings(&controls);
    ASSERT_EQ(controls.x_kind, 2u);
    input.joystick_axes[3] = 1.0f;  // full right
    run(0.1f, {});
    EXPECT_LT(controls.x_velocity, -20.0f);
    EXPECT_GT(ship.transform.position[0], 0.0f);
    input.joystick_axes[3] = 0.3f;  // inside the dead band: braking
    run(1.0f, {});
    EXPECT_EQ(controls.x_velocity, 0.0f);
    input.joystick_axes[1] = 2.0f;  // the forward axis reads the value negated
    run(0.05f, {});
    // Positive z velocity is backward, the opposite of what the forward key gives.
    EXPECT_GT(controls.z_velocity, 0.0f);
}

TEST_F(ShipControlTest, AxisBindingsDecode) {
    struct Case {
        u32 left, forward;
        u32 x_kind, left_after, right_after, z_kind, forward_after, backward_after;
    };
    // Kinds are 0 for keys, 1 for mouse and 2 for joystick. For an axis, the left or forward slot
    // becomes the axis number and the opposite slot becomes the invert flag, replacing its key.
    // Code 1025 gives axis 1 inverted, 1029 axis 2 not inverted. On the joystick the flag has
    // opposite senses for the two directions: 2050 sets it for left, 2052 leaves it clear for
    // forward.
    const Case cases[] = {
        {DIK_LEFT, DIK_UP, 0, DIK_LEFT, DIK_RIGHT, 0, DIK_UP, DIK_DOWN},
        {1024, 1025, 1, 0, 1, 1, 1, 1},
        {1027, 1029, 1, 0, 0, 1, 2, 0},
        {2048 + 2, 2048 + 4, 2, 2, 1, 2, 4, 0},
        {2054 + 5, 2054 + 1, 2, 5, 0, 2, 1, 1},
    };
    for (const Case& c : cases) {
        ControlSet set{};
        set.move_right = DIK_RIGHT, set.move_left = c.left, set.move_forward = c.forward, set.move_backward = DIK_DOWN;
        decode_axis_bindings(&set);
        EXPECT_EQ(set.x_kind, c.x_kind) << c.left;
        EXPECT_EQ(set.move_left, c.left_after) << c.left;
        EXPECT_EQ(set.move_right, c.right_after) << c.left;
        EXPECT_EQ(set.z_kind, c.z_kind) << c.forward;
        EXPECT_EQ(set.move_forward, c.forward_after) << c.forward;
        EXPECT_EQ(set.move_backward, c.backward_after) << c.forward;
    }
}

TEST_F(ShipControlTest, TheFastEscapeCostsTwentyAndCannotBeHit) {
    // Exactly the price is not enough: the escape is refused and the refusal sound's cooldown
    // starts.
    extreme_ammo = 20.0f;
    run(1.0f / 600.0f, {DIK_X});
    EXPECT_EQ(controls.escape_direction, 0.0f);
    EXPECT_EQ(refusal_sound_cooldown, 0.25f);

    extreme_ammo = 40.0f;
    refusal_sound_cooldown = -1.0f;
    ship.transform.position[0] = 0.1f;
    run(1.0f / 600.0f, {DIK_X});
    EXPECT_EQ(controls.escape_direction, 1.0f);
    EXPECT_FLOAT_EQ(extreme_ammo, 20.0f);
    const f32 start = ship.transform.position[0];
    f32 seconds = 0.0f;
    // The time limit keeps a never-ending escape from hanging the test.
    while (controls.escape_direction != 0.0f && seconds < 2.0f) {
        // With both times at 0.01 each call is a single step, so the state can be checked after
        // every one.
        run(0.01f, {DIK_LEFT, DIK_UP}, 0.01f);  // ignored while escaping
        if (controls.escape_direction != 0.0f) EXPECT_EQ(ship.parts[0].collidable, 0u);
        seconds += 0.01f;
    }
    // The tolerance allows about two steps, since the escape can end only at a step's end.
    EXPECT_NEAR(seconds, 0.72f, 0.021f);
    EXPECT_NEAR(ship.transform.position[0] - start, 0.9f, 0.01f);
    EXPECT_EQ(ship.transform.position[2], 0.0f);
    EXPECT_LE(std::fabs(ship.transform.rotation[2]), 3.1416f);
    EXPECT_EQ(controls.x_velocity, 0.0f);
    run(0.01f, {}, 0.01f);
    // Collision comes back by the first step after the escape, not necessarily in the step that
    // ends it.
    EXPECT_EQ(ship.parts[0].collidable, 1u);

    // Both at once with enough ammunition: 40 spent, to the left.
    extreme_ammo = 50.0f;
    // Each direction is charged on its own, 20 and 20, and the left one decides, unlike the
    // movement keys, where right wins.
    run(0.01f, {DIK_X, DIK_Z}, 0.01f);
    EXPECT_EQ(controls.escape_direction, -1.0f);
    EXPECT_FLOAT_EQ(extreme_ammo, 10.0f);
}

// A pilot file's checksum is a byte sum, so its run-time words can be anything: a game takes
// only the bindings and the mouse speed from it.
TEST_F(ShipControlTest, AGameTakesOnlyTheBindingsOfAForgedPilotFile) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), huge = 3.0e38f;
    PilotProfile forged;
    for (ControlSet* set : {&forged.pilot_controls, &forged.copilot_controls}) {
        set->reserved0 = 0xFFFFFFFFu;
        // No real kind has this value, so it is recognisable if it gets through.
        set->x_kind = set->z_kind = 7;
        for (u32& word : set->reserved1) word = 0xFFFFFFFFu;
        set->x_velocity = set->z_velocity = huge;
        set->x_mouse_speed = set->z_mouse_speed = -huge;
        std::fill(std::begin(set->button_states), std::end(set->button_states), u8{0xFF});
        set->escape_direction = huge;
        set->escape_progress = nan;
        set->escape_start_x = nan;
        set->escape_progress_start = -huge;
        set->escape_roll_start = nan;
    }
    std::vector<u8> record(kPilotRecordSize);
    encode_pilot_record(forged, record.data());
    const std::string path = ::testing::TempDir() + "forged_controls.pil";
    // The file is built around the altered record with its checksum in order, so load accepts it.
    ASSERT_TRUE(write_whole_file(path.c_str(), build_pilot_file(record.data(), "nobody", "nobody")));
    PilotProfile loaded;
    ASSERT_TRUE(loaded.load(path.c_str()));  // nothing the validator looks at is wrong
    std::remove(path.c_str());

    const ControlSet& saved = loaded.pilot_controls;
    // Without this the test would also pass if the file had dropped the altered words.
    ASSERT_TRUE(std::isnan(saved.escape_progress));  // the file did carry them
    ControlSet game = controls_for_game(saved);
    // Each binding is compared and then cleared, as is the mouse speed below, so that the final
    // comparison with a zeroed set covers everything that must not come from the file.
    for (int slot = 0; slot < kBindingSlotCount; ++slot) {
        EXPECT_EQ(*binding_slot_code(&game, slot), *binding_slot_code(&saved, slot)) << slot;
        *binding_slot_code(&game, slot) = 0;
    }
    EXPECT_EQ(game.mouse_speed, 0.5f);
    game.mouse_speed = 0.0f;
    const ControlSet zero{};
    EXPECT_EQ(std::memcmp(&game, &zero, sizeof game), 0);  // the rest, the keys' axis kinds 0 included
    // The copilot's default bindings are mouse axes, so the kinds must be 1 in place of the stored
    // 7.
    const ControlSet mouse = controls_for_game(loaded.copilot_controls);
    EXPECT_EQ(mouse.x_kind, 1u);  // decoded from the bindings, not taken from the file
    EXPECT_EQ(mouse.z_kind, 1u);
    EXPECT_EQ(mouse.escape_direction, 0.0f);

    // The keyboard set flies as a fresh one does: no escape, a finite position.
    controls = controls_for_game(saved);
    run(0.2f, {DIK_RIGHT});
    EXPECT_EQ(controls.escape_direction, 0.0f);
    EXPECT_TRUE(std::isfinite(ship.transform.position[0]));
    EXPECT_GT(ship.transform.position[0], 0.0f);
    EXPECT_EQ(ship.transform.position[2], 0.0f);
}

TEST_F(ShipControlTest, DampingSlowsTheStepAlongTheEnvelopeAndOverlappingOnesMultiply) {
    add_control_damping(1.0f, 1.0f);
    // At 0.1 s the envelope is 6.88 x 0.1 x 0.87, about 0.599, so the step shrinks to about 0.401
    // of its length.
    const f32 e = (8.8f - 19.2f * 0.1f) * 0.1f * 0.87f;
    EXPECT_NEAR(step_control_damping(0.1f), 1.0f - e, 1e-5f);
    add_control_damping(1.0f, 1.0f);
    // Sets the older damping back to the start, so that both are at 0.1 s after the next step and
    // the factor is the square, about 0.161.
    control_damping[0].elapsed = 0.0f;
    EXPECT_NEAR(step_control_damping(0.1f), (1.0f - e) * (1.0f - e), 1e-5f);
    // One more second takes both dampings past their end, after which the factor is exactly 1.
    for (int i = 0; i < 10; ++i) step_control_damping(0.1f);
    EXPECT_EQ(step_control_damping(0.1f), 1.0f);
    EXPECT_LE(control_damping[0].strength, 0.0f);
    // Spent slots, those with strength at or below zero, are taken again, so all of them can be
    // filled here.
    for (int i = 0; i < kDampingSlots; ++i) add_control_damping(1.0f, 0.1f);
    add_control_damping(1.0f, 0.9f);  // a ninth is dropped
    for (const ControlDamping& d : control_damping) EXPECT_EQ(d.strength, 0.1f);

    // The ship's time step is the damped one.
    for (ControlDamping& d : control_damping) d = {};
    add_control_damping(1.0f, 1.0f);
    // Moves the damping on to 0.1 s with no key held, so the accelerating step below meets the
    // envelope at 0.2 s. The damping's own clock runs on the undamped time.
    control_player_ship(&controls, &input, &ship, 0.1f);
    input_manager.keys[DIK_RIGHT] = 0x80;
    control_player_ship(&controls, &input, &ship, 0.1f);
    const f32 e_at_02 = (8.8f - 19.2f * 0.2f) * 0.2f * 0.87f;
    // The envelope is about 0.863 here, so only 0.137 of the usual 180 is gained, about 24.7.
    EXPECT_NEAR(controls.x_velocity, -9.0f * 200.0f * 0.1f * (1.0f - e_at_02), 0.01f);
}

}  // namespace
