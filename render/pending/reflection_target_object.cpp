// The reflection's target for programs that do not build the program's objects themselves; see
// water_surface_object.cpp beside this file.
#include "render/render_target.h"

RenderTarget reflection_target;
