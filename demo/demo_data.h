// The demo data set: every file the game's screens and its one level read, made in code and laid
// out as loose resource folders under the game folder. `korvan-data demo FOLDER` writes it, and
// the build runs that into the runnable game folder.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "content/font_writer.h"

namespace demo {

// The menu font ("Korvan Main Menu") is DejaVu Sans with two icons where code page 1252 has
// fractions: the options panel draws 0xBC at the end of the music volume's track (beamed notes)
// and 0xBD at the end of the effects volume's (a burst, for shots and explosions).
inline constexpr content::BorrowedGlyph kMenuFontIcons[] = {{0xBC, 0x266B}, {0xBD, 0x2739}};

// Writes the whole set under folder (created when missing; files already there are replaced).
// Prints one line per resource folder; false with the reason on `errors` when a file cannot
// be written.
bool write_demo_data(const std::string& folder, std::ostream& out, std::ostream& errors);

// The files of the set, relative to the game folder with '/' separators, in writing order.
std::vector<std::string> demo_file_list(const std::string& folder);

// Names that the screens and the level look up, by folder, for the tests and for `check`.
struct NamedResource {
    struct PartKind {
        unsigned part;
        unsigned particle_kind;  // of the particle system that part must carry
    };
    const char* folder;  // relative to the game folder
    const char* kind;    // "texturas", "Objetos", "sons", "materiais", "particulas", "sequencias", "musicas"
    const char* name;    // file title
    unsigned min_parts;  // objects: the parts the screen needs; 0 otherwise
    std::vector<PartKind> particle_parts = {};  // objects: parts whose particles the code drives
};
const std::vector<NamedResource>& demo_named_resources();

}  // namespace demo
