// Behaviour plug-in libraries ("fc.dll" of the level, the shared Geral), the binding of a
// behaviour by names, and the instance services that the host hands to the plug-ins.
#pragma once

#include "compat/win32/windows.h"
#include "platform/id_object.h"
#include "platform/types.h"
#include "plugin_api/host_interface.h"
#include "plugin_api/scene_records.h"

class PluginModule : public IdObject {
public:
    PluginModule() = default;
    ~PluginModule() { unload(); }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Unloads, then loads the library at path; true when loaded.
    bool load(const char* path);
    void unload();
    bool is_loaded() const { return module != nullptr; }
    // behaviour + "_execute" / "_evento" among the library's own exports; null when missing.
    BehaviourExecuteFn find_execute(const char* behaviour);
    BehaviourEventFn find_event(const char* behaviour);
    // "defina_link_funcoes" with the table, when the library exports it (looked up each call).
    void call_link_functions(void** table);
    // "atualiza_informacoes" with the block, when the library exports it.
    void call_update_info(const void* info);

    HMODULE module = nullptr;

private:
    FARPROC find_export(const char* behaviour, const char* suffix);
};

extern PluginModule fc_module;
extern PluginModule geral_module;

// The thrown value of a binding that cannot be made.
inline constexpr int BINDING_FAILED = 1;

// Template by name (the object registry), functions by name, "fc.dll" first and then Geral,
// both functions from one library. Throws the integer 1 when no binding can be made; the host
// table's slot and every host caller catch it (host_services.h).
BehaviourBinding bind_behaviour(const char* object_name, const char* behaviour_name);
// Spawns a bound behaviour into a pool; params null gives zeros. Null when refused or full.
SceneObject* create_instance(const BehaviourBinding* binding, u32 pool, f32 x, f32 y, f32 z, const f32 params[4]);
// Removes the object at once (EVENT_REMOVED); null, free objects and anything that is not a
// pool slot are ignored.
void destroy_instance(SceneObject* object);
// The nearest on-screen enemy, else ground target, by screen distance; null when none is on screen.
SceneObject* find_nearest_target(f32 x, f32 y, f32 z);
// Squared distance of the two points seen at the height 3.5; 9999999 when either is off screen.
f32 screen_distance_squared(f32 x1, f32 y1, f32 z1, f32 x2, f32 y2, f32 z2);
// Moves the record to a free slot of another pool; nothing when that pool is full, or when the
// object is null, free or not a pool slot.
void move_instance_to_pool(SceneObject* object, u32 pool);
