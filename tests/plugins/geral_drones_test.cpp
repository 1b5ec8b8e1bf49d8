// Drones and their shared light.
#include <cmath>
#include <cstring>

#include "plugins/geral/geometry.h"
#include "tests/plugins/fake_host.h"

namespace {

// Removed lights stay in created with state OBJECT_FREE, so the state check is what skips them;
// the result is null when no light is alive.
SceneObject* the_light(FakeHost& h) {
    SceneObject* light = nullptr;
    for (SceneObject* o : h.created)
        if (std::strcmp(o->name.text, "geral_tiro11_luz") == 0 && o->state != OBJECT_FREE) light = o;
    return light;
}

// Counts recorded requests, including lights removed since, so clear_calls also resets this
// number.
int lights_created(FakeHost& h) {
    int n = 0;
    for (const HostCall& c : h.calls_to("create_instance")) n += c.text == "geral_tiro11_luz";
    return n;
}

SceneObject* drone_at(FakeHost& h, float x) { return h.spawn("geral_tiro11", {x, 3.5f, 0.0f}); }

TEST_F(GeralTest, FirstDroneCreatesTheSharedLightAtItsCentroid) {
    SceneObject* a = drone_at(*host, 0.0f);
    EXPECT_EQ(a->parts[0].block.no_shadow, 1u);
    SceneObject* light = the_light(*host);
    ASSERT_NE(light, nullptr);
    for (std::uint32_t i = 0; i < light->part_count; ++i) {
        EXPECT_EQ(light->parts[i].visible, 0u);
        EXPECT_EQ(light->parts[i].collidable, 0u);
    }
    const auto lights = host->calls_to("add_dynamic_light");
    ASSERT_EQ(lights.size(), 1u);
    // In the slot's order: 26 keys, jump 18, loop from 8 to 18, reserved 1, and 0 for a null
    // offset.
    EXPECT_EQ(lights[0].values, (std::vector<double>{26, 18, 8, 18, 1, 0}));
    const auto loop = host->calls_to("play_sound_at");
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_EQ(loop[0].text, "geral_tiro11_loop");
    EXPECT_EQ(loop[0].values[4], 1.0);
    // The launch flash follows the light.
    EXPECT_EQ(host->calls_to("create_instance").back().text, "geral_tiro11_explod");

    drone_at(*host, 1.0f);
    EXPECT_EQ(lights_created(*host), 1);
    // Its own step moves the light to the mean of the drones' x, (0 + 1) / 2 = 0.5, and passes the
    // same x to the loop sound.
    light->execute(light, 0.1f);
    EXPECT_FLOAT_EQ(pos_x(light), 0.5f);
    EXPECT_FLOAT_EQ(host->calls_to("move_sound").back().values[1], 0.5f);
}

// Thirty drones at x 0 to 29 have the mean 435 / 30 = 14.5. Were the one at 1000 counted too, it
// would be 1435 / 31, about 46.3.
TEST_F(GeralTest, AThirtyFirstDroneIsNotRegistered) {
    for (int i = 0; i < 30; ++i) drone_at(*host, float(i));
    drone_at(*host, 1000.0f);
    SceneObject* light = the_light(*host);
    ASSERT_NE(light, nullptr);
    light->execute(light, 0.1f);
    EXPECT_FLOAT_EQ(pos_x(light), 14.5f);
}

TEST_F(GeralTest, KilledDroneExplodesLeavesTheLightAndGoesAfterSixTenths) {
    SceneObject* a = drone_at(*host, 0.0f);
    SceneObject* b = drone_at(*host, 1.0f);
    SceneObject* light = the_light(*host);
    // Drops the spawns' calls so that the counts below cover the kill alone; sound ids run on
    // regardless.
    host->clear_calls();
    host->kill(a);
    EXPECT_EQ(a->state, OBJECT_ACTIVE);  // it lives on as its explosion
    EXPECT_EQ(a->parts[0].visible, 0u);
    ASSERT_EQ(host->count("play_sound_at"), 1);
    EXPECT_EQ(host->calls_to("play_sound_at")[0].text, "geral_tiro11_explod");
    EXPECT_EQ(host->calls_to("create_instance").back().text, "geral_tiro11_explod");
    light->execute(light, 0.1f);
    EXPECT_FLOAT_EQ(pos_x(light), 1.0f);

    // Five steps reach 0.5 s, short of the 0.6 s life; two more reach 0.7 s, which leaves room for
    // rounding in the summed steps.
    host->step(a, 0.1f, 5);
    EXPECT_EQ(a->state, OBJECT_ACTIVE);
    host->step(a, 0.1f, 2);
    EXPECT_EQ(a->state, OBJECT_FREE);

    // The last drone takes the light and its sound with it.
    host->kill(b);
    EXPECT_EQ(light->state, OBJECT_FREE);
    EXPECT_EQ(host->calls_to("stop_sound").back().values[0], 1.0);  // the loop's id
}

// remove sends EVENT_REMOVED without an EVENT_KILLED before it, so unregistering cannot depend on
// the kill handler.
TEST_F(GeralTest, RemovedDroneIsUnregisteredToo) {
    SceneObject* a = drone_at(*host, 0.0f);
    SceneObject* b = drone_at(*host, 1.0f);
    SceneObject* light = the_light(*host);
    host->remove(a);  // e.g. the end of the game, without a kill
    light->execute(light, 0.1f);
    EXPECT_FLOAT_EQ(pos_x(light), 1.0f);
    host->remove(b);
    EXPECT_EQ(light->state, OBJECT_FREE);
}

TEST_F(GeralTest, ADroneWhoseSlotWasReusedNoLongerCounts) {
    SceneObject* a = drone_at(*host, 0.0f);
    drone_at(*host, 1.0f);
    SceneObject* light = the_light(*host);
    host->reuse_slot(a);  // the slot now holds another object
    // The state stays active and the pointer is the same, so the new serial is the one sign of
    // reuse. If the slot still counted, x 50 would give a mean of 25.5.
    a->transform.position[0] = 50.0f;
    light->execute(light, 0.1f);
    EXPECT_FLOAT_EQ(pos_x(light), 1.0f);
}

TEST_F(GeralTest, KillingTheLightClearsItAndTheNextDroneMakesANewOne) {
    drone_at(*host, 0.0f);
    SceneObject* light = the_light(*host);
    host->kill(light);
    EXPECT_EQ(light->state, OBJECT_FREE);
    EXPECT_EQ(host->calls_to("stop_sound").back().values[0], 1.0);
    drone_at(*host, 1.0f);
    EXPECT_EQ(lights_created(*host), 2);
    ASSERT_NE(the_light(*host), nullptr);
}

TEST_F(GeralTest, DroneVelocityIsPulledClampedAndJittered) {
    struct Case {
        const char* what;
        Vec3 ship;
        Vec3 target;      // y 0: no target
        float vx, vz;     // velocity before the step
        float dt;
        float pulled_x;  // x of the point the drone is pulled to
        float expected_s;  // squared speed before the jitter; 0: as pulled
    };
    // The near-target row steps 0.003 s to stay in the range that is not rescaled: 0.3 * 0.003 *
    // 40.5 is about 0.036, squared 0.0013, as in the row that stays. With 0.01 s the square would
    // be 0.0148, above the 0.01 of the first row, which is rescaled.
    const Case cases[] = {
        {"fast is cut to 0.5", {0, 3.5f, 0}, {0, 0, 0}, 0.1f, 0.0f, 0.01f, 0.0f, 0.5f},
        {"slow is raised to 0.025", {0, 3.5f, 0}, {0, 0, 0}, 0.01f, 0.0f, 0.01f, 0.0f, 0.025f},
        {"between stays", {0, 3.5f, 0}, {0, 0, 0}, 0.03f, 0.02f, 0.01f, 0.0f, 0.0f},
        {"towards its ship", {0.1f, 3.5f, 0}, {0, 0, 0}, 0.0f, 0.0f, 0.01f, 0.1f, 0.0f},
        {"towards a near target", {-0.1f, 3.5f, 0}, {0.3f, 3.5f, 0}, 0.0f, 0.0f, 0.003f, 0.3f, 0.0f},
        {"a far target is ignored", {-0.1f, 3.5f, 0}, {1.0f, 3.5f, 0}, 0.0f, 0.0f, 0.01f, -0.1f, 0.0f},
    };
    for (const Case& c : cases) {
        host.reset();  // unloaded first, so that the next load starts from seed 1
        host = std::make_unique<FakeHost>();
        host->link_table();
        InfoBlock info = {};
        std::memcpy(info.player1_position, &c.ship, sizeof c.ship);
        host->set_info(info);
        if (c.target.y != 0.0f) {
            SceneObject* t = host->make_object();
            std::memcpy(t->transform.position, &c.target, sizeof c.target);
            host->nearest_target = t;
        }
        SceneObject* d = drone_at(*host, 0.0f);
        // Set between the spawn and the step, so the step starts from known velocities whatever
        // the spawn left there.
        d->behaviour_state[0].f = c.vx;  // the velocity words
        d->behaviour_state[1].f = c.vz;
        host->step(d, c.dt);

        ReferenceRandom r;
        r.next();  // the spawn's draw
        // A draw runs from 0 to 32767, so the factor lies between 0.8 and about 1.25.
        const float jitter = 0.8f + float(r.next()) * 1.373333e-5f;
        // The drone stands at x 0, so pulled_x is also its distance to the point; the z values are
        // 0 and add no pull.
        float vx = c.vx + c.pulled_x * c.dt * 40.5f;
        float vz = c.vz;
        if (c.expected_s != 0.0f) {
            // Scaling both components by one factor sets the squared speed and keeps the
            // direction.
            const float f = std::sqrt(c.expected_s / (vx * vx + vz * vz));
            vx *= f;
            vz *= f;
        }
        vx *= jitter;
        vz *= jitter;
        EXPECT_NEAR(d->behaviour_state[0].f, vx, 1e-6f) << c.what;
        EXPECT_NEAR(d->behaviour_state[1].f, vz, 1e-6f) << c.what;
        EXPECT_NEAR(pos_x(d), vx * c.dt * 1.5f, 1e-7f) << c.what;
        EXPECT_NEAR(d->transform.rotation[1], geral::heading_from_delta(vx, vz), 1e-5f) << c.what;
    }
}

}  // namespace
