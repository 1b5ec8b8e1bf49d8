// The player's gun shots: frontal shot, held charge, homing missile, held beam.
#include <cmath>
#include <cstring>

#include "tests/plugins/fake_host.h"

namespace {

// The info block gives the ships' positions, while their existence comes from player_ships; a test
// that wants a ship at a given place has to fill in both.
InfoBlock ships_at(Vec3 one, Vec3 two) {
    InfoBlock info = {};
    std::memcpy(info.player1_position, &one, sizeof one);
    std::memcpy(info.player2_position, &two, sizeof two);
    info.camera_height = 6.0f;
    return info;
}

// ---- frontal shot ----

TEST_F(GeralTest, FrontalShotRisesAndExplodesWhereItWasBeforeTheHit) {
    SceneObject* shot = host->spawn("geral_tiro1", {0.2f, 3.5f, 0.0f});
    EXPECT_FLOAT_EQ(shot->transform.scale[0], 0.075f);
    EXPECT_EQ(shot->parts[0].damage_mode, 2u);
    EXPECT_EQ(shot->parts[0].block.no_shadow, 1u);
    ASSERT_EQ(host->count("play_sound"), 1);
    EXPECT_EQ(host->calls_to("play_sound")[0].text, "geral_tiro1");

    host->step(shot, 0.1f, 2);
    EXPECT_NEAR(pos_z(shot), 0.52f, 1e-5f);  // 2.6 units per second
    host->kill(shot);
    const auto created = host->calls_to("create_instance");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].text, "geral_tiro1_explod");
    EXPECT_EQ(created[0].values[0], double(EFFECT_POOL));
    EXPECT_NEAR(created[0].values[3], 0.26, 1e-5);  // the previous frame's z
    EXPECT_EQ(created[0].values[4], -1.0);          // no params
}

TEST_F(GeralTest, FrontalShotLivesAThirdOfASecond) {
    SceneObject* shot = host->spawn("geral_tiro1");
    // Three steps make 0.3 s, below the limit of a third; the fourth makes 0.4 s, and the shot
    // destroys itself through the host slot.
    host->step(shot, 0.1f, 3);
    EXPECT_EQ(shot->state, OBJECT_ACTIVE);
    host->step(shot, 0.1f);
    EXPECT_EQ(shot->state, OBJECT_FREE);
    EXPECT_EQ(host->count("destroy_instance"), 1);
}

TEST_F(GeralTest, AFailedBindingPassesThroughAndLeavesNoStaleBinding) {
    SceneObject* first = host->spawn("geral_tiro1");  // binds the explosion
    host->unbindable.insert("geral_tiro1_explod");
    // Built by hand because spawn would let the exception out before returning the object, and the
    // test still needs it below.
    SceneObject* second = host->make_object();
    second->execute = host->execute_of("geral_tiro1");
    second->evento = host->event_of("geral_tiro1");
    // The slot throws an int through the library's handler, which has to let it pass to the
    // caller.
    EXPECT_THROW(second->evento(second, EVENT_SPAWNED), int);
    // The shot itself was completed before the binding was tried.
    EXPECT_EQ(second->parts[0].block.no_shadow, 1u);
    EXPECT_EQ(host->count("play_sound"), 2);
    // Neither shot explodes from the binding that the failure replaced.
    host->kill(first);
    host->kill(second);
    // The slot leaves the result alone when it throws, so the old binding would still be usable
    // unless the library cleared it. The first shot had bound successfully and yet makes no call
    // either, because the shots share one binding.
    EXPECT_EQ(host->count("create_instance"), 0);
}

// ---- advanced gun ----

TEST_F(GeralTest, ChargeHeldFollowsItsShipAndReleasesWithASound) {
    host->player_ships[0] = host->make_object();
    host->player_ships[1] = host->make_object();
    host->set_info(ships_at({-0.4f, 3.5f, -0.5f}, {0.4f, 3.5f, -0.6f}));
    // Param 0 is 1 while the charge is held, and param 1 picks the ship, here 1 for the second.
    // The start position of 0 is replaced by one at the ship.
    SceneObject* charge = host->spawn("geral_tiro2", {0, 0, 0}, {1.0f, 1.0f});  // player 2's
    const auto light = host->calls_to("add_dynamic_light");
    ASSERT_EQ(light.size(), 1u);
    EXPECT_EQ(light[0].values, (std::vector<double>{53, 32, 7, 31, 1, 0}));

    host->step(charge, 0.1f, 10);  // held 1 s
    EXPECT_FLOAT_EQ(pos_x(charge), 0.4f);
    EXPECT_FLOAT_EQ(pos_y(charge), 3.4f);
    EXPECT_FLOAT_EQ(pos_z(charge), -0.54f);
    for (const HostCall& c : host->calls_to("get_player_ship")) EXPECT_EQ(c.values[0], 1.0);
    // The trail starts where the charge first stood, not at the origin.
    const HostCall first_trail = host->calls_to("move_part_emitter")[0];
    EXPECT_FLOAT_EQ(first_trail.values[0], 0.4f);

    charge->params[0].f = 0.0f;  // released after 1 s: the loop never started
    // Without this the start sound from the spawn would be counted with the release sound.
    host->clear_calls();
    host->step(charge, 0.1f);
    ASSERT_EQ(host->count("play_sound"), 1);
    EXPECT_EQ(host->calls_to("play_sound")[0].text, "geral_tiro2_sair");
    ASSERT_EQ(host->count("stop_sound"), 1);
    EXPECT_EQ(host->calls_to("stop_sound")[0].values[0], 0.0);
    EXPECT_NEAR(pos_z(charge), -0.54f + 0.033f, 1e-5f);
    host->step(charge, 0.1f);
    EXPECT_EQ(host->count("play_sound"), 1);  // the release sound plays once
}

TEST_F(GeralTest, ChargeHeldLongStartsOneLoopAndStopsItAtRelease) {
    host->player_ships[0] = host->make_object();
    host->set_info(ships_at({0, 3.5f, 0}, {0, 3.5f, 0}));
    SceneObject* charge = host->spawn("geral_tiro2", {0, 0, 0}, {1.0f, 0.0f});
    // 2.5 s is long enough for the loop, which the 1 s hold above did not start. It begins once:
    // two sounds in all, with ids 1 and 2.
    host->step(charge, 0.1f, 25);
    const auto plays = host->calls_to("play_sound");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].text, "geral_tiro2_loop");
    EXPECT_EQ(plays[1].values[0], 1.0);  // looping
    charge->params[0].f = 0.0f;
    host->step(charge, 0.1f);
    ASSERT_EQ(host->count("stop_sound"), 1);
    EXPECT_EQ(host->calls_to("stop_sound")[0].values[0], 2.0);  // the loop's id

    // The remove stops all three sounds the charge has played, the already stopped loop included,
    // so the earlier stop must be cleared from the count.
    host->clear_calls();
    host->remove(charge);
    const auto stops = host->calls_to("stop_sound");
    ASSERT_EQ(stops.size(), 3u);  // start, loop, release in this order
    EXPECT_EQ(stops[0].values[0], 1.0);
    EXPECT_EQ(stops[1].values[0], 2.0);
    EXPECT_EQ(stops[2].values[0], 3.0);
}

TEST_F(GeralTest, ChargeWhoseShipIsGoneIsReleasedAndFliesOff) {
    // player_ships is left null, so get_player_ship finds no ship although the info block gives a
    // position.
    host->set_info(ships_at({0, 3.5f, 0.5f}, {0, 3.5f, 0.5f}));
    SceneObject* charge = host->spawn("geral_tiro2", {0, 0, 0}, {1.0f, 0.0f});
    host->step(charge, 0.1f);
    EXPECT_EQ(charge->params[0].f, 0.0f);  // no ship 0: released in that step
    host->step(charge, 0.5f, 20);
    EXPECT_EQ(host->count("detach_dynamic_lights") > 0, true);
    EXPECT_EQ(charge->state, OBJECT_FREE);  // gone beyond z 2.4

    // The first charge left without an explosion, so the single create_instance call below belongs
    // to this one.
    SceneObject* hit = host->spawn("geral_tiro2", {0.1f, 3.4f, 0.2f}, {1.0f, 0.0f});
    host->kill(hit);
    const auto created = host->calls_to("create_instance");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].text, "geral_tiro2_explod");
    // explosao_geral reads these two as its scale and its lifetime in seconds.
    EXPECT_FLOAT_EQ(created[0].values[4], 0.25f);
    EXPECT_FLOAT_EQ(created[0].values[5], 2.0f);
    EXPECT_EQ(host->calls_to("bind_behaviour").back().text, "geral_tiro2_explod/explosao_geral");
}

// ---- homing missile ----

TemplateShape missile_shape() {
    TemplateShape s;
    // Part 0 carries the trail, whose particle count the flight steps raise up to this small
    // capacity.
    s.part_kinds = {PARTICLE_RIBBON, 0, 0};
    s.capacity = 20;
    return s;
}

TEST_F(GeralTest, MissileSlidesOutThenFliesStraightAndAccelerates) {
    // Param 0 is the launch direction at first, 1.57 being +x, so x changes and z does not. Once
    // the launch ends it holds the flight heading, starting from 0.
    SceneObject* m = host->spawn("geral_tiro3", {0.1f, 3.5f, -0.5f}, {1.5707964f}, missile_shape());
    EXPECT_EQ(m->parts[0].visible, 0u);
    EXPECT_EQ(m->parts[1].damage_mode, 2u);
    EXPECT_EQ(alpha_of(m->parts[2]), 0u);
    EXPECT_EQ(host->calls_to("play_sound_at")[0].text, "geral_tiro3");

    host->step(m, 0.1f, 3);  // age 0.3 of the 0.4 s launch
    EXPECT_GT(pos_x(m), 0.1f + 0.12f);
    EXPECT_LT(pos_x(m), 0.1f + 0.15f);
    EXPECT_FLOAT_EQ(pos_z(m), -0.5f);
    host->step(m, 0.1f);  // age 0.4: first flight step, heading 0
    EXPECT_EQ(m->parts[0].visible, 1u);
    // Read after the launch, since the slide's exact end is only bracketed above; from here x has
    // to stay put.
    const float x = pos_x(m);
    float z = pos_z(m);
    for (int i = 0; i < 5; ++i) {
        host->step(m, 0.1f);
        EXPECT_FLOAT_EQ(pos_x(m), x);  // straight up the screen
        EXPECT_GT(pos_z(m), z);
        z = pos_z(m);
    }
    // Six steps of flight, the one at age 0.4 included, give 0.6 s of acceleration.
    EXPECT_NEAR(m->params[1].f, 0.9f + 0.02f * 0.6f, 1e-5f);  // +0.02 per second
    // The trail grows towards the capacity and follows the missile.
    EXPECT_GT(m->parts[0].particle_system->active_count, 0u);
    EXPECT_LE(m->parts[0].particle_system->active_count, 20u);
}

TEST_F(GeralTest, MissileTurnsTowardsATargetAtItsSideAndSlowsWhileTurning) {
    SceneObject* target = host->make_object();
    target->transform.position[0] = 1.0f;
    target->transform.position[1] = 3.5f;
    host->nearest_target = target;
    SceneObject* m = host->spawn("geral_tiro3", {0.0f, 3.5f, 0.0f}, {0.0f}, missile_shape());
    host->step(m, 0.1f, 4);  // launch over, heading 0 facing up; the target is 90 degrees right
    // Levels the target with the missile, which has moved since the spawn, so the bearing is
    // exactly 90 degrees and the full turn rate applies.
    target->transform.position[2] = pos_z(m);
    const float before = m->params[0].f;
    host->step(m, 0.1f);
    EXPECT_NEAR(m->params[0].f - before, 0.26f, 1e-5f);  // 2.6 rad/s
    EXPECT_FLOAT_EQ(m->params[1].f, 0.9f);               // no slower than 0.9
    EXPECT_FLOAT_EQ(m->transform.rotation[1], m->params[0].f);
}

TEST_F(GeralTest, MissileWithoutATrailSystemStillSteers) {
    // Whether the launch has ended does not depend on the trail being there.
    SceneObject* target = host->make_object();
    target->transform.position[0] = 1.0f;
    target->transform.position[1] = 3.5f;
    host->nearest_target = target;
    SceneObject* m = host->spawn("geral_tiro3", {0.0f, 3.5f, 0.0f}, {0.0f});
    // The default shape has no particle system. Steps four to six are flight and turn 0.26 each.
    host->step(m, 0.1f, 6);
    EXPECT_NEAR(m->params[0].f, 0.78f, 1e-5f);  // three flight steps at 2.6 rad/s
    EXPECT_EQ(host->count("set_part_particle_count"), 1);  // only the spawn's reset
}

TEST_F(GeralTest, MissileLeavingTheFieldIsDestroyedAndExplodesWhenKilled) {
    SceneObject* m = host->spawn("geral_tiro3", {0.0f, 3.5f, 1.6f}, {0.0f}, missile_shape());
    host->step(m, 0.1f, 10);
    EXPECT_EQ(m->state, OBJECT_FREE);
    EXPECT_EQ(host->calls_to("stop_sound").back().values[0], 1.0);

    SceneObject* k = host->spawn("geral_tiro3", {0.0f, 3.5f, 0.0f}, {0.0f}, missile_shape());
    host->kill(k);
    const auto created = host->calls_to("create_instance");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].text, "explosao_fogo01_pqna");
    EXPECT_FLOAT_EQ(created[0].values[5], 1.0f);
}

// ---- held beam ----

TemplateShape beam_shape(std::uint32_t kind = PARTICLE_BEAM) {
    TemplateShape s;
    s.part_kinds = {kind, 0, 0};
    return s;
}

// offset counts bytes into the raw parameter block, and memcpy reads the float without alignment
// or aliasing trouble. Part 0 must have a particle system.
float beam_word(SceneObject* o, std::size_t offset) {
    float v;
    std::memcpy(&v, o->parts[0].particle_system->params + offset, sizeof v);
    return v;
}

TEST_F(GeralTest, BeamWritesAStraightPathAndHurtsOnlyAfterASecond) {
    host->player_ships[0] = host->make_object();
    host->set_info(ships_at({0.2f, 3.5f, -0.5f}, {0.2f, 3.5f, -0.5f}));
    // The spawn position is replaced by one at the ship before any step: y is 3.5 - 0.1 = 3.4.
    SceneObject* b = host->spawn("geral_tiro4", {1, 1, 1}, {1.0f, 0.0f}, beam_shape());
    EXPECT_FLOAT_EQ(pos_y(b), 3.4f);
    EXPECT_EQ(b->parts[0].visible, 0u);
    EXPECT_EQ(b->parts[0].collidable, 0u);
    EXPECT_EQ(b->parts[1].block.no_shadow, 1u);
    BeamStrandPath path;
    std::memcpy(&path, b->parts[0].particle_system->params + BEAM_STRAND_PATHS, sizeof path);
    EXPECT_EQ(path.z_cubic[2], 2.3f);
    EXPECT_EQ(path.x_cubic[3], 0.0f);

    struct Moment {
        int steps;  // of 0.1 s, cumulative
        bool hurting;
        float k;  // intensity envelope
    };
    // In the 11th step the age is 1.0 and the beam already hurts; in the 48th it is 4.7, with the
    // envelope down to 0.6, and in the 51st it is 5.0, with the envelope at 0.
    const Moment moments[] = {{5, false, 1.0f}, {11, true, 1.0f}, {48, true, 0.6f}, {51, true, 0.0f}};
    int done = 0;
    for (const Moment& m : moments) {
        host->step(b, 0.1f, m.steps - done);
        done = m.steps;
        const float age = 0.1f * (m.steps - 1);  // the step saw the age before its increment
        EXPECT_EQ(b->parts[0].visible, m.hurting ? 1u : 0u) << m.steps;
        EXPECT_EQ(b->parts[2].collidable, m.hurting ? 1u : 0u) << m.steps;
        // The flicker swings between 0.6 and 1.0 times k. The sine multiplies the age by 87, so
        // small rounding errors in the summed age grow with it, hence the wide tolerance.
        EXPECT_NEAR(beam_word(b, BEAM_INTENSITY_WORD), (std::sin(age * 87.0f) * 0.2f + 0.8f) * m.k, 1e-3f)
            << m.steps;
    }
    EXPECT_EQ(alpha_of(b->parts[1]), 0u);  // k = 0 after 5 s, yet still collidable
    EXPECT_FLOAT_EQ(pos_z(b), -0.44f);
    // Param 0 at 0 releases the beam, which then ends in its next step and stops its sound, id 1.
    b->params[0].f = 0.0f;
    host->step(b, 0.1f);
    EXPECT_EQ(b->state, OBJECT_FREE);
    EXPECT_EQ(host->calls_to("stop_sound").back().values[0], 1.0);
}

TEST_F(GeralTest, BeamLeavesAPartSystemOfAnotherKindAlone) {
    host->player_ships[0] = host->make_object();
    SceneObject* b = host->spawn("geral_tiro4", {0, 0, 0}, {1.0f, 0.0f}, beam_shape(PARTICLE_RIBBON));
    host->step(b, 0.1f, 3);
    const std::uint8_t* params = b->parts[0].particle_system->params;
    // make_object zeroes the block, so a nonzero byte means the library wrote beam data into a
    // ribbon's parameters. ASSERT stops at the first one.
    for (std::size_t i = 0; i < PARTICLE_PARAMS_SIZE; ++i) ASSERT_EQ(params[i], 0) << i;
}

TEST_F(GeralTest, BeamWhoseShipIsGoneEndsInTheNextStep) {
    SceneObject* b = host->spawn("geral_tiro4", {0, 0, 0}, {1.0f, 0.0f}, beam_shape());
    // No ship exists. The first step leaves the beam active and the second destroys it, unlike a
    // charge, which flies on after its release.
    host->step(b, 0.1f);
    EXPECT_EQ(b->state, OBJECT_ACTIVE);
    host->step(b, 0.1f);
    EXPECT_EQ(b->state, OBJECT_FREE);
}

}  // namespace
