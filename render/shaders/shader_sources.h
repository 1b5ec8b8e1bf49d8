// The GLSL texts of the part shaders, as the device layer takes them in place of compiled code.
// Each vertex shader of a family is one shared source under a few #defines (family, method,
// number of lights, keys and tangents); each pixel-shader slot is a source of its own.
#pragma once

#include <string>

#include "platform/types.h"

enum PartShaderFamily : u32 {
    FAMILY_REFLECTION = 0,
    FAMILY_TEXTURE_REFLECTION = 1,
    FAMILY_TEXTURE = 2,
    FAMILY_REFLECTION_PS2 = 3,
    FAMILY_LAYER_PS2 = 4,
    FAMILY_LAYER_BUMP = 5,
    FAMILY_POSITION = 6,
};

// Whether the key has code in the family's key space (layout is the layout index 0..5; the
// method is 0 for the families that have none).
bool part_vertex_shader_has_code(PartShaderFamily family, u32 method, u32 n, u32 layout);
// The GLSL text of that shader; only for keys that have code.
std::string part_vertex_shader_text(PartShaderFamily family, u32 method, u32 n, u32 layout);

// The GLSL text of a pixel-shader slot 0..37; empty for the slots that hold no shader of their
// own (13 shares slot 8's; 18, 23, 28 and 33 stay empty).
std::string part_pixel_shader_text(u32 slot);
