// The game loads a resource only at the quality levels that its "_QL" suffix names, so the
// check judges levels and packages at each of the four effective qualities.
#include <functional>
#include <ostream>
#include <string>

#include "render/state_cache.h"
#include "tools/data_commands.h"

int judge_at_each_quality(std::ostream& out, const std::function<std::string(u32, std::ostream*)>& judge) {
    const u32 saved_quality = quality_level, saved_shaders = shader_level;
    shader_level = 4;  // the effective quality is then the quality level itself
    std::string failures[5];
    for (u32 quality = 4; quality >= 1; --quality) {
        quality_level = quality;
        failures[quality] = judge(quality, quality == 4 ? &out : nullptr);
    }
    quality_level = saved_quality;
    shader_level = saved_shaders;

    bool alike = true, refused = false;
    for (u32 quality = 1; quality <= 4; ++quality) {
        alike = alike && failures[quality] == failures[4];
        refused = refused || !failures[quality].empty();
    }
    if (!refused) return 0;
    if (alike) {
        out << "refused: " << failures[4] << "\n";
        return 1;
    }
    for (u32 quality = 4; quality >= 1; --quality) {
        if (failures[quality].empty()) out << "accepted at quality " << quality << "\n";
        else out << "refused at quality " << quality << ": " << failures[quality] << "\n";
    }
    return 1;
}
