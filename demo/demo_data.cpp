// The demo data set, folder by folder: the six menu screens, the shared level resources of
// Geral, the one level "Fase1", the fonts and the pilots' photos.
#include "demo/demo_data.h"

#include <algorithm>
#include <filesystem>

#include "content/image_writers.h"
#include "demo/demo_art.h"
#include "demo/demo_level.h"
#include "demo/demo_menus.h"

namespace demo {

namespace fs = std::filesystem;

namespace {

void fonts_and_photos(DemoWriter& w) {
    // Each font carries the family the screens look it up by.
    w.font("Fontes/korvnmms.qzt", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Korvan Main Menu",
           {std::begin(kMenuFontIcons), std::end(kMenuFontIcons)});
    w.font("Fontes/korvncpt.qzt", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "Korvan Cockpit");
    w.file("Pilotos/Fotos/Ana.tga", content::write_tga(face_image(64, 0xFFE0B090u, 0xFF305080u, 0xFF3A2418u)));
    w.file("Pilotos/Fotos/Bruno.tga", content::write_tga(face_image(64, 0xFFB07850u, 0xFF803030u, 0xFF101010u)));
    w.file("Pilotos/Fotos/Carla.bmp", content::write_bmp(face_image(64, 0xFFF0C8A8u, 0xFF308040u, 0xFFC08020u)));
}

// The behaviour libraries come from the build; in the game folder itself they are already in
// place. A folder without them still checks, but the game screen refuses to load.
void copy_plugins(DemoWriter& w, std::ostream& out) {
#if defined(KORVAN_DEMO_FC_PLUGIN) && defined(KORVAN_DEMO_GERAL_PLUGIN)
    const std::pair<const char*, const char*> plugins[] = {{KORVAN_DEMO_FC_PLUGIN, "fases/Fase1/fc.dll"},
                                                           {KORVAN_DEMO_GERAL_PLUGIN, "fases/geral/geral.dll"}};
    for (const auto& [source, target] : plugins) {
        std::error_code error;
        const fs::path destination = w.root / target;
        if (fs::exists(destination, error) && fs::equivalent(source, destination, error)) continue;
        if (!fs::exists(source, error)) {
            out << "demo: " << source << " is not built; " << target << " left out\n";
            continue;
        }
        w.copy(target, source);
    }
#else
    (void)w;
    (void)out;
#endif
}

}  // namespace

bool write_demo_data(const std::string& folder, std::ostream& out, std::ostream& errors) {
    DemoWriter w;
    w.root = folder;
    const std::vector<u8> menu_music = tune_ogg(8.0f, 0, 112.0f);

    write_other_menu_folders(w, menu_music);
    write_main_menu_folder(w, menu_music);
    write_cockpit_folder(w, menu_music);
    fonts_and_photos(w);
    write_shared_level_folder(w);
    write_level_folder(w);
    copy_plugins(w, out);

    if (!w.ok) {
        errors << w.failure << "\n";
        return false;
    }
    out << "demo: " << w.written.size() << " files in " << folder << "\n";
    return true;
}

std::vector<std::string> demo_file_list(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

const std::vector<NamedResource>& demo_named_resources() {
    static const std::vector<NamedResource> names = [] {
        std::vector<NamedResource> all;
        add_other_menu_names(all);
        add_main_menu_names(all);
        add_cockpit_names(all);
        add_shared_level_names(all);
        add_level_names(all);
        return all;
    }();
    return names;
}

}  // namespace demo
