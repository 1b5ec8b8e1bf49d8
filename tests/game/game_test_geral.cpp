// The test stand-in for Geral that the game screen's load binds the guns from: the four gun
// behaviours, and a count of the host tables it was handed.
#include "plugin_api/host_interface.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

#include <string>

namespace {
int links = 0;
std::string order;  // 'i' for each information block, 'e' for each step of "geral_tiro1"
float reported_z = 0.0f;
}  // namespace

EXPORT void defina_link_funcoes(void* const* table) { links += table != nullptr; }
EXPORT int contagem_links() { return links; }
EXPORT void atualiza_informacoes(const InfoBlock* info) {
    order += 'i';
    reported_z = info->player1_position[2];
}
EXPORT const char* ordem() { return order.c_str(); }
EXPORT float z_informado() { return reported_z; }

#define GUN(name)                                              \
    EXPORT void name##_execute(SceneObject*, float) {}         \
    EXPORT void name##_evento(SceneObject*, int) {}
EXPORT void geral_tiro1_execute(SceneObject*, float) { order += 'e'; }
EXPORT void geral_tiro1_evento(SceneObject*, int) {}
GUN(geral_tiro2)
GUN(geral_tiro3)
GUN(geral_tiro4)
