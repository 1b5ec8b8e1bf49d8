// A level plug-in that attacks its host: on every event and every step of its one behaviour,
// "hostil", it runs every row of hostile_cases.h, which calls each slot of the host table with
// hostile arguments. Built like the demo's fc.dll, and put in its place by the test.
#include <cstring>

#include "tests/demo/hostile_cases.h"

using namespace hostile;

namespace {

HostFunctionTable host = {};
Report report = {};
int depth = 0;                       // behaviour calls on the stack
SceneObject* frame_victim = nullptr;  // this frame's removed object
std::uint32_t victim_frame = ~0u;

// An object spawned and removed at once, in a pool that the rows never spawn into, so that its
// slot stays free for the rest of the frame.
SceneObject* remove_a_victim(const BehaviourBinding& own) {
    if (!host.create_instance || !host.destroy_instance) return nullptr;
    SceneObject* victim = host.create_instance(&own, 3, 0.0f, 3.5f, 0.5f, nullptr);
    if (!victim) return nullptr;
    frame_victim = victim;  // its EVENT_REMOVED rows already see it as the removed object
    host.destroy_instance(victim);
    return victim;
}

void run_rows(SceneObject* self) {
    // The rows spawn objects whose events run the rows again: one level of that, no more.
    if (depth > 2 || !host.bind_behaviour || !host.get_player_ship) return;
    World w{};
    w.host = &host;
    w.self = self;
    BehaviourBinding ship;
    host.bind_behaviour(&ship, "nave_principal", "hostil");
    w.ship_record = ship.template_object;
    host.bind_behaviour(&w.still, "hostil", "parado");
    host.bind_behaviour(&w.own, "hostil", "hostil");
    if (depth == 1 && victim_frame != report.frames) {
        victim_frame = report.frames;
        frame_victim = nullptr;
        remove_a_victim(w.own);
    }
    w.removed = frame_victim;
    w.live_sound = host.play_sound ? host.play_sound("hostil_som", 1) : 0;
    for (int i = 0; i < kRowCount; ++i) {
        const Row& row = kRows[i];
        if ((row.slot == 20 || row.slot == 21) && !report.allow_ending) continue;
        ++report.calls[i];
        if (!row.run(w)) ++report.failures[i];
    }
    if (host.stop_sound) host.stop_sound(w.live_sound);
}

struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
};

}  // namespace

PLUGIN_EXPORT void defina_link_funcoes(void* const* table) {
    host = {};
    if (table) std::memcpy(&host, table, HOST_FUNCTION_COUNT * sizeof(void*));
}

PLUGIN_EXPORT void atualiza_informacoes(const InfoBlock*) { ++report.frames; }

PLUGIN_EXPORT const char* lista_comportamentos() {
    static int next = 0;
    return next++ % 2 == 0 ? "hostil" : nullptr;
}

PLUGIN_EXPORT void hostil_execute(SceneObject* self, float) {
    Depth d;
    run_rows(self);
}

PLUGIN_EXPORT void hostil_evento(SceneObject* self, int) {
    Depth d;
    run_rows(self);
}

PLUGIN_EXPORT Report* hostil_relatorio() { return &report; }
