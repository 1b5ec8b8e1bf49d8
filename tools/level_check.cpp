// The level file in `korvan-data check`: read with the game's own reader against the objects
// loaded by the same check, the "fc.dll" beside it and the sequences that its lists expand, as
// the game screen reads a loose level.
#include <memory>
#include <ostream>
#include <string>

#include "platform/text.h"
#include "render/lights.h"
#include "scene/level.h"
#include "scene/plugin_module.h"
#include "scene/read_failure.h"
#include "scene/registries.h"
#include "scene/resource_package.h"
#include "scene/sequence_registry.h"
#include "tools/data_commands.h"

namespace {

// The sequences of one quality level: the files named, or the level's own folder as the game
// loads it; a refused one fails the level as it fails the game's load.
std::string load_sequences(const std::string& folder, const std::vector<std::string>& named, SequenceRegistry& into) {
    try {
        if (named.empty()) load_sequence_folder(folder.c_str(), into);
        for (const std::string& path : named) {
            char title[40];
            split_path(path.c_str(), title, sizeof title, nullptr, 0, nullptr, 0);
            if (!passes_quality_filter(title)) continue;
            clear_scene_read_failure();
            if (!into.load_file(path.c_str()))
                return std::string("Impossivel carregar Sequencia. (") + path + ": " +
                       (*scene_read_failure() ? scene_read_failure() : "a second sequence of that name") + ")";
        }
    } catch (const char* message) {
        return message;
    }
    return "";
}

void print_summary(const Level& level, std::ostream& out) {
    out << "level: " << level.marker_count << " marker(s), " << level.instance_count << " instance(s), "
        << level.colour_key_count << " colour key(s), " << level.direction_key_count << " direction key(s), "
        << level.suspend_count << " suspend point(s)";
    if (level.music_names[0][0] || level.music_names[1][0])
        out << ", music \"" << level.music_names[0] << "\" then \"" << level.music_names[1] << "\" (fade at "
            << level.music_fade_start << " s, switch after " << level.music_switch_delay << " s)";
    // The level's shadow switches, which "Sombras" only enables.
    const bool shadows = lighting_settings.flags[2] != 0, sun_shadows = shadows && lighting_settings.flags[3] != 0;
    out << (level.takeoff_flag ? ", take-off" : "") << (level.draw_water ? ", sea" : "")
        << (level.draw_reflection ? ", reflection" : "") << (level.draw_background ? ", backgrounds" : "")
        << (shadows ? ", shadows" : "") << (sun_shadows ? " (the sun's too)" : "") << "\n";
}

}  // namespace

int check_level_file(const std::string& windows_path, ObjectRegistry* objects,
                     const std::vector<std::string>& sequence_paths, std::ostream& out) {
    const size_t cut = windows_path.find_last_of('\\');
    const std::string folder = cut == std::string::npos ? std::string(".") : windows_path.substr(0, cut);
    PluginModule fc;
    const bool have_plugin = fc.load((folder + "\\fc.dll").c_str());
    return judge_at_each_quality(out, [&](u32, std::ostream* listing) -> std::string {
        SequenceRegistry sequences;
        const std::string refused = load_sequences(folder, sequence_paths, sequences);
        if (!refused.empty()) return refused;
        // Gone at the end of the pass, before the plug-in whose functions its instances hold.
        auto level = std::make_unique<Level>(objects, &fc, nullptr, nullptr, &sequences);
        clear_scene_read_failure();
        if (!level->load_file(windows_path.c_str())) {
            if (!*scene_read_failure()) set_scene_read_failure("cannot read the file");
            if (!have_plugin) prefix_scene_read_failure("no fc.dll beside the level");
            return scene_read_failure();
        }
        if (listing) print_summary(*level, *listing);
        return "";
    });
}
