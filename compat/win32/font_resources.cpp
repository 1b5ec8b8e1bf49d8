// GDI font resources: AddFontResourceA registers a font file for the process, so that fonts
// created afterwards find its faces by family name. FreeType reads the names at registration.
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include "compat/win32/codepage.h"
#include "compat/win32/font_registry.h"
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/windows.h"

namespace win32 {
namespace {

struct FaceNames {
    long index;
    bool bold;
    bool italic;
    std::vector<std::string> names;  // folded, code page 1252
};

struct FontFile {
    std::string key;   // canonical path: one entry per file however it was named
    std::string path;
    int count;         // AddFontResourceA calls not yet matched by RemoveFontResourceA
    std::vector<FaceNames> faces;
};

std::mutex registry_mutex;
std::vector<FontFile> registered;  // oldest first

// Case folding of code page 1252 text, for comparing names as GDI does (without regard to case).
std::string fold(const std::string& text) {
    std::string out = text;
    for (char& ch : out) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) ch = static_cast<char>(c + 32);
    }
    return out;
}

// A name-table string as code page 1252; characters outside the page are dropped.
std::string decode_name(const FT_SfntName& name) {
    std::string out;
    bool utf16 = name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE;
    if (utf16) {
        for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
            std::uint32_t unit = (static_cast<std::uint32_t>(name.string[i]) << 8) | name.string[i + 1];
            if (unit >= 0xD800 && unit <= 0xDFFF) continue;
            int byte = unicode_to_cp1252(unit);
            if (byte > 0) out.push_back(static_cast<char>(byte));
        }
    } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
        for (FT_UInt i = 0; i < name.string_len; ++i)
            if (name.string[i] < 0x80) out.push_back(static_cast<char>(name.string[i]));
    }
    return out;
}

void add_name(FaceNames& face, const std::string& name) {
    if (name.empty()) return;
    std::string folded = fold(name);
    for (const std::string& known : face.names)
        if (known == folded) return;
    face.names.push_back(folded);
}

// The faces of a font file with their names; empty when FreeType cannot read it as a font.
std::vector<FaceNames> read_faces(const std::string& path) {
    std::vector<FaceNames> faces;
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) return faces;
    FT_Face probe;
    if (FT_New_Face(library, path.c_str(), -1, &probe) == 0) {
        long count = probe->num_faces;
        FT_Done_Face(probe);
        for (long i = 0; i < count && i < 256; ++i) {
            FT_Face face;
            if (FT_New_Face(library, path.c_str(), i, &face) != 0) continue;
            FaceNames names{i, (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                            (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0, {}};
            if (face->family_name) add_name(names, face->family_name);
            FT_UInt name_count = FT_Get_Sfnt_Name_Count(face);
            for (FT_UInt n = 0; n < name_count; ++n) {
                FT_SfntName entry;
                if (FT_Get_Sfnt_Name(face, n, &entry) != 0) continue;
                if (entry.name_id == TT_NAME_ID_FONT_FAMILY || entry.name_id == TT_NAME_ID_FULL_NAME ||
                    entry.name_id == TT_NAME_ID_TYPOGRAPHIC_FAMILY)
                    add_name(names, decode_name(entry));
            }
            faces.push_back(std::move(names));
            FT_Done_Face(face);
        }
    }
    FT_Done_FreeType(library);
    return faces;
}

std::string canonical(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer)) return buffer;
    return path;
}

}  // namespace

bool find_registered_face(const char* family, bool bold, bool italic, RegisteredFace* out) {
    std::lock_guard<std::mutex> lock(registry_mutex);
    if (registered.empty()) return false;
    std::string wanted = fold(family ? family : "");
    const FontFile* best_file = nullptr;
    const FaceNames* best_face = nullptr;
    int best_score = -1;
    if (!wanted.empty()) {
        // Newest first, so that a later file of the same family wins a tie.
        for (auto file = registered.rbegin(); file != registered.rend(); ++file) {
            for (const FaceNames& face : file->faces) {
                bool named = false;
                for (const std::string& name : face.names) named = named || name == wanted;
                if (!named) continue;
                int score = (face.bold == bold ? 2 : 0) + (face.italic == italic ? 1 : 0);
                if (score > best_score) {
                    best_score = score;
                    best_file = &*file;
                    best_face = &face;
                }
            }
        }
    }
    if (!best_file) {
        best_file = &registered.back();
        best_face = &best_file->faces.front();
    }
    out->path = best_file->path;
    out->face_index = best_face->index;
    return true;
}

}  // namespace win32

namespace win32 {
namespace {

// Counts one more registration of a known file, which becomes the most recently registered one;
// -1 when the file is not registered. Called with the registry locked.
int register_again(const std::string& key) {
    for (auto it = registered.begin(); it != registered.end(); ++it) {
        if (it->key != key) continue;
        FontFile file = std::move(*it);
        ++file.count;
        int faces = static_cast<int>(file.faces.size());
        registered.erase(it);
        registered.push_back(std::move(file));
        return faces;
    }
    return -1;
}

}  // namespace
}  // namespace win32

int AddFontResourceA(LPCSTR path) {
    if (!path || !*path) return 0;
    std::string mapped = win32::map_path(path);
    std::string key = win32::canonical(mapped);
    {
        std::lock_guard<std::mutex> lock(win32::registry_mutex);
        int faces = win32::register_again(key);
        if (faces >= 0) return faces;
    }
    // The file is read without the lock held; another thread may have registered it meanwhile.
    std::vector<win32::FaceNames> faces = win32::read_faces(mapped);
    if (faces.empty()) return 0;
    std::lock_guard<std::mutex> lock(win32::registry_mutex);
    int again = win32::register_again(key);
    if (again >= 0) return again;
    int count = static_cast<int>(faces.size());
    win32::registered.push_back(win32::FontFile{key, mapped, 1, std::move(faces)});
    return count;
}

BOOL RemoveFontResourceA(LPCSTR path) {
    if (!path || !*path) return FALSE;
    std::string key = win32::canonical(win32::map_path(path));
    std::lock_guard<std::mutex> lock(win32::registry_mutex);
    for (auto it = win32::registered.begin(); it != win32::registered.end(); ++it) {
        if (it->key != key) continue;
        if (--it->count == 0) win32::registered.erase(it);
        return TRUE;
    }
    return FALSE;
}
