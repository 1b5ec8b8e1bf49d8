// A stand-in for the game on the far side of the plug-in boundary: it loads the built
// geral.dll afresh for each test, hands it a host table whose slots record their calls, and
// makes the pooled scene records that the behaviours act on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plugin_api/host_interface.h"

// One host call as the plug-in made it.
struct HostCall {
    std::string slot;
    std::string text;            // a sound, object or behaviour name
    std::vector<double> values;  // the numeric arguments in order
    const void* pointer = nullptr;
};

// The parts a template object has: the particle kind of each part (0: no particle system).
struct TemplateShape {
    std::vector<std::uint32_t> part_kinds = {0, 0, 0};
    std::uint32_t capacity = 100;
};

// The C runtime's generator, as Geral runs its own from seed 1.
struct ReferenceRandom {
    std::uint32_t seed = 1;
    int next() {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    }
};

class FakeHost {
public:
    FakeHost();
    ~FakeHost();

    // The library and its entry points.
    void* library = nullptr;
    void (*link)(void* const*) = nullptr;
    void (*update_info)(const InfoBlock*) = nullptr;
    const char* (*list)() = nullptr;
    void* symbol(const std::string& name) const;
    BehaviourExecuteFn execute_of(const std::string& behaviour) const;
    BehaviourEventFn event_of(const std::string& behaviour) const;

    // Hands the library a table with every recording slot filled.
    void link_table();
    void set_info(const InfoBlock& info);

    // The world.
    std::map<std::string, TemplateShape> shapes;  // by object name; others get the default shape
    std::set<std::string> unbindable;             // behaviour names whose binding throws 1
    bool pools_full = false;
    bool sounds_refused = false;
    SceneObject* nearest_target = nullptr;
    SceneObject* player_ships[2] = {nullptr, nullptr};
    std::vector<SceneObject*> created;  // by create_instance, in order

    // A record as a pool slot holds it, with zeroed fields, parts of the given shape and a
    // fresh serial; state OBJECT_ACTIVE.
    SceneObject* make_object(const TemplateShape& shape = {});
    // Binds the behaviour to the object and sends EVENT_SPAWNED as a spawn would: position,
    // scale 0.01 and params set first.
    SceneObject* spawn(const std::string& behaviour, Vec3 position = {0, 0, 0},
                       const std::vector<float>& params = {}, const TemplateShape& shape = {});
    void step(SceneObject* o, float dt, int times = 1);
    // SceneObject::kill: dying, EVENT_KILLED, removed unless the handler kept it.
    void kill(SceneObject* o);
    // SceneObject::remove.
    void remove(SceneObject* o);
    // The slot is reused by another object: a new serial.
    void reuse_slot(SceneObject* o);

    // The recorded calls.
    std::vector<HostCall> calls;
    std::vector<HostCall> calls_to(const std::string& slot) const;
    int count(const std::string& slot) const { return static_cast<int>(calls_to(slot).size()); }
    void clear_calls() { calls.clear(); }

    static FakeHost* current;

private:
    std::deque<std::unique_ptr<unsigned char[]>> storage;
    std::map<std::string, SceneObject*> templates;
    std::uint32_t next_serial = 100;
    SoundId next_sound = 0;
    template <class T>
    T* allocate(std::size_t n);
    friend struct FakeSlots;
};

// Every test starts with a freshly loaded library (so its globals are at their initial values)
// and a recording host table handed to it.
class GeralTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<FakeHost>();
        ASSERT_NE(host->library, nullptr);
        host->link_table();
    }
    void TearDown() override {
        if (host) {
            EXPECT_EQ(host->count("unused slot"), 0);  // a slot Geral has no use for
        }
        host.reset();
    }
    std::unique_ptr<FakeHost> host;
};

inline float pos_x(const SceneObject* o) { return o->transform.position[0]; }
inline float pos_y(const SceneObject* o) { return o->transform.position[1]; }
inline float pos_z(const SceneObject* o) { return o->transform.position[2]; }
inline std::uint32_t alpha_of(const ObjectPart& part) { return part.block.colour[1] >> 24; }
