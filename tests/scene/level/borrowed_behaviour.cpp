// A library that the test "fc.dll" depends on: its exports must not be taken for the plug-in's.
#include "plugin_api/host_interface.h"

extern "C" __attribute__((visibility("default"))) void emprestado_execute(SceneObject*, float) {}
extern "C" __attribute__((visibility("default"))) void emprestado_evento(SceneObject*, int) {}
extern "C" __attribute__((visibility("default"))) int borrowed_marker() { return 7; }
