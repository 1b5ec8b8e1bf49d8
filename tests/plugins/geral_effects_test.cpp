// Effect behaviours: explosions, the ship's explosion, the boost ghost, the impact area and the
// still and walking objects.
#include <cmath>
#include <limits>

#include "tests/plugins/fake_host.h"

namespace {

TEST_F(GeralTest, EffectsTakeTheirScaleAndLiveTheirTime) {
    struct Case {
        const char* behaviour;
        std::vector<float> params;
        float scale;
        float lifetime;  // 0: never ends by itself
    };
    const Case cases[] = {
        {"parado", {}, 0.1f, 0},
        {"parado", {2.0f}, 2.0f, 0},
        {"ande", {0.5f}, 0.5f, 0},
        {"explosao_geral", {0.25f, 2.0f}, 0.25f, 2.0f},
        {"explosao_geral", {}, 0.1f, 1.0f},
        {"explosao_fogo01", {}, 0.6f, 2.0f},
        {"explosao_fogo01", {1.5f}, 0.6f, 0.5f},  // the age starts at param 0
        {"geral_tiro1_explod", {}, 0.3f, 0.3f},
        {"geral_tiro11_explod", {}, 0.25f, 1.0f},
        {"geral_navep_blur", {0.7f}, 0.08f, 0.3f},
        {"nave_principal_explod", {}, 0.6f, 3.0f},
    };
    const float dt = 0.05f;
    for (const Case& c : cases) {
        SceneObject* o = host->spawn(c.behaviour, {0, 3.5f, 0}, c.params);
        // spawn sets the scale to 0.01 first, so the expected value has to come from the
        // behaviour's own handler.
        EXPECT_FLOAT_EQ(o->transform.scale[1], c.scale) << c.behaviour;
        int steps = 0;
        // The cap of 200 steps is 10 s, well past the longest lifetime of 3 s, and ends the loop
        // for behaviours that do not remove themselves.
        while (o->state != OBJECT_FREE && steps < 200) {
            o->execute(o, dt);
            ++steps;
        }
        // The end of a life shows only to the nearest step, hence the tolerance of one dt.
        if (c.lifetime == 0)
            EXPECT_EQ(o->state, OBJECT_ACTIVE) << c.behaviour;
        else
            EXPECT_NEAR(steps * dt, c.lifetime, dt + 1e-4f) << c.behaviour;
    }
}

TEST_F(GeralTest, WalkerMovesAlongXAtOneUnitPerSecond) {
    SceneObject* o = host->spawn("ande", {0.5f, 3.5f, 0});
    host->step(o, 0.25f, 2);
    EXPECT_FLOAT_EQ(pos_x(o), 1.0f);
}

TEST_F(GeralTest, FireExplosionPlaysOneOfFourSoundsWithItsLight) {
    SceneObject* o = host->spawn("explosao_fogo01", {0.1f, 3.5f, 0.2f});
    (void)o;
    ReferenceRandom r;
    // The largest draw, 32767, times 0.000122071 is just under 4, so k is 0 to 3 and picks sound 1
    // to 4.
    const int k = int(float(r.next()) * 0.000122071f);
    const auto sound = host->calls_to("play_sound_at");
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0].text, std::string("explosao_fogo0") + char('1' + k));
    EXPECT_FLOAT_EQ(sound[0].values[3], 0.34f);
    EXPECT_EQ(host->calls_to("add_dynamic_light")[0].values, (std::vector<double>{35, 20, -1, -1, 0, 0}));
}

TEST_F(GeralTest, ShipExplosionShakesTheCameraAndDriftsWithTheGround) {
    InfoBlock info = {};
    info.scroll_step = 0.01f;
    host->set_info(info);
    SceneObject* o = host->spawn("nave_principal_explod", {0, 3.5f, 0.5f});
    ASSERT_EQ(host->count("add_camera_shake"), 1);
    // The slot widens floats to double; 0.6 written as a double would not compare equal.
    EXPECT_EQ(host->calls_to("add_camera_shake")[0].values, (std::vector<double>{0.6f, 3.0f}));
    EXPECT_EQ(host->calls_to("play_sound_at")[0].text, "nave_principal_explod");
    host->step(o, 0.1f, 10);
    // The scroll step is taken off once per step and not scaled by dt: 0.5 - 10 * 0.01 = 0.4.
    EXPECT_NEAR(pos_z(o), 0.4f, 1e-5f);
}

TEST_F(GeralTest, BoostGhostFadesOverAThirdOfASecond) {
    SceneObject* o = host->spawn("geral_navep_blur", {0, 3.5f, 0}, {0.7f});
    EXPECT_FLOAT_EQ(o->transform.rotation[2], 0.7f);  // the ship's roll
    // Param 0 is the roll at the spawn and the age afterwards. At 0.15 of 0.3 s the alpha is 255 *
    // 0.5, cut to 127, taken before the step adds its 0.01.
    o->params[0].f = 0.15f;  // the age
    host->step(o, 0.01f);
    EXPECT_EQ(alpha_of(o->parts[0]), 127u);
    EXPECT_EQ(o->parts[0].block.colour[1] & 0xFFFFFFu, 0x808080u);  // only the alpha changes
}

TEST_F(GeralTest, ImpactAreaTakesItsFourParams) {
    struct Case {
        float mode;
        std::uint32_t expected;
    };
    // The mode is limited to 0 to 2. NaN has a row because converting it to an unsigned integer is
    // undefined in C++, and comparing it with a limit gives false.
    const Case cases[] = {{2.0f, 2}, {1.0f, 1}, {0.0f, 0}, {7.0f, 2},
                          {-3.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SceneObject* o = host->spawn("geral_area_impacto", {0, 3.5f, 0}, {0.2f, 0.3f, 50.0f, c.mode});
        const ObjectPart& area = o->parts[0];
        EXPECT_EQ(area.visible, 0u);
        EXPECT_EQ(area.collidable, 1u);
        EXPECT_EQ(area.indestructible, 1u);
        EXPECT_FLOAT_EQ(area.half_size_x, 0.2f);
        EXPECT_FLOAT_EQ(area.half_size_z, 0.3f);
        EXPECT_FLOAT_EQ(area.damage, 50.0f);
        EXPECT_EQ(area.damage_mode, c.expected) << c.mode;
    }
    // The area acts through its part's fields alone; spawning it calls no host slot.
    EXPECT_TRUE(host->calls.empty());
}

}  // namespace
