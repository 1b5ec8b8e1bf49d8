/*
 * Implements the host that plug-in behaviours call into during a test, and drives those behaviours
 * from outside. The library receives plain function pointers with no context argument, so the
 * slots reach their state through FakeHost::current, which makes one host at a time the working
 * one. Construction loads the library and finds its entry points, link_table must come before a
 * behaviour is expected to call back, and then spawn, step, kill and remove run handlers whose
 * host calls land in calls. Objects live in storage until the host is destroyed, so a test may
 * still read one after its removal.
 */
#include "tests/plugins/fake_host.h"

#include <algorithm>
#include <cstring>

#include "compat/win32/windows.h"

FakeHost* FakeHost::current = nullptr;

namespace {

void record(const char* slot, const char* text = "", std::vector<double> values = {},
            const void* pointer = nullptr) {
    FakeHost::current->calls.push_back({slot, text ? text : "(null)", std::move(values), pointer});
}

}  // namespace

// The recording slots; each behaves as the host's service would where a behaviour relies on it.
struct FakeSlots {
    // The call is recorded before anything can fail, so a refused binding still shows in calls. An
    // unbindable name or a missing export throws 1, and *result is then untouched: whatever the
    // caller had there stays.
    static BehaviourBinding* bind_behaviour(BehaviourBinding* result, const char* object_name,
                                            const char* behaviour_name) {
        FakeHost& h = *FakeHost::current;
        record("bind_behaviour", (std::string(object_name) + "/" + behaviour_name).c_str());
        if (h.unbindable.count(behaviour_name)) throw 1;
        BehaviourEventFn evento = h.event_of(behaviour_name);
        BehaviourExecuteFn execute = h.execute_of(behaviour_name);
        if (!evento || !execute) throw 1;
        // operator[] inserts a null entry for a new name, and the reference lets the code below
        // fill it. Later bindings of that name share the template, so an entry in shapes has to be
        // set before the first one.
        SceneObject*& tmpl = h.templates[object_name];
        if (!tmpl) {
            auto shape = h.shapes.find(object_name);
            tmpl = h.make_object(shape != h.shapes.end() ? shape->second : TemplateShape{});
            std::snprintf(tmpl->name.text, sizeof tmpl->name.text, "%s", object_name);
        }
        *result = {tmpl, evento, execute};
        return result;
    }
    static SceneObject* create_instance(const BehaviourBinding* b, std::uint32_t pool, float x, float y,
                                        float z, const float* params) {
        FakeHost& h = *FakeHost::current;
        // Tests index these values: 0 is the pool, 1 to 3 the position, 4 and 5 the first two
        // params, with -1 in both when params is null.
        record("create_instance", b && b->template_object ? b->template_object->name.text : "",
               {double(pool), x, y, z, params ? params[0] : -1.0, params ? params[1] : -1.0}, b);
        if (!b || !b->template_object || !b->evento || !b->execute || pool >= 7 || h.pools_full)
            return nullptr;
        TemplateShape shape;
        // A default TemplateShape already has three parts; without the clear, the copy of a
        // three-part template would end up with six.
        shape.part_kinds.clear();
        for (std::uint32_t i = 0; i < b->template_object->part_count; ++i) {
            ParticleSystem* ps = b->template_object->parts[i].particle_system;
            shape.part_kinds.push_back(ps ? ps->kind : 0);
            if (ps) shape.capacity = ps->capacity;
        }
        SceneObject* o = h.make_object(shape);
        std::memcpy(o->name.text, b->template_object->name.text, sizeof o->name.text);
        o->transform.position[0] = x;
        o->transform.position[1] = y;
        o->transform.position[2] = z;
        for (float& s : o->transform.scale) s = 0.01f;
        for (int i = 0; i < 4; ++i) o->params[i].f = params ? params[i] : 0.0f;
        o->execute = b->execute;
        o->evento = b->evento;
        // Listed before the event is sent, so objects that the spawn handler creates in turn come
        // after their creator.
        h.created.push_back(o);
        o->evento(o, EVENT_SPAWNED);
        return o;
    }
    static void destroy_instance(SceneObject* o) {
        record("destroy_instance", o ? o->name.text : "", {}, o);
        // A second destroy of the same object is recorded but sends no second EVENT_REMOVED.
        if (o && o->state != OBJECT_FREE) FakeHost::current->remove(o);
    }
    static void add_dynamic_light(SceneObject* owner, const LightKey* keys, const Vec3* offset,
                                  std::uint32_t key_count, std::int32_t jump, std::int32_t loop_start,
                                  std::int32_t loop_end, std::uint32_t reserved) {
        record("add_dynamic_light", "",
               {double(key_count), double(jump), double(loop_start), double(loop_end), double(reserved),
                offset ? 1.0 : 0.0},
               keys);
    }
    static SceneObject* find_nearest_target(float x, float y, float z) {
        record("find_nearest_target", "", {x, y, z});
        return FakeHost::current->nearest_target;
    }
    static SoundId play_sound_at(const char* name, float x, float y, float z, float min_distance, int loop,
                                 float priority) {
        record("play_sound_at", name, {x, y, z, min_distance, double(loop), priority});
        FakeHost& h = *FakeHost::current;
        // Ids start at 1 and share a counter with play_sound, so a host's first sound is 1 and its
        // second 2; 0 stands for a refused sound.
        return h.sounds_refused ? 0 : ++h.next_sound;
    }
    static SoundId play_sound(const char* name, int loop) {
        record("play_sound", name, {double(loop)});
        FakeHost& h = *FakeHost::current;
        return h.sounds_refused ? 0 : ++h.next_sound;
    }
    static void stop_sound(SoundId id) { record("stop_sound", "", {double(id)}); }
    static void move_sound(SoundId id, float x, float y, float z, float v) {
        record("move_sound", "", {double(id), x, y, z, v});
    }
    static int add_camera_shake(float strength, float duration) {
        record("add_camera_shake", "", {strength, duration});
        return 0;
    }
    static void detach_dynamic_lights(SceneObject* o) { record("detach_dynamic_lights", "", {}, o); }
    static SceneObject* get_player_ship(int which) {
        record("get_player_ship", "", {double(which)});
        return FakeHost::current->player_ships[which == 0 ? 0 : 1];
    }
    static void set_part_particle_count(ObjectPart* part, std::uint32_t n) {
        record("set_part_particle_count", "", {double(n)}, part);
        if (ParticleSystem* ps = part->particle_system) ps->active_count = std::min(n, ps->capacity);
    }
    static std::uint32_t get_part_particle_capacity(ObjectPart* part) {
        record("get_part_particle_capacity", "", {}, part);
        return part->particle_system ? part->particle_system->capacity : 0;
    }
    static void move_part_emitter(ObjectPart* part, const Vec3* from, const Vec3* to) {
        record("move_part_emitter", "", {from->x, from->y, from->z, to->x, to->y, to->z}, part);
    }
    // Slots no behaviour of Geral uses: any call is recorded as a fault to find.
    static void unused() { record("unused slot"); }
};

template <class T>
T* FakeHost::allocate(std::size_t n) {
    // new unsigned char[] gives memory aligned for ordinary types, so an over-aligned T has to be
    // rejected at compile time.
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    // The trailing () zeroes the bytes, which make_object relies on for null pointers and zero
    // fields. They are freed as bytes, without running a destructor of T.
    storage.emplace_back(new unsigned char[sizeof(T) * n]());
    return reinterpret_cast<T*>(storage.back().get());
}

FakeHost::FakeHost() {
    current = this;
    library = LoadLibraryA(GERAL_LIBRARY);
    // The entry points stay null here; GeralTest::SetUp asserts on library before link_table would
    // call through link.
    if (!library) {
        ADD_FAILURE() << "cannot load " << GERAL_LIBRARY << ": error " << GetLastError();
        return;
    }
    link = reinterpret_cast<void (*)(void* const*)>(symbol(EXPORT_LINK_FUNCTIONS));
    update_info = reinterpret_cast<void (*)(const InfoBlock*)>(symbol(EXPORT_UPDATE_INFO));
    list = reinterpret_cast<const char* (*)()>(symbol(EXPORT_LIST_BEHAVIOURS));
}

FakeHost::~FakeHost() {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
    // When a new host is built before the old one is destroyed, current already points at the new
    // one and must survive.
    if (current == this) current = nullptr;
}

void* FakeHost::symbol(const std::string& name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

BehaviourExecuteFn FakeHost::execute_of(const std::string& behaviour) const {
    return reinterpret_cast<BehaviourExecuteFn>(symbol(behaviour + EXPORT_EXECUTE_SUFFIX));
}

BehaviourEventFn FakeHost::event_of(const std::string& behaviour) const {
    return reinterpret_cast<BehaviourEventFn>(symbol(behaviour + EXPORT_EVENT_SUFFIX));
}

void FakeHost::link_table() {
    // Zeroed so that slots without an assignment below are null, which is how the loop finds the
    // ones to fill.
    HostFunctionTable table = {};
    table.bind_behaviour = FakeSlots::bind_behaviour;
    table.create_instance = FakeSlots::create_instance;
    table.destroy_instance = FakeSlots::destroy_instance;
    table.add_dynamic_light = FakeSlots::add_dynamic_light;
    table.find_nearest_target = FakeSlots::find_nearest_target;
    table.play_sound_at = FakeSlots::play_sound_at;
    table.stop_sound = FakeSlots::stop_sound;
    table.move_sound = FakeSlots::move_sound;
    table.add_camera_shake = FakeSlots::add_camera_shake;
    table.detach_dynamic_lights = FakeSlots::detach_dynamic_lights;
    table.get_player_ship = FakeSlots::get_player_ship;
    table.set_part_particle_count = FakeSlots::set_part_particle_count;
    table.get_part_particle_capacity = FakeSlots::get_part_particle_capacity;
    table.move_part_emitter = FakeSlots::move_part_emitter;
    table.play_sound = FakeSlots::play_sound;
    // The rest would be called through the wrong type: filled only so that a stray call shows.
    void* slots[HOST_FUNCTION_SLOTS];
    std::memcpy(slots, &table, sizeof slots);
    for (std::uint32_t i = 0; i < HOST_FUNCTION_COUNT; ++i)
        if (!slots[i]) slots[i] = reinterpret_cast<void*>(&FakeSlots::unused);
    // slots is a local array, so the library has to copy the pointers before link returns.
    link(slots);
}

void FakeHost::set_info(const InfoBlock& info) { update_info(&info); }

// No event is sent, and execute and evento stay null, so a bare object can serve as a ship or
// target but cannot go to step, kill or remove.
SceneObject* FakeHost::make_object(const TemplateShape& shape) {
    SceneObject* o = allocate<SceneObject>(1);
    o->part_count = static_cast<std::uint32_t>(shape.part_kinds.size());
    if (o->part_count) {
        o->parts = allocate<ObjectPart>(o->part_count);
        for (std::uint32_t i = 0; i < o->part_count; ++i) {
            o->parts[i].owner = o;
            o->parts[i].visible = 1;
            o->parts[i].collidable = 1;
            o->parts[i].block.colour[1] = 0xFF808080u;
            if (shape.part_kinds[i]) {
                ParticleSystem* ps = allocate<ParticleSystem>(1);
                ps->kind = shape.part_kinds[i];
                ps->capacity = shape.capacity;
                ps->owner_part = &o->parts[i];
                o->parts[i].particle_system = ps;
            }
        }
    }
    o->state = OBJECT_ACTIVE;
    o->serial = ++next_serial;
    return o;
}

// Bypasses the create_instance slot: the object is neither in created nor in calls, so what a test
// finds there comes from the behaviour itself.
SceneObject* FakeHost::spawn(const std::string& behaviour, Vec3 position, const std::vector<float>& params,
                             const TemplateShape& shape) {
    SceneObject* o = make_object(shape);
    std::snprintf(o->name.text, sizeof o->name.text, "%s", behaviour.c_str());
    o->transform.position[0] = position.x;
    o->transform.position[1] = position.y;
    o->transform.position[2] = position.z;
    for (float& s : o->transform.scale) s = 0.01f;
    for (std::size_t i = 0; i < 4; ++i) o->params[i].f = i < params.size() ? params[i] : 0.0f;
    o->execute = execute_of(behaviour);
    o->evento = event_of(behaviour);
    EXPECT_TRUE(o->execute && o->evento) << behaviour;
    if (o->evento) o->evento(o, EVENT_SPAWNED);
    return o;
}

void FakeHost::step(SceneObject* o, float dt, int times) {
    for (int i = 0; i < times && o->state != OBJECT_FREE; ++i) o->execute(o, dt);
}

void FakeHost::kill(SceneObject* o) {
    o->state = OBJECT_DYING;
    o->evento(o, EVENT_KILLED);
    // The handler may have set the state back to active to live on, or destroyed the object
    // itself. A remove here would end the first too early and send the second EVENT_REMOVED twice.
    if (o->state == OBJECT_DYING) remove(o);
}

void FakeHost::remove(SceneObject* o) {
    // Freed before the event, so a handler that calls destroy_instance on the same object does not
    // recurse.
    o->state = OBJECT_FREE;
    o->evento(o, EVENT_REMOVED);
}

void FakeHost::reuse_slot(SceneObject* o) { o->serial = ++next_serial; }

std::vector<HostCall> FakeHost::calls_to(const std::string& slot) const {
    std::vector<HostCall> out;
    for (const HostCall& c : calls)
        if (c.slot == slot) out.push_back(c);
    return out;
}
