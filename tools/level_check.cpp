// The level file in `korvan-data check`: read with the game's own reader against the objects
// loaded by the same check and the "fc.dll" beside it, as the game screen reads a loose level.
#include <memory>
#include <ostream>
#include <string>

#include "scene/level.h"
#include "scene/plugin_module.h"
#include "scene/read_failure.h"
#include "scene/registries.h"
#include "tools/data_commands.h"

bool check_level_file(const std::string& windows_path, ObjectRegistry* objects, std::ostream& out) {
    const size_t cut = windows_path.find_last_of('\\');
    const std::string folder = cut == std::string::npos ? std::string(".") : windows_path.substr(0, cut);
    PluginModule fc;
    const bool have_plugin = fc.load((folder + "\\fc.dll").c_str());
    auto level = std::make_unique<Level>(objects, &fc, nullptr, nullptr, nullptr);
    if (!level->load_file(windows_path.c_str())) {
        if (!*scene_read_failure()) set_scene_read_failure("cannot read the file");
        if (!have_plugin) prefix_scene_read_failure("no fc.dll beside the level");
        level.reset();
        return false;
    }
    out << "level: " << level->marker_count << " marker(s), " << level->instance_count << " instance(s), "
        << level->colour_key_count << " colour key(s), " << level->direction_key_count << " direction key(s), "
        << level->suspend_count << " suspend point(s)";
    if (level->music_names[0][0] || level->music_names[1][0])
        out << ", music \"" << level->music_names[0] << "\" then \"" << level->music_names[1] << "\" (fade at "
            << level->music_fade_start << " s, switch after " << level->music_switch_delay << " s)";
    out << (level->takeoff_flag ? ", take-off" : "") << (level->draw_water ? ", sea" : "")
        << (level->draw_reflection ? ", reflection" : "") << (level->draw_background ? ", backgrounds" : "") << "\n";
    level.reset();  // before the plug-in whose functions the instances hold
    return true;
}
