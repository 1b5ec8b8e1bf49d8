// The loose resource folders: one sub-folder per kind of resource under a screen's or a level's
// folder, each file handed to its owner, which names the resource after the file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compat/win32/windows.h"
#include "platform/sound_manager.h"
#include "platform/text.h"
#include "render/texture_registry.h"
#include "scene/registries.h"
#include "scene/resource_package.h"
#include "scene/resource_services.h"

namespace {

constexpr u32 PATH_SIZE = 256;

enum class Owner { textures, materials, particles, sounds, objects };

struct FolderKind {
    const char* sub_folder;
    const char* patterns[4];  // searched in this order; null ends the list
    Owner owner;
    const char* message;
};

const FolderKind texture_folder = {"\\texturas\\", {"*.tga", "*.dds", "*.jpg", "*.bmp"}, Owner::textures,
                                   "Impossivel carregar textura."};
const FolderKind background_folder = {"\\fundo\\", {"*.tga", "*.dds", "*.jpg", "*.bmp"}, Owner::textures,
                                      "Impossivel carregar fundo."};
const FolderKind material_folder = {"\\materiais\\", {"*.MQZ"}, Owner::materials, "Impossivel carregar material."};
const FolderKind particle_folder = {"\\particulas\\", {"*.QZP"}, Owner::particles,
                                    "Impossivel carregar particula."};
const FolderKind sound_folder = {"\\sons\\", {"*.WAV"}, Owner::sounds, "Impossivel carregar som."};
const FolderKind object_folder = {"\\Objetos\\", {"*.QZO"}, Owner::objects, "Impossivel carregar objeto."};
const FolderKind* const all_folders[] = {&texture_folder,  &background_folder, &material_folder,
                                         &particle_folder, &sound_folder,      &object_folder};

// base + sub-folder + name in a 256-character buffer; false when it does not fit.
bool join_path(char (&out)[PATH_SIZE], const char* base, const char* sub_folder, const char* name) {
    const int n = std::snprintf(out, PATH_SIZE, "%s%s%s", base, sub_folder, name);
    return n >= 0 && n < static_cast<int>(PATH_SIZE);
}

// Calls visit(file name) for every file that the kind's patterns match, in pattern order and,
// within a pattern, in the sorted order of the listing.
template <typename Visit>
void for_each_file(const char* base, const FolderKind& kind, Visit visit) {
    for (const char* pattern : kind.patterns) {
        if (!pattern) break;
        char search[PATH_SIZE];
        if (!join_path(search, base, kind.sub_folder, pattern)) continue;
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA(search, &found);
        if (find == INVALID_HANDLE_VALUE) continue;
        // visit throws the message of a file that fails to load.
        struct Closer {
            HANDLE h;
            ~Closer() { FindClose(h); }
        } closer{find};
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            visit(found.cFileName);
        } while (FindNextFileA(find, &found));
    }
}

bool load_through_owner(Owner owner, const char* path) {
    switch (owner) {
    case Owner::textures: return texture_registry.load_file(path) != nullptr;
    case Owner::materials: return material_registry.load_file(path) != nullptr;
    case Owner::particles: return particle_registry.load_file(path) != nullptr;
    // A machine without sound runs the game silent: with the manager stopped there is nothing
    // to load a sound into, and that is no reason to refuse the screen or the level.
    case Owner::sounds: return !sound_manager.direct_sound || sound_manager.load_sound_file(path);
    case Owner::objects: return object_registry.load_file(path) != nullptr;
    }
    return false;
}

bool load_folder(const char* base, char* error_text, const FolderKind& kind) {
    if (!base) return false;
    // Two textures of one title (a.tga and a.bmp) would take one alias: the first found keeps
    // it and the second is passed over.
    std::vector<std::string> titles_loaded;
    try {
        for_each_file(base, kind, [&](const char* file_name) {
            advance_loading_screen(1);
            pump_messages();
            char title[40];
            char path[PATH_SIZE];
            if (!join_path(path, base, kind.sub_folder, file_name)) throw kind.message;
            split_path(path, title, sizeof title, nullptr, 0, nullptr, 0);
            if (!passes_quality_filter(title)) return;
            if (kind.owner == Owner::textures) {
                for (const std::string& loaded : titles_loaded)
                    if (equals_ignore_case(loaded.c_str(), title)) return;
                titles_loaded.emplace_back(title);
            }
            if (!load_through_owner(kind.owner, path)) throw kind.message;
        });
    } catch (const char* message) {
        if (error_text) std::strcpy(error_text, message);
        return false;
    }
    return true;
}

}  // namespace

bool load_texture_folder(const char* base, char* error_text) { return load_folder(base, error_text, texture_folder); }
bool load_background_folder(const char* base, char* error_text) {
    return load_folder(base, error_text, background_folder);
}
bool load_material_folder(const char* base, char* error_text) { return load_folder(base, error_text, material_folder); }
bool load_particle_folder(const char* base, char* error_text) { return load_folder(base, error_text, particle_folder); }
bool load_sound_folder(const char* base, char* error_text) { return load_folder(base, error_text, sound_folder); }
bool load_object_folder(const char* base, char* error_text) { return load_folder(base, error_text, object_folder); }

bool load_resource_folders(const char* base, char* error_text) {
    return load_texture_folder(base, error_text) && load_background_folder(base, error_text) &&
           load_material_folder(base, error_text) && load_particle_folder(base, error_text) &&
           load_sound_folder(base, error_text) && load_object_folder(base, error_text);
}

int count_resource_files(const char* base) {
    if (!base) return 0;
    int count = 0;
    for (const FolderKind* kind : all_folders) for_each_file(base, *kind, [&](const char*) { ++count; });
    return count;
}
