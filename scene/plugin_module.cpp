/*
 * Holds at most one loaded library per object and looks its exports up again at each request,
 * caching none. A function pointer obtained here is good only until the next unload, which load
 * and the destructor also run.
 */
#include "scene/plugin_module.h"

#include <cstdio>
#include <cstring>

bool PluginModule::load(const char* path) {
    // The old library goes first, so a failed load leaves the module empty rather than on the
    // previous library.
    unload();
    if (!path) return false;
    module = LoadLibraryA(path);
    return module != nullptr;
}

void PluginModule::unload() {
    if (module) FreeLibrary(module);
    module = nullptr;
}

FARPROC PluginModule::find_export(const char* behaviour, const char* suffix) {
    if (!module || !behaviour) return nullptr;
    char name[256];
    // With "_execute", a name of 247 characters just fits (255 plus the terminator); 248 gives n =
    // 256 and null.
    const int n = std::snprintf(name, sizeof name, "%s%s", behaviour, suffix);
    if (n < 0 || n >= static_cast<int>(sizeof name)) return nullptr;  // never a cut name
    return GetProcAddress(module, name);
}

BehaviourExecuteFn PluginModule::find_execute(const char* behaviour) {
    return reinterpret_cast<BehaviourExecuteFn>(find_export(behaviour, EXPORT_EXECUTE_SUFFIX));
}

BehaviourEventFn PluginModule::find_event(const char* behaviour) {
    return reinterpret_cast<BehaviourEventFn>(find_export(behaviour, EXPORT_EVENT_SUFFIX));
}

void PluginModule::call_link_functions(void** table) {
    if (!module) return;
    auto fn = reinterpret_cast<LinkFunctionsFn>(GetProcAddress(module, EXPORT_LINK_FUNCTIONS));
    if (fn) fn(table);
}

void PluginModule::call_update_info(const void* info) {
    if (!module) return;
    auto fn = reinterpret_cast<UpdateInfoFn>(GetProcAddress(module, EXPORT_UPDATE_INFO));
    if (fn) fn(static_cast<const InfoBlock*>(info));
}
