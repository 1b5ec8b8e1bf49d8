/*
 * Drives the gun code frame by frame and checks what each shot costs, which instances appear in
 * the shot pools, how long held beams last and when a refused trigger makes its sound. Each test
 * sets energy, ammunition and held keys through program-wide objects, then calls the frame
 * helpers, which end in fire_ship_guns. Results are read back from the instance pools, the held
 * shot pointers and the cooldowns. Because that state is shared by the whole program, the fixture
 * resets it before a test, and tests that run several scenarios call the reset again between them.
 */
#include <gtest/gtest.h>

#include "compat/dinput/dinput.h"
#include "game/game_state.h"
#include "game/guns.h"
#include "scene/instance_pools.h"
#include "tests/game/game_test_objects.h"

namespace {

// Shots bound to these do nothing of their own, so a shot's position and parameters change only
// through the gun code under test.
void no_step(SceneObject*, float) {}
void no_event(SceneObject*, int) {}

// Keys of the pilot's four guns.
constexpr u8 kFrontalKey = DIK_A, kAdvancedKey = DIK_S, kSpecialKey = DIK_D, kExtremeKey = DIK_F;

// Holds the template and the ship that the bindings and main_ship point to, so both must outlive
// the frames run in a test.
class GunsTest : public ::testing::Test {
protected:
    void SetUp() override {
        destroy_all_instances();
        shot_template.alloc_parts(1);
        // Every gun gets the same template and idle behaviour, so no plugin has to be loaded for a
        // gun to fire.
        for (auto& row : gun_bindings)
            for (BehaviourBinding& b : row) b = {&shot_template, no_event, no_step};
        for (auto& row : gun_cooldowns)
            for (f32& c : row) c = 0.0f;
        // These point into pools that were just emptied; a pointer left from an earlier scenario
        // would look like a beam still being held.
        for (int p = 0; p < 2; ++p) held_advanced_shot[p] = held_extreme_shot[p] = nullptr;
        ship.transform.position[0] = 0.2f, ship.transform.position[1] = 3.5f, ship.transform.position[2] = -0.5f;
        main_ship = &ship;
        ControlSet& c = pilot_profile.pilot_controls;
        c.frontal_gun = kFrontalKey, c.advanced_gun = kAdvancedKey;
        c.special_gun = kSpecialKey, c.extreme_gun = kExtremeKey;
        pilot_profile.selected_gun[GUN_SPECIAL][0] = 0;
        std::fill(std::begin(input_manager.keys), std::end(input_manager.keys), 0);
        ship_energy = 500.0f, extreme_ammo = 35.0f;
        refusal_sound_cooldown = 0.0f;
        // Reset here as well as at its declaration, because some tests call SetUp more than once
        // on the same fixture.
        refusals = 0;
    }
    void TearDown() override {
        destroy_all_instances();
        main_ship = nullptr;
    }

    // One frame as the game frame runs it: the refusal timer falls by the frame time first.
    void frame(f32 dt, std::initializer_list<u8> held) {
        std::fill(std::begin(input_manager.keys), std::end(input_manager.keys), 0);
        // DirectInput marks a pressed key by the high bit of its byte.
        for (u8 key : held) input_manager.keys[key] = 0x80;
        // The order matters for the count below: a refusal sets the timer to 0.25 after this
        // subtraction, so the exact value is still there when it is compared. Subtracting
        // afterwards would leave 0.24 at a 0.01 s frame and count nothing.
        refusal_sound_cooldown -= dt;
        fire_ship_guns(&ship, dt);
        if (refusal_sound_cooldown == 0.25f) ++refusals;
    }
    void frames(int n, f32 dt, std::initializer_list<u8> held) {
        for (int i = 0; i < n; ++i) frame(dt, held);
    }
    // Scans the whole pool and not a leading run, since active slots need not be adjacent.
    static u32 live(u32 pool) {
        u32 n = 0;
        for (u32 i = 0; i < instance_pools[pool].size; ++i) n += instance_pools[pool].slots[i].state == OBJECT_ACTIVE;
        return n;
    }

    SceneObject shot_template;
    SceneObject ship;
    int refusals = 0;
};

// The limits are strict: a gun with exactly its cost left is refused and nothing is deducted. One
// missile pair costs 45, so 46 leaves 1 and yields two shots. The frontal gun has no such limit
// and may take energy below zero, here from 0 to -3.6.
TEST_F(GunsTest, OneFrameOfEachGunAtTheEdgesOfItsCost) {
    struct Case {
        const char* what;
        u8 key;
        f32 energy, ammo;
        f32 energy_after, ammo_after;
        u32 pool, shots;
        int refusals;
    };
    const Case cases[] = {
        {"advanced needs more than 350", kAdvancedKey, 350.0f, 35.0f, 350.0f, 35.0f, PLAYER_SHOT_POOL, 0, 1},
        {"advanced at 350.5 leaves 0.5", kAdvancedKey, 350.5f, 35.0f, 0.5f, 35.0f, PLAYER_SHOT_POOL, 1, 0},
        {"frontal fires at zero energy", kFrontalKey, 0.0f, 35.0f, -3.6f, 35.0f, PLAYER_SHOT_POOL, 1, 0},
        {"missiles need more than 45", kSpecialKey, 45.0f, 35.0f, 45.0f, 35.0f, PLAYER_SHOT_POOL, 0, 1},
        {"missiles come in pairs", kSpecialKey, 46.0f, 35.0f, 1.0f, 35.0f, PLAYER_SHOT_POOL, 2, 0},
        {"extreme needs more than 20 ammunition", kExtremeKey, 500.0f, 20.0f, 500.0f, 20.0f, EXTREME_SHOT_POOL, 0, 1},
        {"extreme at 21 leaves 1", kExtremeKey, 500.0f, 21.0f, 500.0f, 1.0f, EXTREME_SHOT_POOL, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework runs SetUp once per test, so each row resets by hand; otherwise cooldowns
        // and shots of one row would decide the next.
        SetUp();
        ship_energy = c.energy, extreme_ammo = c.ammo;
        frame(0.01f, {c.key});
        EXPECT_FLOAT_EQ(ship_energy, c.energy_after);
        EXPECT_FLOAT_EQ(extreme_ammo, c.ammo_after);
        EXPECT_EQ(live(c.pool), c.shots);
        EXPECT_EQ(refusals, c.refusals);
        for (u32 i = 0; i < instance_pools[c.pool].size; ++i)
            if (instance_pools[c.pool].slots[i].state == OBJECT_ACTIVE)
                EXPECT_EQ(instance_pools[c.pool].slots[i].player_owned, 1u);
        TearDown();
    }
}

TEST_F(GunsTest, MissileHeadingsLieInTheirRanges) {
    ship_energy = 10000.0f;
    frames(20, 0.2f, {kSpecialKey});
    int left = 0, right = 0;
    for (u32 i = 0; i < instance_pools[PLAYER_SHOT_POOL].size; ++i) {
        const SceneObject& shot = instance_pools[PLAYER_SHOT_POOL].slots[i];
        if (shot.state != OBJECT_ACTIVE) continue;
        const f32 heading = shot.params[0].f;
        // The shots never move after creation, so their side of the ship still tells which missile
        // of the pair they are.
        if (shot.transform.position[0] < ship.transform.position[0]) {
            ++left;
            EXPECT_TRUE(heading >= 3.46f && heading <= 4.21f) << heading;
        } else {
            ++right;
            EXPECT_TRUE(heading >= 2.09f && heading <= 2.82f) << heading;
        }
    }
    EXPECT_EQ(left, 20);
    EXPECT_EQ(right, 20);
}

// Firing takes 350 at once and covers the first 1.5 s, even if the key is released sooner.
// Parameter 0 of the beam is 1 while it is held and drops to 0 when it is let go, which the beam
// object itself can read.
TEST_F(GunsTest, AnAdvancedBeamLastsAtLeastOneAndAHalfSecondsThenCostsByTheSecond) {
    ship_energy = 1000.0f;
    frame(0.01f, {kAdvancedKey});
    SceneObject* beam = held_advanced_shot[0];
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->params[0].f, 1.0f);
    EXPECT_EQ(beam->params[1].f, 0.0f);  // the pilot's
    frames(49, 0.01f, {kAdvancedKey});    // held 0.5 s, then let go
    frames(90, 0.01f, {});                // 1.4 s: still within the first 1.5 s
    EXPECT_EQ(held_advanced_shot[0], beam);
    EXPECT_EQ(beam->params[0].f, 1.0f);
    EXPECT_FLOAT_EQ(ship_energy, 650.0f);
    frames(20, 0.01f, {});
    EXPECT_EQ(held_advanced_shot[0], nullptr);
    EXPECT_EQ(beam->params[0].f, 0.0f);

    // Held 0.99 s beyond the first 1.5 s, at 25 a second.
    SetUp();
    ship_energy = 1000.0f;
    frames(250, 0.01f, {kAdvancedKey});  // fired in the first frame, then 2.49 s
    ASSERT_NE(held_advanced_shot[0], nullptr);
    EXPECT_NEAR(ship_energy, 650.0f - 25.0f * 0.99f, 0.05f);

    // Too little energy for the overtime lets go.
    SetUp();
    // Firing leaves 1, and overtime takes 0.25 a frame, so the beam ends within a few frames of
    // the 1.5 s mark and before energy reaches zero. The key stays down, but a new beam would need
    // more than 350.
    ship_energy = 351.0f;
    frames(200, 0.01f, {kAdvancedKey});
    EXPECT_EQ(held_advanced_shot[0], nullptr);
    EXPECT_GT(ship_energy, 0.0f);
}

// Unlike the advanced beam, this one ignores the key once fired. Its rest is counted from the
// moment the beam ends, not from the shot.
TEST_F(GunsTest, TheExtremeBeamRunsFiveSecondsThenTheGunRestsFourAndAHalf) {
    frame(0.1f, {kExtremeKey});
    SceneObject* beam = held_extreme_shot[0];
    ASSERT_NE(beam, nullptr);
    frames(49, 0.1f, {});  // 4.9 s, not held: the beam keeps going
    EXPECT_EQ(held_extreme_shot[0], beam);
    frames(2, 0.1f, {});
    EXPECT_EQ(held_extreme_shot[0], nullptr);
    EXPECT_EQ(beam->params[0].f, 0.0f);
    EXPECT_FLOAT_EQ(gun_cooldowns[GUN_EXTREME][0], 4.5f);
    // The first shot left 15 of 35, below the 20 needed, so without a refill the second shot would
    // be refused for ammunition and not for the rest.
    extreme_ammo = 60.0f;
    // 44 frames make 4.4 s, just short of the rest; two more reach 4.6 s and fire, with the margin
    // absorbing rounding.
    frames(44, 0.1f, {kExtremeKey});
    EXPECT_EQ(held_extreme_shot[0], nullptr);
    frames(2, 0.1f, {kExtremeKey});
    EXPECT_NE(held_extreme_shot[0], nullptr);
}

TEST_F(GunsTest, HoldingARestingGunSoundsTheRefusalAtMostEveryQuarterSecond) {
    // Ample energy, so that each refusal comes from the gun resting and not from its cost.
    ship_energy = 100000.0f;
    frames(100, 0.01f, {kSpecialKey});  // 1 s
    EXPECT_GE(refusals, 3);
    EXPECT_LE(refusals, 4);
    EXPECT_GE(live(PLAYER_SHOT_POOL), 12u);  // a pair every 0.15 s
}

// A held pointer alone cannot prove that the beam still exists, because a freed slot is handed out
// again at the same address.
TEST_F(GunsTest, AHeldBeamWhoseSlotWasReusedIsLetGoWithoutTouchingTheNewObject) {
    ship_energy = 1000.0f;
    frame(0.01f, {kAdvancedKey});
    SceneObject* beam = held_advanced_shot[0];
    ASSERT_NE(beam, nullptr);
    beam->remove();
    // The 7 differs from both values the gun code writes to a beam, 1 and 0, so a stray write to
    // the new object would show.
    const f32 params[4] = {7.0f, 0.0f, 0.0f, 0.0f};
    const BehaviourBinding other = {&shot_template, no_event, no_step};
    SceneObject* reused = create_instance(&other, PLAYER_SHOT_POOL, 0, 0, 0, params);
    ASSERT_EQ(reused, beam);  // the same slot, another serial
    frame(0.01f, {kAdvancedKey});
    EXPECT_EQ(held_advanced_shot[0], nullptr);
    EXPECT_EQ(reused->params[0].f, 7.0f);
}

// With the registry emptied no gun behaviour can be found, and the binding reports that by
// throwing an int.
TEST_F(GunsTest, AMissingGunBehaviourFailsTheBinding) {
    object_registry.clear();
    EXPECT_THROW(bind_player_guns(), int);
}

// One number names a control of any device: keys lie below 256, mouse buttons start at 256 and
// joystick buttons at 512. So 257 is mouse button 1 and 543 is joystick button 31.
TEST_F(GunsTest, ControlsOfEveryKind) {
    ship_input.mouse_buttons[1] = 0x80;
    ship_input.joystick_buttons[31] = 0x80;
    input_manager.keys[DIK_SPACE] = 0x80;
    EXPECT_TRUE(is_control_down(DIK_SPACE));
    EXPECT_TRUE(is_control_down(257));
    EXPECT_FALSE(is_control_down(256));
    EXPECT_TRUE(is_control_down(543));
    EXPECT_FALSE(is_control_down(512));
    EXPECT_FALSE(is_control_down(1024));  // axes are never down
    EXPECT_FALSE(is_control_down(2048));
    // The fixture does not reset this structure, so pressed buttons would carry over into later
    // tests.
    ship_input = {};
}

}  // namespace
