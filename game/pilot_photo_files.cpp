// The pilot photos: the pictures players put in ".\Pilotos\Fotos", registered as "ft_" + title
// in the current screen's texture registry and found by that title, "nobody" standing in.
#include "game/pilot_photos.h"

#include <cstdio>
#include <cstring>

#include "compat/win32/windows.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "render/texture_registry.h"

namespace {

constexpr const char* kPhotoPatterns[] = {"*.tga", "*.dds", "*.jpg", "*.bmp"};
constexpr const char* kPhotoExtensions[] = {".tga", ".dds", ".jpg", ".bmp"};
constexpr const char* kPhotoFolder = ".\\Pilotos\\Fotos\\";
constexpr u32 kPhotoSizeLimit = 64;
constexpr int kTitleLength = 28;

// A title becomes part of a path and of an alias: one that could leave the photo folder or
// change the pattern is no photo name.
bool is_safe_photo_title(const char* name) {
    if (!name || !name[0]) return false;
    if (std::strstr(name, "..")) return false;
    return !std::strpbrk(name, "\\/:*?");
}

void make_alias(const char* name, char* alias) {
    std::snprintf(alias, 32, "ft_%s", name);
}

TextureEntry* add_photo_file(const char* path, const char* alias) {
    MemoryFile file;
    if (!file.load(path)) return nullptr;
    return texture_registry.add_texture_limited(file.get_data(), file.get_size(), kPhotoSizeLimit, alias);
}

}  // namespace

u32 load_pilot_photos(const char* folder) {
    photo_count = 0;
    if (!folder) return 0;
    for (const char* pattern : kPhotoPatterns) {
        char search[MAX_PATH];
        std::snprintf(search, sizeof search, "%s\\%s", folder, pattern);
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA(search, &found);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            char path[MAX_PATH];
            if (std::snprintf(path, sizeof path, "%s\\%s", folder, found.cFileName) >= static_cast<int>(sizeof path))
                continue;
            PhotoEntry& entry = pilot_photos[photo_count];
            char title[kTitleLength + 1] = {};
            split_path(found.cFileName, title, sizeof title, nullptr, 0, nullptr, 0);
            if (!is_safe_photo_title(title)) continue;
            char alias[32];
            make_alias(title, alias);
            TextureEntry* texture = add_photo_file(path, alias);
            if (!texture) continue;
            std::memset(entry.name, 0, sizeof entry.name);
            std::memcpy(entry.name, title, std::strlen(title));
            entry.texture = texture->id;
            if (++photo_count >= kMaxPilotPhotos) {
                FindClose(find);
                return photo_count;
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    return photo_count;
}

TextureId find_pilot_photo(const char* name) {
    char alias[32];
    if (name && is_safe_photo_title(name)) {
        make_alias(name, alias);
        if (TextureEntry* e = texture_registry.find(alias)) return e->id;
    }
    std::strcpy(alias, "nobody");
    if (TextureEntry* e = texture_registry.find(alias)) return e->id;
    return 0;
}

TextureId load_pilot_photo(const char* name) {
    // The name comes from a pilot file or a score file: it must not lead out of the folder.
    if (!is_safe_photo_title(name)) return 0;
    char alias[32];
    make_alias(name, alias);
    for (const char* extension : kPhotoExtensions) {
        char search[MAX_PATH];
        if (std::snprintf(search, sizeof search, "%s%s%s", kPhotoFolder, name, extension) >=
            static_cast<int>(sizeof search))
            return 0;
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA(search, &found);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            char path[MAX_PATH];
            if (std::snprintf(path, sizeof path, "%s%s", kPhotoFolder, found.cFileName) >= static_cast<int>(sizeof path))
                continue;
            if (TextureEntry* texture = add_photo_file(path, alias)) {
                FindClose(find);
                return texture->id;
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    return 0;
}
