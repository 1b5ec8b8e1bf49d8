// The test level plug-in: "inimigo" in full, only the step of "alvo" (Geral has both),
// "renasce", which spawns again from its removal, and a dependency that exports "emprestado" in
// full.
#include <cstdint>
#include <cstring>

#include "plugin_api/host_interface.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

extern "C" int borrowed_marker();

namespace {
HostFunctionTable table;
bool have_table = false;
int removals = 0;
}  // namespace

EXPORT void defina_link_funcoes(void* const* t) {
    have_table = t != nullptr;
    if (t) std::memcpy(&table, t, sizeof table);
    else std::memset(&table, 0, sizeof table);
}

EXPORT const char* lista_comportamentos() { return "inimigo alvo"; }

EXPORT void inimigo_execute(SceneObject* self, float) { self->behaviour_state[0].u += 1; }
EXPORT void inimigo_evento(SceneObject* self, int code) { self->behaviour_state[1].i = code; }
EXPORT void alvo_execute(SceneObject* self, float) { self->behaviour_state[0].u += 100; }

// On EVENT_REMOVED a copy of the same template is spawned into pool params[0] while params[1],
// the generations left, is not 0 (a negative count never runs out). The copy carries one
// generation less.
EXPORT void renasce_execute(SceneObject*, float) {}
EXPORT void renasce_evento(SceneObject* self, int code) {
    if (code != EVENT_REMOVED) return;
    ++removals;
    const float left = self->params[1].f;
    if (left == 0.0f || !table.bind_behaviour || !table.create_instance) return;
    BehaviourBinding binding;
    table.bind_behaviour(&binding, self->name.text, "renasce");
    const float params[4] = {self->params[0].f, left > 0.0f ? left - 1.0f : left, 0.0f, 0.0f};
    const float* p = self->transform.position;
    table.create_instance(&binding, static_cast<std::uint32_t>(self->params[0].f), p[0], p[1], p[2], params);
}
EXPORT int remocoes() { return removals; }

// Binds through slot 0 from inside the plug-in: 1 when the call returned with a zeroed
// binding, 0 when it returned with one, -1 without the slot.
EXPORT int teste_vincula(const char* object, const char* behaviour) {
    if (!table.bind_behaviour) return -1;
    BehaviourBinding binding;
    std::memset(&binding, 0xAB, sizeof binding);
    table.bind_behaviour(&binding, object, behaviour);
    return binding.template_object == nullptr && binding.evento == nullptr && binding.execute == nullptr ? 1 : 0;
}

EXPORT int tem_tabela() { return have_table ? 1 : 0; }
EXPORT int usa_dependencia() { return borrowed_marker(); }
