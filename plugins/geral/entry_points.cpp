// Geral's entry points and the state that its behaviours share. All of it is plain data with
// constant initialisers, so that every load of the library (one per game) starts afresh.
#include <cstring>

#include "plugins/geral/geral.h"

namespace geral {

HostFunctionTable host_functions = {};
InfoBlock info_block = {};
std::int32_t behaviour_list_cursor = -1;
BehaviourBinding tiro1_explosion_binding = {};
ObjectHandle drones[DRONE_LIMIT] = {};
ObjectHandle drone_light = {};
SoundId drone_light_sound = 0;
std::uint32_t random_seed = 1;

const MissileSteering missile_steering = {2.6f, 0.25f, 0.02f, 1.9f, 0.9f};

namespace {

// In the order that lista_comportamentos hands them out.
constexpr const char* behaviour_names[] = {
    "parado",
    "ande",
    "explosao_fogo01",
    "geral_tiro1",
    "geral_tiro1_explod",
    "geral_tiro2",
    "geral_tiro3",
    "geral_tiro11_luz",
    "geral_tiro11",
    "geral_tiro11_explod",
    "geral_navep_blur",
    "explosao_geral",
    "geral_area_impacto",
    "geral_tiro4",
    "nave_principal_explod",
};
constexpr std::int32_t behaviour_count = sizeof(behaviour_names) / sizeof(behaviour_names[0]);
static_assert(behaviour_count == 15);

}  // namespace
}  // namespace geral

using namespace geral;

// The table is the game's and lives on its stack during this call only: keep a copy of the
// filled slots. Null forgets the copy, so that every later host call is skipped.
PLUGIN_EXPORT void defina_link_funcoes(void* const* table) {
    host_functions = {};
    if (table) std::memcpy(&host_functions, table, HOST_FUNCTION_COUNT * sizeof(void*));
}

PLUGIN_EXPORT void atualiza_informacoes(const InfoBlock* info) {
    if (info) std::memcpy(&info_block, info, sizeof(InfoBlock));
}

PLUGIN_EXPORT const char* lista_comportamentos() {
    behaviour_list_cursor += 1;
    if (behaviour_list_cursor >= 0 && behaviour_list_cursor < behaviour_count)
        return behaviour_names[behaviour_list_cursor];
    behaviour_list_cursor = -1;
    return nullptr;
}
