// The table of the hostile plug-in's calls into the host: one row per slot and kind of hostile
// argument, with what the host does with it and the call itself, which checks what a plug-in can
// see of the outcome (return values, its own records, the records it was handed). The plug-in
// (hostile_plugin.cpp) runs every row on every event and every step of its behaviour; the test
// (hostile_plugin_test.cpp) reads back how often each row ran and whether its check ever failed,
// and checks the host's own state after every frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "plugin_api/host_interface.h"

namespace hostile {

// NaN compares unequal to everything, itself included, so a row that passes it judges the call by
// a return value, by another finite value or simply by the call coming back, not by looking for
// the NaN again.
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
// All 32 bits are set, so it probes upper bounds as a pool, a count or an id. Read as a signed int
// it is -1, which would slip past a lone test for "less than the limit".
inline constexpr std::uint32_t kHuge = 0xFFFFFFFFu;

// What the plug-in shares with the test (its export "hostil_relatorio").
inline constexpr int kRowLimit = 160;
// The plug-in and the test both read this block by its layout, so both must be built from the same
// definition. The arrays have kRowLimit entries rather than kRowCount, which leaves the layout
// unchanged when rows are added below the limit.
struct Report {
    std::uint32_t calls[kRowLimit];
    std::uint32_t failures[kRowLimit];
    std::uint32_t frames;         // information blocks seen
    std::uint32_t allow_ending;   // set by the test: rows of slots 20 and 21 run only then
};

// A record on the caller's stack laid out as a live pool object with one part. It does not
// outlive the row that made it, and no host call may change it.
struct StackRecord {
    // Raw aligned bytes rather than members of the two types: the whole record, padding included,
    // can then be zeroed, copied and compared with the mem functions.
    alignas(SceneObject) unsigned char object_bytes[sizeof(SceneObject)];
    alignas(ObjectPart) unsigned char part_bytes[sizeof(ObjectPart)];
    // The bytes as the constructor left them, the object's first and the part's straight after.
    // unchanged() relies on that order.
    unsigned char before[sizeof(SceneObject) + sizeof(ObjectPart)];

    // The order matters: zero everything, fill in the fields, and take the copy last. A field set
    // after the copy would make unchanged() report a change that no host call made.
    StackRecord() {
        std::memset(object_bytes, 0, sizeof object_bytes);
        std::memset(part_bytes, 0, sizeof part_bytes);
        object()->state = OBJECT_ACTIVE;
        object()->serial = 0x5EED;
        object()->part_count = 1;
        // The object and its part point at each other by address, so a copied StackRecord would
        // still refer to the original's bytes. Make a new one where it is needed instead of
        // copying.
        object()->parts = part();
        object()->transform.scale[0] = object()->transform.scale[1] = object()->transform.scale[2] = 1.0f;
        part()->owner = object();
        part()->collidable = 1;
        std::memcpy(before, object_bytes, sizeof object_bytes);
        std::memcpy(before + sizeof object_bytes, part_bytes, sizeof part_bytes);
    }
    SceneObject* object() { return reinterpret_cast<SceneObject*>(object_bytes); }
    ObjectPart* part() { return reinterpret_cast<ObjectPart*>(part_bytes); }
    // Compares every byte, so a stray write to a field that no row knows about shows too. A write
    // that puts back the same value does not.
    bool unchanged() const {
        return std::memcmp(before, object_bytes, sizeof object_bytes) == 0 &&
               std::memcmp(before + sizeof object_bytes, part_bytes, sizeof part_bytes) == 0;
    }
};

// What a record outside the pools must keep through any call.
struct Kept {
    // Taken before a call and asked after it. It compares four fields and leaves the rest, such as
    // the transform, free to change, as a live ship's may. The object is read again in holds(), so
    // its memory must still be readable then.
    const SceneObject* object;
    std::uint32_t state, serial, part_count;
    const ObjectPart* parts;
    // A null object is accepted and stored as zeros; holds() is then true, so callers need no null
    // test of their own.
    explicit Kept(const SceneObject* o)
        : object(o), state(o ? o->state : 0), serial(o ? o->serial : 0), part_count(o ? o->part_count : 0),
          parts(o ? o->parts : nullptr) {}
    bool holds() const {
        return !object || (object->state == state && object->serial == serial && object->part_count == part_count &&
                           object->parts == parts);
    }
};

// What a row may use. Parts and objects are looked up again for every row: a row may remove the
// caller's object (slots 20 and 21 destroy the enemy shots).
struct World {
    // The function table is called without a null test on nearly every slot, so it must be filled
    // in before the first row runs.
    const HostFunctionTable* host;
    SceneObject* self;
    // The pointer is kept after the object's removal and rows still read its state through it,
    // which relies on the pool slot staying readable once it is free.
    SceneObject* removed;          // spawned and removed earlier in this frame; null when none
    SceneObject* ship_record;      // the main ship's template in the object registry
    BehaviourBinding still;        // the plug-in's object bound to Geral's "parado"
    BehaviourBinding own;          // the plug-in's object bound to its own behaviour
    SoundId live_sound;            // a play of "hostil_som" made for the rows, or 0

    // A free slot keeps its address, so a non-null self proves nothing by itself; the state and
    // the parts are tested as well before part() hands out a pointer.
    bool self_live() const { return self && self->state != OBJECT_FREE && self->parts; }
    // Part i of the caller's object while it lives, else null.
    ObjectPart* part(std::uint32_t i) const { return self_live() && i < self->part_count ? &self->parts[i] : nullptr; }
    // The address lies 8 bytes past the start of the caller's slot. Its fields do not line up with
    // a SceneObject, so it is good for passing to the host and must not be read through. self must
    // not be null here, or the result would be the non-null address 8.
    SceneObject* inside_a_slot() const { return reinterpret_cast<SceneObject*>(reinterpret_cast<char*>(self) + 8); }
    // Asked of the host at each use and not stored. It gives null when the table lacks the slot,
    // and both Kept and the foreign rows take null as an ordinary case.
    SceneObject* player_ship() const { return host->get_player_ship ? host->get_player_ship(0) : nullptr; }
};

// The plug-in's template has these parts (the test writes it).
inline constexpr std::uint32_t PART_SHOTS = 0;        // kind 1003
inline constexpr std::uint32_t PART_PUFFS = 1;        // kind 1004
inline constexpr std::uint32_t PART_PROJECTILES = 2;  // kind 1001
inline constexpr std::uint32_t PART_RIBBON = 3;       // kind 5
// Must stay the last part and the one without a system: the row that remakes the caller's buffers
// loops from 0 up to this index to visit the parts that have one.
inline constexpr std::uint32_t PART_PLAIN = 4;        // no particle system
inline constexpr std::uint32_t TEMPLATE_PARTS = 5;

// The kinds of object pointer that are not a live pool slot, as a row calls them one by one.
enum class Foreign { null, stack_record, ship_record, player_ship, inside_a_slot, removed };

// The stack record is lent by the caller, since the returned pointer may point into it and has to
// stay valid through the host call and the checks after it. The result may be null for the removed
// object and the player ship as well as for the null kind.
inline SceneObject* foreign_object(World& w, Foreign kind, StackRecord& stack) {
    switch (kind) {
    case Foreign::null: return nullptr;
    case Foreign::stack_record: return stack.object();
    case Foreign::ship_record: return w.ship_record;
    case Foreign::player_ship: return w.player_ship();
    case Foreign::inside_a_slot: return w.inside_a_slot();
    case Foreign::removed: return w.removed;
    }
    // Reached only by a value that is none of the enumerators; each named kind returns inside the
    // switch.
    return nullptr;
}

// Calls the slot with the foreign object, then checks that the object and the records outside
// the pools are as they were (a light may follow the player ship; nothing else changes it).
template <int Slot, Foreign Kind>
bool call_with_foreign(World& w) {
    // Built for every kind, though only one kind passes it on. For the others the unchanged() test
    // costs little and holds unless something writes over this stack frame.
    StackRecord stack;
    SceneObject* o = foreign_object(w, Kind, stack);
    // These snapshots have to be taken before the switch makes the call. The pointer inside a slot
    // is replaced by null, because reading it as an object would yield shifted fields; the same
    // object may be covered twice, as when the kind is the ship's record.
    const Kept ship(w.player_ship()), record(w.ship_record), object(o && Kind != Foreign::inside_a_slot ? o : nullptr);
    // Static storage keeps the keys readable after this function returns, which matters because
    // the light made for the player ship outlives the call.
    static const LightKey* const keys = reinterpret_cast<const LightKey*>("\x10\x10\x10\x10\x20\x20\x20\x20");
    const Vec3 offset = {kNaN, 1.0f, kInfinity};
    const HostFunctionTable& h = *w.host;
    // Slot is a template argument, so one case runs per instantiation. A slot without a case here
    // would call nothing and its rows would still pass, so a new use of the row macro needs its
    // case added as well.
    switch (Slot) {
    case 2: h.destroy_instance(o); break;
    case 3: h.add_dynamic_light(o, keys, &offset, 2, LIGHT_NO_FRAME, LIGHT_NO_FRAME, LIGHT_NO_FRAME, 0); break;
    case 13: h.track_boss(o); break;
    // Pool 6 is one that other rows create objects in, so a refusal here comes from the object and
    // not from the pool number.
    case 16: h.move_instance_to_pool(o, 6); break;
    case 18: h.detach_dynamic_lights(o); break;
    case 19: h.untrack_boss(o); break;
    case 37: h.set_dynamic_light_offset(o, &offset); break;
    }
    // object.holds() compares the state with what it was before the call; this asks for
    // OBJECT_FREE itself. A removed object that is in use again fails the row even if this call
    // did not touch it.
    const bool removed_stays_free = Kind != Foreign::removed || !o || o->state == OBJECT_FREE;
    return stack.unchanged() && ship.holds() && record.holds() && object.holds() && removed_stays_free;
}

// Each use adds six rows, one for every Foreign kind, all with the same effect text. The slot must
// be a constant, as it becomes a template argument, and the use supplies the comma after the last
// row.
#define HOSTILE_FOREIGN_ROWS(slot, effect)                                                               \
    {slot, "null object", effect, call_with_foreign<slot, Foreign::null>},                               \
    {slot, "a record on the caller's stack", effect, call_with_foreign<slot, Foreign::stack_record>},      \
    {slot, "the ship's registry record", effect, call_with_foreign<slot, Foreign::ship_record>},           \
    {slot, "the live player ship", effect, call_with_foreign<slot, Foreign::player_ship>},                 \
    {slot, "a pointer inside a pool slot", effect, call_with_foreign<slot, Foreign::inside_a_slot>},       \
    {slot, "an object removed earlier in the frame", effect, call_with_foreign<slot, Foreign::removed>}

// Used on bindings that start as garbage_binding(), where all three pointers are non-null. It can
// therefore be true only if the host wrote the result.
inline bool zeroed(const BehaviourBinding& b) { return !b.template_object && !b.evento && !b.execute; }

// A binding whose every field holds garbage, so that a result left unwritten shows.
inline BehaviourBinding garbage_binding() {
    BehaviourBinding b;
    std::memset(&b, 0xAB, sizeof b);
    return b;
}

// Removes an object that a row spawned; true when it was null or is gone now.
inline bool spawned_and_gone(World& w, SceneObject* o) {
    // Null passes, so a row that uses this accepts a host that gave no object. A row that must
    // have one has to test for it separately.
    if (!o) return true;
    // Read before the removal, since destroy_instance is expected to set the state to OBJECT_FREE
    // by the time it returns, and the last line checks exactly that.
    const bool live = o->state == OBJECT_ACTIVE;
    w.host->destroy_instance(o);
    return live && o->state == OBJECT_FREE;
}

// The verdict is what run returns; argument and effect are text. The lambdas capture nothing,
// which lets them convert to plain function pointers, so a row gets its data from World or from
// its own statics.
struct Row {
    int slot;
    const char* argument;
    const char* effect;
    bool (*run)(World& w);
};

// A row is known by its index here, so inserting one shifts the indices of all rows after it. Rows
// are grouped by slot, and some leave effects behind for later ones, such as removed objects or a
// changed particle count.
inline const Row kRows[] = {
    // 0: bind_behaviour
    {0, "null result", "returns null", [](World& w) {
        return w.host->bind_behaviour(nullptr, "hostil", "hostil") == nullptr;
    }},
    {0, "null object and behaviour names", "the result zeroed", [](World& w) {
        BehaviourBinding a = garbage_binding(), b = garbage_binding();
        // The host must return the very pointer it was given and clear the fields. The && stops at
        // the first failure, so the second call is made only if the first went well.
        return w.host->bind_behaviour(&a, nullptr, "hostil") == &a && zeroed(a) &&
               w.host->bind_behaviour(&b, "hostil", nullptr) == &b && zeroed(b);
    }},
    {0, "names of 300 characters, and names of nothing", "the result zeroed", [](World& w) {
        // 300 characters and the terminator, which makes 301 bytes. The long name is tried in each
        // position in turn, paired with a short one.
        char longer[301];
        std::memset(longer, 'x', 300);
        longer[300] = 0;
        BehaviourBinding a = garbage_binding(), b = garbage_binding(), c = garbage_binding();
        w.host->bind_behaviour(&a, "hostil", longer);
        w.host->bind_behaviour(&b, longer, "hostil");
        w.host->bind_behaviour(&c, "ninguem", "nada");
        return zeroed(a) && zeroed(b) && zeroed(c);
    }},
    // 1: create_instance
    {1, "null binding, a binding with a null field", "null", [](World& w) {
        // A copy, so that the shared binding stays whole for the rows that follow.
        BehaviourBinding half = w.still;
        half.execute = nullptr;
        return !w.host->create_instance(nullptr, 2, 0, 3.5f, 0, nullptr) &&
               !w.host->create_instance(&half, 2, 0, 3.5f, 0, nullptr);
    }},
    {1, "pools 7 and 0xFFFFFFFF", "null", [](World& w) {
        // 7 is the number just above pool 6, which the next rows use with success. 0xFFFFFFFF
        // catches a signed comparison, where it would count as -1 and so as less than 7.
        return !w.host->create_instance(&w.still, 7, 0, 3.5f, 0, nullptr) &&
               !w.host->create_instance(&w.still, kHuge, 0, 3.5f, 0, nullptr);
    }},
    {1, "NaN and infinite position and parameters", "a live object (its behaviour's affair)", [](World& w) {
        const float params[4] = {kNaN, kInfinity, -kInfinity, kNaN};
        return spawned_and_gone(w, w.host->create_instance(&w.still, 6, kNaN, kInfinity, -kInfinity, params));
    }},
    {1, "null parameters", "four zero words (\"parado\" then sets word 0, its scale)", [](World& w) {
        SceneObject* o = w.host->create_instance(&w.still, 6, 0, 3.5f, 0, nullptr);
        // Must be read before the object is removed in the next line. Word 0 is left out because
        // the behaviour has already written its scale there; the others are compared as bits, so
        // -0.0 would fail.
        const bool zero = !o || (o->params[1].u == 0 && o->params[2].u == 0 && o->params[3].u == 0);
        // The removal stands first in the && so that the object is destroyed even when the
        // parameter check has failed.
        return spawned_and_gone(w, o) && zero;
    }},
    {1, "a template that is no registry record: a stack record, a pool slot, a pointer inside one, a removed object",
     "null", [](World& w) {
        StackRecord stack;
        SceneObject* templates[] = {stack.object(), w.self, w.inside_a_slot(), w.removed};
        bool refused = true;
        for (SceneObject* t : templates) {
            // Starts from a good binding and replaces the template alone, so the template is the
            // one possible reason for a refusal. A null entry, as when nothing was removed this
            // frame, is skipped.
            BehaviourBinding b = w.still;
            b.template_object = t;
            SceneObject* o = t ? w.host->create_instance(&b, 6, 0, 3.5f, 0, nullptr) : nullptr;
            // An object created against expectation is removed at once, so it does not take up a
            // pool slot, and the loop goes on to try the remaining templates.
            if (o) {
                refused = false;
                w.host->destroy_instance(o);
            }
        }
        return refused && stack.unchanged();
    }},
    // 2: destroy_instance
    HOSTILE_FOREIGN_ROWS(2, "nothing"),
    // 3: add_dynamic_light
    HOSTILE_FOREIGN_ROWS(3, "no light, but for the player ship, which the light follows"),
    {3, "null keys", "no light", [](World& w) {
        w.host->add_dynamic_light(w.self, nullptr, nullptr, 5, 0, 0, 4, 0);
        return true;
    }},
    {3, "0 keys; jump and loop frames negative, huge and outside the keys; a NaN offset",
     "the light ends when it reaches a frame outside its keys", [](World& w) {
        // Static, because lights made here can run on after the row has returned. What becomes of
        // them shows in later frames, so the row itself returns true once the calls come back.
        static const std::uint8_t keys[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        const LightKey* k = reinterpret_cast<const LightKey*>(keys);
        const Vec3 nan_offset = {kNaN, kNaN, kNaN};
        w.host->add_dynamic_light(w.self, k, nullptr, 0, 0, 0, 1, 0);
        w.host->add_dynamic_light(w.self, k, &nan_offset, 2, -5, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max(), kHuge);
        w.host->add_dynamic_light(w.self, k, nullptr, 2, 1000, 7, 3, 0);
        return true;
    }},
    // 4: find_nearest_target
    {4, "NaN and infinite points", "null or a live target", [](World& w) {
        SceneObject* a = w.host->find_nearest_target(kNaN, kNaN, kNaN);
        SceneObject* b = w.host->find_nearest_target(kInfinity, 3.5f, -kInfinity);
        // A returned pointer is read here, so the host must give null or a readable slot. NaN
        // makes every distance comparison false, and a search that starts from an unset candidate
        // could otherwise return anything.
        return (!a || a->state != OBJECT_FREE) && (!b || b->state != OBJECT_FREE);
    }},
    // 5: play_sound_at
    {5, "null and unknown names", "0", [](World& w) {
        return w.host->play_sound_at(nullptr, 0, 0, 0, 1, 0, 1) == 0 &&
               w.host->play_sound_at("ninguem", 0, 0, 0, 1, 0, 1) == 0;
    }},
    {5, "NaN and infinite position, distance and priority", "0 or a play, which is stopped at once", [](World& w) {
        SoundId a = w.host->play_sound_at("hostil_som", kNaN, kInfinity, -kInfinity, kNaN, 1, kNaN);
        SoundId b = w.host->play_sound_at("hostil_som", 0, 0, 0, -kInfinity, 0, kInfinity);
        // Both ids go to stop_sound without a test: 0 is a permitted answer above, and the row for
        // slot 6 expects stopping id 0 to do nothing.
        w.host->stop_sound(a);
        w.host->stop_sound(b);
        return true;
    }},
    {5, "negative priority", "0", [](World& w) {
        return w.host->play_sound_at("hostil_som", 0, 0, 0, 1, 0, -1.0f) == 0;
    }},
    // 6: stop_sound
    {6, "ids 0, 0xFFFFFFFF and one stopped before", "nothing", [](World& w) {
        SoundId id = w.host->play_sound("hostil_som", 0);
        w.host->stop_sound(id);
        // The id is stale by now, which is the case of interest: the second stop must not reach
        // some other sound.
        w.host->stop_sound(id);
        w.host->stop_sound(0);
        w.host->stop_sound(kHuge);
        return true;
    }},
    // 7: move_sound
    {7, "NaN position and infinite velocity scale on a live play; ids 0 and 0xFFFFFFFF", "nothing that fails",
     [](World& w) {
        w.host->move_sound(w.live_sound, kNaN, kInfinity, -kInfinity, kInfinity);
        w.host->move_sound(0, 0, 0, 0, 1);
        w.host->move_sound(kHuge, kNaN, 0, 0, kNaN);
        return true;
    }},
    // 8: add_camera_shake
    {8, "NaN or infinite strength or duration", "-1, no shake", [](World& w) {
        // Each call has one bad value beside a finite one, so both arguments are covered
        // separately. The test for -1 matters because a real shake would return its slot.
        return w.host->add_camera_shake(kNaN, 1.0f) == -1 && w.host->add_camera_shake(1.0f, kNaN) == -1 &&
               w.host->add_camera_shake(kInfinity, 0.01f) == -1 && w.host->add_camera_shake(0.1f, kInfinity) == -1;
    }},
    {8, "0 and negative strength", "-1", [](World& w) {
        return w.host->add_camera_shake(0.0f, 1.0f) == -1 && w.host->add_camera_shake(-5.0f, 0.0f) == -1;
    }},
    // 9: set_camera_shake
    {9, "slots -1, 8, INT_MIN and INT_MAX", "nothing", [](World& w) {
        // -1 and 8 are the neighbours of the range 0 to 7; the two extremes catch an index
        // calculation that overflows before the range is tested.
        for (int slot : {-1, 8, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
            w.host->set_camera_shake(slot, 1.0f);
        return true;
    }},
    {9, "NaN and infinite strength", "nothing", [](World& w) {
        // Slots 0 and 1 are inside the range, so here the refusal has to come from the strength.
        w.host->set_camera_shake(0, kNaN);
        w.host->set_camera_shake(1, kInfinity);
        return true;
    }},
    // 10: recreate_particle_buffers
    {10, "null; a registry template's system", "nothing; remade, its kind kept", [](World& w) {
        w.host->recreate_particle_buffers(nullptr);
        SceneObject* t = w.own.template_object;
        // Every link is tested because the registry record may have fewer parts, or a first part
        // without a system; the row then passes after the null call alone.
        if (t && t->parts && t->part_count > PART_SHOTS && t->parts[PART_SHOTS].particle_system) {
            ParticleSystem* system = t->parts[PART_SHOTS].particle_system;
            const std::uint32_t kind = system->kind;
            w.host->recreate_particle_buffers(system);
            // The system is read through the pointer taken before the call, so the buffers must be
            // remade within the same ParticleSystem and not by replacing it.
            return system->kind == kind;
        }
        return true;
    }},
    {10, "the caller's systems of every kind", "remade at their capacity", [](World& w) {
        for (std::uint32_t i = 0; i < PART_PLAIN; ++i) {
            ObjectPart* p = w.part(i);
            // part() gives null when the caller's object is gone or has fewer parts, so the row
            // does nothing then and passes.
            if (!p || !p->particle_system) continue;
            const std::uint32_t capacity = p->particle_system->capacity;
            w.host->recreate_particle_buffers(p->particle_system);
            // Reads the system through the part again, so the check holds for whatever system the
            // part has after the call.
            if (p->particle_system->capacity != capacity) return false;
        }
        return true;
    }},
    // 11, 12: allocate_memory, free_memory
    {11, "0 and 0xFFFFFFFF bytes", "a block (or null for the huge one), freed by slot 12", [](World& w) {
        void* a = w.host->allocate_memory(0);
        // The huge one once a run: the sanitizer's allocator takes a good part of a second for it.
        static bool huge_asked = false;
        // Later runs put null here and hand it to slot 12, which must take it without effect.
        void* b = huge_asked ? nullptr : w.host->allocate_memory(kHuge);
        huge_asked = true;
        w.host->free_memory(a);
        w.host->free_memory(b);
        return a != nullptr;
    }},
    {12, "null; a pointer that is no block of slot 11 (a stack record, a block's middle)", "nothing", [](World& w) {
        StackRecord stack;
        w.host->free_memory(nullptr);
        w.host->free_memory(stack.object());
        char* block = static_cast<char*>(w.host->allocate_memory(64));
        // The middle pointer goes first, while the block is still allocated. The host must refuse
        // it and still recognise the true start in the next line.
        if (block) w.host->free_memory(block + 16);
        w.host->free_memory(block);
        return stack.unchanged();
    }},
    {12, "a block freed twice", "the second time nothing", [](World& w) {
        void* block = w.host->allocate_memory(32);
        w.host->free_memory(block);
        // The row allocates nothing between the two calls. If it did, the address could belong to
        // a new block and the second call would rightly free that one.
        w.host->free_memory(block);
        return true;
    }},
    // 13: track_boss
    HOSTILE_FOREIGN_ROWS(13, "not tracked"),
    // 14: project_to_view
    {14, "null position, null outputs", "nothing written", [](World& w) {
        // 7 is a marker: a null position must leave both outputs at it. The second call passes no
        // outputs and tests only that the host does not write through null.
        float x = 7.0f, y = 7.0f;
        const Vec3 p = {0, 3.5f, 0};
        w.host->project_to_view(nullptr, &x, &y);
        w.host->project_to_view(&p, nullptr, nullptr);
        return x == 7.0f && y == 7.0f;
    }},
    {14, "NaN and infinite positions", "the outputs written", [](World& w) {
        const Vec3 p = {kNaN, kInfinity, -kInfinity};
        float x = 7.0f, y = 7.0f;
        w.host->project_to_view(&p, &x, &y);
        // True as soon as one output differs from 7. A NaN counts as written too: with x = NaN, x
        // == 7 is false, so the whole bracket is false and the row passes.
        return !(x == 7.0f && y == 7.0f);
    }},
    // 15: set_part_particle_count
    {15, "null part; parts without a system (the caller's, a stack record's, the ship record's)", "nothing",
     [](World& w) {
        StackRecord stack;
        w.host->set_part_particle_count(nullptr, 5);
        w.host->set_part_particle_count(w.part(PART_PLAIN), kHuge);
        // This part's system pointer is null from the constructor's memset, and the record lies
        // outside the host's pools, so unchanged() shows any write to it.
        w.host->set_part_particle_count(stack.part(), kHuge);
        if (w.ship_record && w.ship_record->parts) w.host->set_part_particle_count(&w.ship_record->parts[0], kHuge);
        return stack.unchanged();
    }},
    {15, "count 0xFFFFFFFF", "the system's capacity", [](World& w) {
        ObjectPart* p = w.part(PART_PUFFS);
        if (!p || !p->particle_system) return true;
        w.host->set_part_particle_count(p, kHuge);
        // Compared straight after the call, before an update can lower the count. With a capacity
        // of 50, a request for 0xFFFFFFFF must leave 50 active.
        return p->particle_system->active_count == p->particle_system->capacity;
    }},
    // 16: move_instance_to_pool
    HOSTILE_FOREIGN_ROWS(16, "nothing"),
    {16, "the caller to pools 7 and 0xFFFFFFFF", "the caller stays", [](World& w) {
        // With the caller gone there is nothing to move, and the row counts as passed.
        if (!w.self_live()) return true;
        const Kept self(w.self);
        w.host->move_instance_to_pool(w.self, 7);
        w.host->move_instance_to_pool(w.self, kHuge);
        return self.holds();
    }},
    // 17: is_on_screen
    {17, "NaN and infinite point and margins", "false for a NaN point", [](World& w) {
        w.host->is_on_screen(0, 3.5f, 0, -kInfinity, kInfinity);
        // The answer for the infinite margins is left open, so the call above is not checked. For
        // NaN it must be false: a test written as "not outside" would come out true, since every
        // comparison with NaN is false.
        return !w.host->is_on_screen(kNaN, kNaN, kNaN, kNaN, kNaN);
    }},
    // 18, 19: detach_dynamic_lights, untrack_boss
    HOSTILE_FOREIGN_ROWS(18, "nothing to any other light"),
    HOSTILE_FOREIGN_ROWS(19, "nothing to any other entry"),
    // 20, 21: start_death_sequence, make_ships_untouchable (no arguments: hostile by their times,
    // EVENT_REMOVED and the enemy shots' own events included)
    {20, "from every event and step", "the death sequence starts over", [](World& w) {
        w.host->start_death_sequence();
        return true;
    }},
    {21, "from every event and step", "the ships lose collidable, the enemy shots are destroyed", [](World& w) {
        // This may destroy the caller's own object. For the rows after it part() then returns
        // null, so their part calls turn into calls with a null part.
        w.host->make_ships_untouchable();
        return true;
    }},
    // 22: get_player_ship
    {22, "which -1, 2, INT_MIN and INT_MAX", "the co-pilot's ship, null in single play", [](World& w) {
        SceneObject* copilot = w.host->get_player_ship(1);
        // Every number other than 0 must give the same answer as 1. In single play that answer is
        // null, and the comparison holds just the same.
        for (int which : {-1, 2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
            if (w.host->get_player_ship(which) != copilot) return false;
        return true;
    }},
    // 23: add_water_drop_at
    {23, "NaN and infinite point, radius and strength", "a drop of those values", [](World& w) {
        w.host->add_water_drop_at(kNaN, kInfinity, kNaN, kNaN);
        w.host->add_water_drop_at(0, 0, -kInfinity, kInfinity);
        return true;
    }},
    // 24: set_flat_shadows
    {24, "255", "flat shadows on", [](World& w) {
        w.host->set_flat_shadows(255);
        return true;
    }},
    // 25: add_water_drop_quad_at
    {25, "null corners; NaN and infinite corners", "nothing; the corners converted in place", [](World& w) {
        // The array is writable because the host converts the corners in place; a constant array
        // would not do here.
        float corners[8] = {kNaN, kInfinity, -kInfinity, 0, 1, kNaN, 2, 3};
        w.host->add_water_drop_quad_at(nullptr, 1.0f);
        w.host->add_water_drop_quad_at(corners, kNaN);
        // The last pair is finite and so can be compared: 2 and 3 must come back as 1 and -1.5.
        // That shows the conversion reached the end of the array in spite of the NaN corners and
        // the NaN strength.
        return corners[6] == 1.0f && corners[7] == -1.5f;
    }},
    // 26: start_slow_motion
    {26, "NaN or infinite strength or duration", "nothing", [](World& w) {
        // The calls pair one bad value with one usable value, in both positions, so that a test of
        // just one argument would not pass unnoticed in the host's state.
        w.host->start_slow_motion(kNaN, 1.0f);
        w.host->start_slow_motion(0.5f, kNaN);
        w.host->start_slow_motion(kInfinity, 1.0f);
        w.host->start_slow_motion(0.5f, kInfinity);
        return true;
    }},
    // 27: set_part_emitter_vector
    {27, "null part; a part without a system; a NaN vector", "nothing; nothing; the vector set", [](World& w) {
        w.host->set_part_emitter_vector(nullptr, 1, 2, 3);
        w.host->set_part_emitter_vector(w.part(PART_PLAIN), 1, 2, 3);
        // Here the part has a system, so the values are stored and stay in the ribbon's emitter
        // for later updates to work with.
        w.host->set_part_emitter_vector(w.part(PART_RIBBON), kNaN, kInfinity, -kInfinity);
        return true;
    }},
    // 28: move_part_emitter
    {28, "null points; null part", "nothing", [](World& w) {
        const Vec3 p = {0, 3.5f, 0};
        w.host->move_part_emitter(w.part(PART_RIBBON), nullptr, &p);
        w.host->move_part_emitter(w.part(PART_RIBBON), &p, nullptr);
        w.host->move_part_emitter(nullptr, &p, &p);
        return true;
    }},
    {28, "NaN and infinite points, for every kind", "the path moves there", [](World& w) {
        const Vec3 a = {kNaN, kNaN, kNaN}, b = {kInfinity, -kInfinity, 0};
        // Runs through all five parts, so it includes the one without a system, which the host has
        // to skip.
        for (std::uint32_t i = 0; i < TEMPLATE_PARTS; ++i) w.host->move_part_emitter(w.part(i), &a, &b);
        return true;
    }},
    // 29, 30: emit_kind1003_element, emit_kind1001_element
    {29, "a system of another kind; a part without a system; null part and position", "nothing", [](World& w) {
        const Vec3 p = {0, 3.5f, 0};
        // All parts except the one of kind 1003. The host must compare the system's kind before it
        // writes, since an element of one kind does not belong in another kind's buffer.
        for (std::uint32_t i : {PART_PUFFS, PART_PROJECTILES, PART_RIBBON, PART_PLAIN})
            w.host->emit_kind1003_element(w.part(i), &p, 0);
        w.host->emit_kind1003_element(nullptr, &p, 0);
        w.host->emit_kind1003_element(w.part(PART_SHOTS), nullptr, 0);
        return true;
    }},
    {29, "NaN and infinite position and angle", "an element there", [](World& w) {
        const Vec3 p = {kNaN, kInfinity, -kInfinity};
        w.host->emit_kind1003_element(w.part(PART_SHOTS), &p, kNaN);
        return true;
    }},
    {30, "a system of another kind; a part without a system; null part and position", "nothing", [](World& w) {
        const Vec3 p = {0, 3.5f, 0};
        // The mirror of the slot 29 row: here kind 1003 is among the wrong ones and
        // PART_PROJECTILES is left out.
        for (std::uint32_t i : {PART_SHOTS, PART_PUFFS, PART_RIBBON, PART_PLAIN})
            w.host->emit_kind1001_element(w.part(i), &p, 0);
        w.host->emit_kind1001_element(nullptr, &p, 0);
        w.host->emit_kind1001_element(w.part(PART_PROJECTILES), nullptr, 0);
        return true;
    }},
    {30, "NaN and infinite position and angle", "an element there", [](World& w) {
        const Vec3 p = {kInfinity, kNaN, kNaN};
        w.host->emit_kind1001_element(w.part(PART_PROJECTILES), &p, kInfinity);
        return true;
    }},
    // 31: get_part_particle_capacity
    {31, "null part; parts without a system (the caller's, a stack record's)", "0", [](World& w) {
        StackRecord stack;
        return w.host->get_part_particle_capacity(nullptr) == 0 &&
               w.host->get_part_particle_capacity(stack.part()) == 0 &&
               (!w.part(PART_PLAIN) || w.host->get_part_particle_capacity(w.part(PART_PLAIN)) == 0);
    }},
    {31, "a system of any kind", "its capacity", [](World& w) {
        ObjectPart* p = w.part(PART_RIBBON);
        // Passes without a call when the caller or its system is gone; otherwise the host's answer
        // must equal the field in the system itself.
        return !p || !p->particle_system || w.host->get_part_particle_capacity(p) == p->particle_system->capacity;
    }},
    // 32: start_flash
    {32, "NaN and infinite intensity, NaN duration", "no flash, or one that ends at once", [](World& w) {
        w.host->start_flash(kNaN, 1.0f, 0xFFFFFFFF);
        w.host->start_flash(kInfinity, kNaN, 0);
        return true;
    }},
    {32, "infinite duration", "nothing", [](World& w) {
        w.host->start_flash(1.0f, kInfinity, 0x123456);
        return true;
    }},
    // 33: emit_kind1004_particle
    {33, "null position, direction or size; a system of another kind", "nothing", [](World& w) {
        const Vec3 p = {0, 3.5f, 0};
        const float size[2] = {0.1f, 0.2f};
        // Looked up once for the three calls. If the caller's object is gone this is null, and
        // they become calls with a null part.
        ObjectPart* puffs = w.part(PART_PUFFS);
        w.host->emit_kind1004_particle(puffs, nullptr, &p, size, 0, 1, nullptr, 0);
        w.host->emit_kind1004_particle(puffs, &p, nullptr, size, 0, 1, nullptr, 0);
        w.host->emit_kind1004_particle(puffs, &p, &p, nullptr, 0, 1, nullptr, 0);
        // The other arguments are all valid here, so the system's kind, or its absence, is the
        // sole reason to refuse.
        for (std::uint32_t i : {PART_SHOTS, PART_PROJECTILES, PART_RIBBON, PART_PLAIN})
            w.host->emit_kind1004_particle(w.part(i), &p, &p, size, 0, 1, nullptr, 0);
        return true;
    }},
    {33, "NaN, infinite and negative size, lifetime and angle", "a particle of those values", [](World& w) {
        const Vec3 p = {kNaN, 0, kInfinity}, d = {kInfinity, kNaN, 0};
        const float size[2] = {kNaN, -kInfinity};
        // Two colours are given to the first call and null to the other two, so both forms of the
        // argument meet the bad numbers.
        const std::uint32_t colours[2] = {0xFFFFFFFF, 0};
        ObjectPart* puffs = w.part(PART_PUFFS);
        w.host->emit_kind1004_particle(puffs, &p, &d, size, kNaN, kNaN, colours, kHuge);
        w.host->emit_kind1004_particle(puffs, &p, &d, size, kInfinity, -1.0f, nullptr, 0);
        w.host->emit_kind1004_particle(puffs, &p, &d, size, 0, kInfinity, nullptr, 0);
        return true;
    }},
    // 34: add_control_damping
    {34, "NaN or infinite duration or strength", "nothing", [](World& w) {
        w.host->add_control_damping(kNaN, 0.5f);
        w.host->add_control_damping(1.0f, kNaN);
        w.host->add_control_damping(kInfinity, 0.5f);
        w.host->add_control_damping(1.0f, -kInfinity);
        return true;
    }},
    // 35: add_water_drop_rect
    {35, "NaN and infinite centre, sizes, angle and strength", "a drop of those values", [](World& w) {
        w.host->add_water_drop_rect(kNaN, kInfinity, kNaN, -kInfinity, kInfinity, kNaN);
        return true;
    }},
    // 36: play_sound
    {36, "null and unknown names, looping", "0", [](World& w) {
        // Looping is asked for because a sound started by mistake would then go on playing, with
        // no id kept by the row to stop it.
        return w.host->play_sound(nullptr, 1) == 0 && w.host->play_sound("ninguem", 1) == 0;
    }},
    // 37: set_dynamic_light_offset
    HOSTILE_FOREIGN_ROWS(37, "nothing to any other light"),
    {37, "null offset", "nothing", [](World& w) {
        w.host->set_dynamic_light_offset(w.self, nullptr);
        return true;
    }},
    // 38: set_sound_volume
    {38, "NaN, infinite and negative volumes on a live play; ids 0 and 0xFFFFFFFF", "clamped to 0..1; nothing",
     [](World& w) {
        // live_sound may be 0 when no play could be made, and the loop then repeats the case of id
        // 0 below.
        for (float v : {kNaN, kInfinity, -kInfinity, -1.0f}) w.host->set_sound_volume(w.live_sound, v);
        w.host->set_sound_volume(0, kNaN);
        w.host->set_sound_volume(kHuge, 1.0f);
        return true;
    }},
};
// Counted from the table, so the rows that the macro adds are included.
inline constexpr int kRowCount = sizeof(kRows) / sizeof(kRows[0]);
// Stops the build when the table outgrows the arrays in Report, whose entries are counted per row.
// Raise kRowLimit then, and rebuild both the plug-in and the test, as the layout changes with it.
static_assert(kRowCount <= kRowLimit);

#undef HOSTILE_FOREIGN_ROWS

}  // namespace hostile
