// The font files registered with AddFontResourceA, as the font layer in compat/d3dx9 looks them up.
// Never included above compat/.
#pragma once

#include <string>

namespace win32 {

struct RegisteredFace {
    std::string path;  // POSIX path of the font file
    long face_index;   // face inside the file (collections hold several)
};

// The registered face whose family name, typographic family or full name is `family` (compared
// without regard to case), preferring one whose bold and italic styles match. When no family
// matches, GDI substitutes a face: the first face of the most recently registered file is given.
// False only when no font file is registered.
bool find_registered_face(const char* family, bool bold, bool italic, RegisteredFace* out);

}  // namespace win32
