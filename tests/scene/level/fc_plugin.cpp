// The test level plug-in: "inimigo" in full, only the step of "alvo" (Geral has both), and a
// dependency that exports "emprestado" in full.
#include <cstring>

#include "plugin_api/host_interface.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

extern "C" int borrowed_marker();

namespace {
HostFunctionTable table;
bool have_table = false;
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
