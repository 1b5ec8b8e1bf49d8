/*
 * Checks how a scene object is read from a file, copied from a template, killed or removed, and
 * carried through a device loss. two_part_object is the recipe behind the tests: one reads its
 * bytes straight into a SceneObject, while TemplateFixture parses them through the registries so
 * that the material and particle system get linked. The other tests copy that template into slots,
 * which borrow its mesh buffers but own their particle systems. Buffers are FakeMeshBuffers
 * tokens, so a live count shows what was made or released. A fake must exist before objects are
 * read and outlive them, because creation and release go through the active one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/scene_writers.h"
#include "scene/material.h"
#include "scene/scene_files.h"
#include "tests/scene/scene_test_support.h"

namespace {

// Describes two parts, the first covering the whole box mesh and the second a hand-set range of
// it. The second names no particle system, and its material is one that no test registers, so both
// of its pointers have to stay null after linking.
content::ObjectRecipe two_part_object(bool with_shadow_mesh) {
    content::ObjectRecipe recipe;
    recipe.mesh_a = content::make_box_mesh(1);
    if (with_shadow_mesh) recipe.mesh_b = content::make_quad_mesh(1000);
    // Without a shadow mesh mesh_b holds nothing to dereference, so a null pointer is passed and
    // the part's second range reads back with a last element of 0.
    content::PartRecipe body = content::whole_mesh_part("corpo", recipe.mesh_a, with_shadow_mesh ? &*recipe.mesh_b : nullptr);
    body.material = "casco";
    body.particle_system = "fumaca";
    // The flags are written as 0, 2 and 255 and must read back as 0, 1 and 1: a nonzero value
    // counts as set.
    body.indestructible = 0;
    body.collidable = 2;
    body.visible = 255;
    body.hit_points = 250.0f;
    body.damage = 12.0f;
    body.points = 500.0f;
    body.half_size_x = 0.4f;
    body.half_size_z = 0.6f;
    body.extra_value = 3.5f;
    body.position[1] = 1.0f;
    body.rotation[1] = 0.5f;
    body.scale[0] = 2.0f;
    content::PartRecipe wing = content::whole_mesh_part("asa", recipe.mesh_a);
    wing.range_a[0] = 4;
    wing.range_a[1] = 20;
    wing.range_a[2] = 2;
    wing.range_a[3] = 10;
    wing.material = "desconhecido";
    recipe.parts = {body, wing};
    return recipe;
}

TEST(SceneObject, ReadsPartsMeshesAndNames) {
    FakeMeshBuffers buffers;
    for (bool with_shadow : {false, true}) {
        SCOPED_TRACE(with_shadow);
        std::vector<u8> bytes = content::write_object_file(two_part_object(with_shadow));
        BytesStream stream(bytes);
        // read starts past the first 8 bytes, whereas parse_object in the fixture gets its stream
        // from the start.
        stream.seek(8, 0);
        // The buffer has room for the full table, since set_part_name_table takes a bare pointer
        // and no length.
        std::vector<char> names(PART_NAME_TABLE_ENTRIES * PART_NAME_ENTRY_SIZE);
        SceneObject object;
        SceneObject::set_part_name_table(names.data());
        bool read_ok = object.read(stream);
        // The table pointer is static and would outlive this buffer, so it is reset before
        // ASSERT_TRUE, which leaves the test at once on failure.
        SceneObject::set_part_name_table(nullptr);
        ASSERT_TRUE(read_ok);
        ASSERT_EQ(object.part_count, 2u);
        const ObjectPart& body = object.parts[0];
        EXPECT_EQ(body.owner, &object);
        EXPECT_EQ(body.indestructible, 0u);
        EXPECT_EQ(body.collidable, 1u);
        EXPECT_EQ(body.visible, 1u);
        EXPECT_EQ(body.hit_points, 250.0f);
        // The recipe sets only hit_points, and the maximum starts from the same 250.
        EXPECT_EQ(body.max_hit_points, 250.0f);
        EXPECT_EQ(body.damage, 12.0f);
        EXPECT_EQ(body.points, 500.0f);
        EXPECT_EQ(body.half_size_z, 0.6f);
        EXPECT_EQ(body.extra_value, 3.5f);
        EXPECT_EQ(body.transform.position[1], 1.0f);
        EXPECT_EQ(body.transform.rotation[1], 0.5f);
        EXPECT_EQ(body.transform.scale[0], 2.0f);
        // A box has 6 faces of 2 triangles, so a part over all of it ends with 12. The quad used
        // as the second mesh gives 2.
        EXPECT_EQ(body.range_a[3], 12u);
        EXPECT_EQ(body.range_b[3], with_shadow ? 2u : 0u);
        EXPECT_EQ(object.parts[1].range_a[0], 4u);
        // This object is read without registries to look names up in, so the pointers stay null
        // and the names are checked in the table instead.
        EXPECT_EQ(body.material, nullptr);
        EXPECT_EQ(body.particle_system, nullptr);
        // A part takes three entries of 32 bytes, in the order name, particle system, material:
        // part 0 uses offsets 0, 32 and 64, and part 1 starts at 3 * 32 = 96.
        EXPECT_STREQ(names.data(), "corpo");
        EXPECT_STREQ(names.data() + 32, "fumaca");
        EXPECT_STREQ(names.data() + 64, "casco");
        EXPECT_STREQ(names.data() + 96, "asa");
        EXPECT_EQ(object.mesh_a.vertex_format, 1u);
        EXPECT_EQ(object.mesh_b.triangle_count, with_shadow ? 2u : 0u);
        EXPECT_EQ(object.mesh_b.vertex_format, with_shadow ? 1000u : 0u);
    }
    // Each object was destroyed at the end of its loop pass, so a count above 0 would mean its
    // destructor left a mesh buffer behind.
    EXPECT_EQ(buffers.live_count(), 0u);
}

// Builds a template through the registries with a material and a particle system.
struct TemplateFixture {
    // Declared first so that it is destroyed last: the destructor of the registries clears the
    // objects, whose buffers are released through this fake.
    FakeMeshBuffers buffers;
    TestRegistries registries;
    SceneObject* tmpl = nullptr;
    Material* material = nullptr;

    explicit TemplateFixture(bool with_shadow = true) {
        // The material and the particle system are registered before the object, so that their
        // names can be found when parse_object links the parts.
        content::MaterialRecipe material_recipe;
        material_recipe.blend_mode = 4;
        // This colour ends up in the part's block.colour[1] on a copy, which tells values taken
        // from the material apart from ones changed in the template.
        material_recipe.stages[1].colour = 0xFF102030;
        std::vector<u8> material_bytes = content::write_material_file(material_recipe);
        BytesStream material_stream(material_bytes);
        material = registries.materials.parse(material_stream, "casco");

        content::ParticleRecipe particle_recipe;
        particle_recipe.second = content::minimal_particle_record(3);
        std::vector<u8> particle_bytes = content::write_particle_file(particle_recipe);
        BytesStream particle_stream(particle_bytes);
        registries.particles.parse(particle_stream, "fumaca");

        std::vector<u8> bytes = content::write_object_file(two_part_object(with_shadow));
        BytesStream stream(bytes);
        tmpl = registries.objects.parse_object(stream, "nave");
    }
};

TEST(SceneObject, CopyFromTemplateGivesANewSerialAndPrivateState) {
    TemplateFixture fixture;
    SceneObject& tmpl = *fixture.tmpl;
    ASSERT_EQ(tmpl.parts[0].material, fixture.material);
    ASSERT_NE(tmpl.parts[0].particle_system, nullptr);
    // A behaviour changed the template's part: copies still start from the material.
    tmpl.parts[0].block.colour[1] = 0x00000000;
    tmpl.parts[0].block.no_shadow = 1;

    SceneObject slot;
    slot.behaviour_state[3].u = 0xABCD;
    u32 serial_before = slot.serial;
    ASSERT_TRUE(slot.copy_from_template(tmpl));
    u32 first_serial = slot.serial;
    EXPECT_NE(first_serial, serial_before);
    EXPECT_TRUE(slot.name.equals("nave"));
    ASSERT_EQ(slot.part_count, 2u);
    const ObjectPart& part = slot.parts[0];
    EXPECT_EQ(part.owner, &slot);
    EXPECT_EQ(part.material, fixture.material);
    EXPECT_EQ(part.block.colour[1], 0xFF102030u);
    EXPECT_EQ(part.block.no_shadow, 0u);
    EXPECT_EQ(part.hit_points, 250.0f);
    ASSERT_NE(part.particle_system, nullptr);
    // The copy gets its own particle system, with its own shape vertices and an owner_part that
    // points into the slot rather than the template.
    EXPECT_NE(part.particle_system, tmpl.parts[0].particle_system);
    EXPECT_EQ(part.particle_system->owner_part, &part);
    EXPECT_EQ(part.particle_system->kind, 3u);
    EXPECT_NE(part.particle_system->shape_vertices, tmpl.parts[0].particle_system->shape_vertices);
    EXPECT_EQ(slot.parts[1].material, nullptr);  // its material was never loaded
    EXPECT_EQ(slot.parts[1].particle_system, nullptr);
    // Meshes are borrowed: source points at the template's mesh and the buffer pointer is the
    // same, so the template has to outlive the slot's use of it.
    EXPECT_EQ(slot.mesh_a.source, &tmpl.mesh_a);
    EXPECT_EQ(slot.mesh_a.vertex_buffer, tmpl.mesh_a.vertex_buffer);
    EXPECT_EQ(slot.mesh_b.source, &tmpl.mesh_b);
    EXPECT_EQ(slot.behaviour_state[3].u, 0xABCDu);  // not cleared by a copy

    // Copying the same template into the same slot again must still change the serial, so the
    // serial tells two fillings of one slot apart.
    ASSERT_TRUE(slot.copy_from_template(tmpl));
    EXPECT_NE(slot.serial, first_serial);

    // The slot reused for a template without a second mesh ends with none.
    TemplateFixture plain(false);
    ASSERT_TRUE(slot.copy_from_template(*plain.tmpl));
    EXPECT_EQ(slot.mesh_b.triangle_count, 0u);
    EXPECT_EQ(slot.mesh_b.source, nullptr);
    EXPECT_EQ(slot.mesh_b.vertex_buffer, nullptr);
    // slot was declared before plain and is destroyed after it, so its parts are freed while the
    // template they came from still exists.
    slot.free_parts();
}

// Holds what record_event saw, in call order, and whether it should save the object. state and
// part_count are captured during the event because both can change right after it.
struct EventLog {
    struct Entry {
        int code;
        u32 state;
        u32 part_count;
    };
    std::vector<Entry> entries;
    bool survive = false;
};
// The handler is a plain function with no context argument, so each case points this at its own
// log.
EventLog* event_log = nullptr;

void record_event(SceneObject* self, int code) {
    event_log->entries.push_back({code, self->state, self->part_count});
    // Setting the state back to active during EVENT_KILLED is how a handler saves its object: kill
    // then does not go on to remove it.
    if (code == EVENT_KILLED && event_log->survive) self->state = OBJECT_ACTIVE;
}

// kill marks the object as dying and sends EVENT_KILLED. Unless the handler makes it active again,
// the state becomes free, EVENT_REMOVED goes out with the parts still present, and then the parts
// are freed. Calling remove directly skips the dying step.
TEST(SceneObject, KillAndRemoveSendTheirEventsInOrder) {
    TemplateFixture fixture;
    struct Case {
        const char* what;
        bool with_handler;
        bool survive;
        bool call_remove;
        std::vector<int> codes;
        std::vector<u32> states_seen;
        u32 final_state;
        u32 final_parts;
    };
    const Case cases[] = {
        {"kill without a handler removes at once", false, false, false, {}, {}, OBJECT_FREE, 0},
        {"kill then remove", true, false, false, {EVENT_KILLED, EVENT_REMOVED}, {OBJECT_DYING, OBJECT_FREE}, OBJECT_FREE, 0},
        {"a handler that survives", true, true, false, {EVENT_KILLED}, {OBJECT_DYING}, OBJECT_ACTIVE, 2},
        {"remove alone", true, false, true, {EVENT_REMOVED}, {OBJECT_FREE}, OBJECT_FREE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog log;
        log.survive = c.survive;
        event_log = &log;
        SceneObject object;
        ASSERT_TRUE(object.copy_from_template(*fixture.tmpl));
        object.state = OBJECT_ACTIVE;
        object.evento = c.with_handler ? record_event : nullptr;
        if (c.call_remove)
            object.remove();
        else
            object.kill();
        // This must stop the test on a mismatch, because the loop below indexes the log by the
        // expected count.
        ASSERT_EQ(log.entries.size(), c.codes.size());
        for (size_t i = 0; i < c.codes.size(); ++i) {
            EXPECT_EQ(log.entries[i].code, c.codes[i]);
            EXPECT_EQ(log.entries[i].state, c.states_seen[i]);
            EXPECT_EQ(log.entries[i].part_count, 2u);  // the parts are still there during the event
        }
        EXPECT_EQ(object.state, c.final_state);
        EXPECT_EQ(object.part_count, c.final_parts);
        EXPECT_EQ(object.parts == nullptr, c.final_parts == 0);
        EXPECT_TRUE(object.name.equals("nave"));  // the slot keeps its name
        // The surviving object still has its handler and is destroyed after this line, so its
        // destructor must not send an event: record_event would dereference null.
        event_log = nullptr;
    }
}

TEST(ObjectRegistry, DeviceLossAndResetRebuildTemplatesBeforeTheirCopies) {
    TemplateFixture fixture;
    SceneObject& tmpl = *fixture.tmpl;
    SceneObject copies[2];
    for (SceneObject& copy : copies) ASSERT_TRUE(copy.copy_from_template(tmpl));
    EXPECT_EQ(fixture.buffers.live_count(), 4u);  // two meshes of the template

    // The registries go before the copies here and in reset. A copied mesh takes its buffers from
    // its source, so on reset the template's must already be rebuilt.
    auto lose = [&] {
        fixture.registries.objects.on_device_lost();
        fixture.registries.particles.on_device_lost();
        for (SceneObject& copy : copies) copy.on_device_lost();
    };
    auto reset = [&] {
        fixture.registries.objects.on_device_reset();
        fixture.registries.particles.on_device_reset();
        for (SceneObject& copy : copies) copy.on_device_reset();
    };

    lose();
    EXPECT_EQ(fixture.buffers.live_count(), 0u);
    reset();
    EXPECT_EQ(fixture.buffers.live_count(), 4u);
    for (SceneObject& copy : copies) {
        EXPECT_EQ(copy.mesh_a.vertex_buffer, tmpl.mesh_a.vertex_buffer);
        EXPECT_EQ(copy.mesh_b.index_buffer, tmpl.mesh_b.index_buffer);
        // The equality checks would also hold if the template and the copy both kept the same
        // released pointer; this one asks whether the buffer is live.
        EXPECT_TRUE(fixture.buffers.is_live(copy.mesh_a.vertex_buffer));
        // The particle copies keep their kind (the registry's templates are passed over).
        EXPECT_EQ(copy.parts[0].particle_system->kind, 3u);
    }
    EXPECT_EQ(fixture.registries.particles.find("fumaca")->kind, 3u);

    // The second reset fails for the first mesh: the template's mesh empties and the copies let go.
    lose();
    // One refusal hits mesh_a, which is rebuilt first, and leaves mesh_b to succeed. A creation
    // makes an index and a vertex buffer together, so 2 of the 4 buffers come back.
    fixture.buffers.refuse_next(1);
    reset();
    EXPECT_EQ(tmpl.mesh_a.triangle_count, 0u);
    EXPECT_EQ(tmpl.mesh_a.vertices, nullptr);
    EXPECT_TRUE(fixture.buffers.is_live(tmpl.mesh_b.vertex_buffer));
    for (SceneObject& copy : copies) {
        EXPECT_EQ(copy.mesh_a.triangle_count, 0u);
        EXPECT_EQ(copy.mesh_a.vertices, nullptr);
        EXPECT_EQ(copy.mesh_a.vertex_buffer, nullptr);
        EXPECT_EQ(copy.mesh_b.vertex_buffer, tmpl.mesh_b.vertex_buffer);
    }
    EXPECT_EQ(fixture.buffers.live_count(), 2u);
    for (SceneObject& copy : copies) copy.free_parts();
}

}  // namespace
