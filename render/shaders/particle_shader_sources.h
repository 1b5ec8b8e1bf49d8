// The GLSL texts of the particle kinds' vertex shaders, as the device layer takes them in place
// of compiled code. One source serves every kind, selected by #defines.
#pragma once

#include <string>

#include "platform/types.h"

// Whether the kind (1..6, 1000..1005) has a shader for the features (0..127; kinds 1-3 only).
bool particle_vertex_shader_has_code(u32 kind, u32 features);
// The GLSL text of that shader; empty for keys without code.
std::string particle_vertex_shader_text(u32 kind, u32 features);
