// The renderer's device entry points that the window and the screen loop call.
#pragma once

#include "platform/types.h"

struct WindowInfo;

bool create_device(WindowInfo* window, u32 width, u32 height, bool flag);
bool shutdown_device();
void reset_device();
void set_quality_level(u32 level);
