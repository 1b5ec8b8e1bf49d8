// Geral's entry points, its exports and the rule that a missing host table silences it.
#include <cmath>
#include <cstring>

#include "plugins/geral/geometry.h"
#include "tests/plugins/fake_host.h"

namespace {

const char* const behaviours[15] = {
    "parado",          "ande",          "explosao_fogo01",     "geral_tiro1",      "geral_tiro1_explod",
    "geral_tiro2",     "geral_tiro3",   "geral_tiro11_luz",    "geral_tiro11",     "geral_tiro11_explod",
    "geral_navep_blur", "explosao_geral", "geral_area_impacto", "geral_tiro4",     "nave_principal_explod",
};

TEST_F(GeralTest, ExportsEveryBehaviourTwiceAndHidesItsInternals) {
    for (const char* b : behaviours) {
        EXPECT_NE(host->execute_of(b), nullptr) << b;
        EXPECT_NE(host->event_of(b), nullptr) << b;
    }
    // 30 names, 28 functions: two names are aliases.
    EXPECT_EQ(host->symbol("ande_evento"), host->symbol("parado_evento"));
    EXPECT_EQ(host->symbol("geral_area_impacto_execute"), host->symbol("parado_execute"));
    for (const char* hidden : {"register_drone", "unregister_drone", "_ZN5geral14register_droneEP11SceneObject",
                               "_ZN5geral14host_functionsE", "_ZN5geral10info_blockE", "random_seed"})
        EXPECT_EQ(host->symbol(hidden), nullptr) << hidden;
}

TEST_F(GeralTest, ListsItsFifteenBehavioursThenNullThenStartsOver) {
    for (const char* b : behaviours) {
        const char* name = host->list();
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, b);
    }
    EXPECT_EQ(host->list(), nullptr);
    EXPECT_STREQ(host->list(), "parado");
    EXPECT_STREQ(host->list(), "ande");

    // Unloading really drops the library's state: the next game's copy starts at the top.
    host.reset();
    host = std::make_unique<FakeHost>();
    EXPECT_STREQ(host->list(), "parado");
}

// Every behaviour through its whole life: spawned, stepped, hit, killed, removed.
void exercise_all(FakeHost& h, const TemplateShape& shape) {
    for (const char* b : behaviours) {
        SceneObject* o = h.spawn(b, {0.1f, 3.5f, 0.2f}, {1.0f, 0.0f, 0.0f, 0.0f}, shape);
        h.step(o, 0.05f, 12);
        o->state = OBJECT_ACTIVE;
        o->evento(o, EVENT_PART_HIT_BASE + 0);
        o->evento(o, EVENT_PART_DESTROYED_BASE + 0);
        h.kill(o);
        h.step(o, 0.5f, 3);
        if (o->state != OBJECT_FREE) h.remove(o);
    }
}

TEST(GeralWithoutTable, ANullTableSilencesEveryBehaviour) {
    FakeHost fresh;  // never linked
    ASSERT_NE(fresh.library, nullptr);
    exercise_all(fresh, {});
    EXPECT_TRUE(fresh.calls.empty());

    fresh.link_table();
    fresh.link(nullptr);  // the plug-in forgets its copy
    exercise_all(fresh, {{0, 6, 0}, 100});
    EXPECT_TRUE(fresh.calls.empty()) << fresh.calls.front().slot;
}

TEST_F(GeralTest, ObjectsWithoutPartsAreLeftAlone) {
    // Part counts come from data files: no behaviour may assume its parts exist.
    TemplateShape none;
    none.part_kinds.clear();
    exercise_all(*host, none);
    TemplateShape one;  // one part with a beam, where several behaviours write parts 1 and 2
    one.part_kinds = {PARTICLE_BEAM};
    exercise_all(*host, one);
    EXPECT_EQ(host->count("unused slot"), 0);
}

TEST_F(GeralTest, InfoBlockIsCopiedAndNullIsIgnored) {
    InfoBlock info = {};
    info.scroll_step = 0.25f;
    host->set_info(info);
    host->update_info(nullptr);
    SceneObject* e = host->spawn("explosao_geral", {0, 0, 1.0f}, {0.25f, 2.0f});
    host->step(e, 0.1f);
    EXPECT_FLOAT_EQ(pos_z(e), 0.75f);  // the explosion rides the scrolling ground
}

TEST(GeralGeometry, HeadingFromDelta) {
    struct Case {
        float dx, dz, heading;
    };
    const Case cases[] = {
        {0, 1, 0.0f},         {1, 0, 1.5707964f},  {0, -1, 3.1415927f}, {-1, 0, 4.712389f},
        {0, 0, 4.712389f},    {1, 1, 0.7853982f},  {-1, 1, 5.497787f},  {1, -1, 2.3561945f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(geral::heading_from_delta(c.dx, c.dz), c.heading, 1e-5f) << c.dx << ", " << c.dz;
}

TEST(GeralGeometry, ProjectionToAnotherHeightAndHeadingVectors) {
    const float cx = 0.3f;
    Vec3 p = {cx + 1.0f, 3.5f, 1.0f};
    geral::project_to_height(&p, 1.0f, cx);
    EXPECT_NEAR(p.x, cx + 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_NEAR(p.z, 2.0f, 1e-6f);

    Vec3 at_camera = {1.0f, 6.0f, 1.0f};  // no line of sight: unchanged, never infinite
    geral::project_to_height(&at_camera, 3.5f, cx);
    EXPECT_FLOAT_EQ(at_camera.x, 1.0f);
    EXPECT_FLOAT_EQ(at_camera.z, 1.0f);

    Vec3 v;
    geral::vector_from_heading(&v, 2.0f, 0.0f, 0.0f);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.z, 2.0f, 1e-6f);
    geral::vector_from_heading(&v, 2.0f, 1.5707964f, 0.5235988f);  // along +x, 30 degrees up
    EXPECT_NEAR(v.x, 1.7320508f, 1e-5f);
    EXPECT_NEAR(v.y, 1.0f, 1e-5f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);
}

}  // namespace
