// Stand-ins for the renderer's device entry points while the program is built without a renderer.
#include "platform/renderer_link.h"

bool create_device(WindowInfo*, u32, u32, bool) { return true; }
bool shutdown_device() { return true; }
void reset_device() {}
void set_quality_level(u32) {}
