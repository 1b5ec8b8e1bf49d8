// The test stand-in for Geral that the game screen's load binds the guns from: the four gun
// behaviours, and a count of the host tables it was handed.
#include "plugin_api/host_interface.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int links = 0;
}  // namespace

EXPORT void defina_link_funcoes(void* const* table) { links += table != nullptr; }
EXPORT int contagem_links() { return links; }

#define GUN(name)                                              \
    EXPORT void name##_execute(SceneObject*, float) {}         \
    EXPORT void name##_evento(SceneObject*, int) {}
GUN(geral_tiro1)
GUN(geral_tiro2)
GUN(geral_tiro3)
GUN(geral_tiro4)
