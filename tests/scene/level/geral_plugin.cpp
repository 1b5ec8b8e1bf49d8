// The test shared plug-in: "alvo" and "so_geral" in full.
#include "plugin_api/host_interface.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Counts calls of defina_link_funcoes, whatever pointer they pass, since the table is ignored
// here.
int links = 0;
}

EXPORT void defina_link_funcoes(void* const*) { ++links; }
EXPORT int quantas_ligacoes() { return links; }
// Adds 1 where the level plug-in's alvo_execute adds 100, so behaviour_state[0] shows whose step
// ran.
EXPORT void alvo_execute(SceneObject* self, float) { self->behaviour_state[0].u += 1; }
EXPORT void alvo_evento(SceneObject* self, int code) { self->behaviour_state[1].i = code; }
EXPORT void so_geral_execute(SceneObject*, float) {}
EXPORT void so_geral_evento(SceneObject*, int) {}
