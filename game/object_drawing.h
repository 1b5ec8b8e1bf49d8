// The object draw pass that the menu screens use, from the renderer once it has it.
#pragma once

#include "platform/types.h"

struct SceneObject;

#if __has_include("render/object_passes.h")
#include "render/object_passes.h"
#else
void draw_object(SceneObject* object, f32 dt);
#endif
