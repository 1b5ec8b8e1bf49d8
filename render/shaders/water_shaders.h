// The GLSL texts of the water's 33 shaders, by the names the water reports them under, as the
// device layer takes them in place of compiled code.
#pragma once

#include <string>

// The text of the named shader; empty for a name that is none of them. The mirror pairs are
// "_espelho_l1_vs" / "_espelho_l1_ps" .. "_espelho_l3_vs" / "_espelho_l3_ps".
std::string water_shader_text(const char* name);
