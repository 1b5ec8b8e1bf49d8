// Resource packages in `korvan-data`: pack a loose resource folder, unpack a package into one,
// list a package's entries, and check packages and sequence files with the game's own readers.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/windows.h"
#include "content/package_writer.h"
#include "platform/ogg_decoder.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "platform/wav_sound.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "scene/level.h"
#include "scene/mesh.h"
#include "scene/plugin_module.h"
#include "scene/read_failure.h"
#include "scene/registries.h"
#include "scene/resource_package.h"
#include "scene/sequence_registry.h"
#include "tools/data_commands.h"

namespace {

using Bytes = std::vector<u8>;

// The loaders take Windows-style paths (they split at '\').
std::string loader_path(std::string path) {
    // Trailing separators go so that callers can append "\\" and a name: "data/pack/" becomes
    // "data\pack". A path of one character is left alone, so a lone "\" still means the root.
    std::replace(path.begin(), path.end(), '/', '\\');
    while (path.size() > 1 && path.back() == '\\') path.pop_back();
    return path;
}

// The table is indexed by the type's value, so its order has to follow the PACKAGE_* constants. A
// type past the table gets the fallback text instead of an index out of range.
const char* type_name(u32 type) {
    static const char* const names[PACKAGE_ENTRY_TYPE_COUNT] = {
        "PACKAGE_LOADING_PICTURE", "PACKAGE_TEXTURE_1",  "PACKAGE_TEXTURE_2",     "PACKAGE_MATERIAL",
        "PACKAGE_PARTICLE_SYSTEM", "PACKAGE_SOUND",      "PACKAGE_SCENE_OBJECT",  "PACKAGE_SEQUENCE",
        "PACKAGE_LEVEL",           "PACKAGE_LEVEL_MUSIC_1", "PACKAGE_LEVEL_MUSIC_2", "PACKAGE_MENU_MUSIC"};
    return type < PACKAGE_ENTRY_TYPE_COUNT ? names[type] : "unknown (dropped by the game)";
}

// ---- the folder layout shared by pack and unpack --------------------------------------------

struct FolderKind {
    // Also the folder that unpack_package creates, so that packing an unpacked folder finds the
    // files again.
    const char* sub_folder;  // without separators
    // Tried in this order, which decides between two textures of one title: "sea.tga" is packed
    // and "sea.dds" skipped.
    std::vector<const char*> patterns;
    // unpack_package finds the row of an entry by this value, so no two rows may share a type.
    u32 type;
    const char* extension;  // written by unpack; null: by the data
};

// In the order the game's loaders read them; objects after the materials and particle systems
// that they name, sequences before the level that expands them.
const FolderKind folder_kinds[] = {
    {"texturas", {"*.tga", "*.dds", "*.jpg", "*.bmp"}, PACKAGE_TEXTURE_1, nullptr},
    {"fundo", {"*.tga", "*.dds", "*.jpg", "*.bmp"}, PACKAGE_TEXTURE_2, nullptr},
    {"materiais", {"*.MQZ"}, PACKAGE_MATERIAL, "MQZ"},
    {"particulas", {"*.QZP"}, PACKAGE_PARTICLE_SYSTEM, "QZP"},
    {"sons", {"*.WAV"}, PACKAGE_SOUND, "WAV"},
    {"Objetos", {"*.QZO"}, PACKAGE_SCENE_OBJECT, "QZO"},
};

// The extension of an image by its first bytes; TGA has no signature.
const char* image_extension(const Bytes& data) {
    // Each test checks the size before it looks at the bytes, so empty or very short data falls
    // through to "tga".
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return "bmp";
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) return "jpg";
    if (data.size() >= 4 && std::memcmp(data.data(), "DDS ", 4) == 0) return "dds";
    return "tga";
}

// A name that becomes a file name: no separators, no "..", not empty.
bool is_safe_entry_name(const char* name) {
    // The colon is refused because Windows reads it as a drive or as a stream within a file. Two
    // dots are refused anywhere in the name, so "a..b" fails as well.
    return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strchr(name, ':') &&
           !std::strstr(name, "..");
}

// Gives bare file names without the folder, in the order in which the find functions report them.
// Directories are left out.
std::vector<std::string> matching_files(const std::string& folder, const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    // A missing folder ends here as well as one without a match, so an absent sub-folder adds
    // nothing to a package and is no error.
    if (find == INVALID_HANDLE_VALUE) return names;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// Cuts at the last dot only, so "a.b.tga" gives "a.b". A name that begins with its only dot is
// returned whole, which keeps the title from being empty.
std::string title_of(const std::string& file_name) {
    const size_t dot = file_name.rfind('.');
    return dot == std::string::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

// The bytes are copied into out, which then owns them independently of the local file object.
bool read_whole(const std::string& path, Bytes& out) {
    MemoryFile file;
    if (!file.load(path.c_str())) return false;
    out.assign(file.get_data(), file.get_data() + file.get_size());
    return true;
}

// The two music titles that a level file names ("musicas\<name>.ogg"), walked field by field
// as the level reader reads them; false when the file ends first or names none.
bool level_music_names(const Bytes& level, std::string names[2]) {
    // The stream takes a pointer to mutable bytes; the walk below only reads, so the cast changes
    // nothing in the caller's data.
    MemoryStream s;
    s.attach(const_cast<u8*>(level.data()), static_cast<u32>(level.size()));
    // Takes 64 bits so that a count times a record size cannot wrap. A count of 0x20000000 with
    // records of 8 bytes gives 0x100000000, which is refused, where 32 bits would have made it 0.
    auto skip = [&](u64 n) {
        if (n > 0xFFFFFFFFu || !s.has_bytes(static_cast<u32>(n))) return false;
        s.seek(static_cast<i32>(n), 0);
        return true;
    };
    // Passes one list: a 32-bit count, then that many records. A count of 3 with records of 44
    // bytes moves 4 + 132 bytes on.
    auto counted = [&](u32 record_size) { return s.has_bytes(4) && skip(u64{s.read_u32()} * record_size); };
    // The first missing field stops the chain, and the calls must stay in the order of the fields,
    // since each starts where the last one ended. The fixed block after the lists is 36 + 16 + 4 +
    // 4 + 12 + 8 = 80 bytes. A change to the level layout has to be repeated here.
    if (!skip(12) || !counted(8) || !counted(44) || !counted(32) || !counted(32) || !counted(8) || !counted(12) ||
        !counted(1) || !counted(1) || !skip(9 * 4 + 4 * 4 + 4 + 4 + 3 * 4 + 2 * 4) || !s.has_bytes(4))
        return false;
    // The names are taken only when this field holds 4. The 64 bytes asked for are the two names
    // of 32 bytes each, so the reads in the loop need no check of their own.
    if (s.read_u32() != 4 || !skip(8) || !s.has_bytes(64)) return false;
    char field[32];
    for (int i = 0; i < 2; ++i) {
        s.read(32, field);
        // A name that fills all 32 bytes has no closing zero, so the length is bounded by the
        // field.
        names[i].assign(field, strnlen(field, 32));
    }
    return true;
}

// ---- check ---------------------------------------------------------------------------------

bool create_no_buffers(u32 triangle_count, u32 vertex_count, const u16* indices, const void* vertices, VertexFormat,
                       IDirect3DIndexBuffer9** index_buffer, IDirect3DVertexBuffer9** vertex_buffer) {
    // Refuses empty counts and null pointers before it writes through the two output pointers.
    if (!triangle_count || !vertex_count || !indices || !vertices || !index_buffer || !vertex_buffer) return false;
    *index_buffer = nullptr;
    *vertex_buffer = nullptr;
    // Success with null buffers lets the mesh reader go on, so a mesh is judged by its data and
    // not by the lack of a device.
    return true;
}
void release_no_buffers(IDirect3DIndexBuffer9*, IDirect3DVertexBuffer9*) {}

// The package's owners for a check without a device or sound card: textures, sounds and music
// are checked by their headers, the rest are read by the game's readers.
struct CheckOwners {
    // The buffer functions are global. The old pair is copied into saved before the body replaces
    // it, and every mesh read while this object lives goes through the replacements.
    CheckOwners() : saved(mesh_buffer_functions) { mesh_buffer_functions = {create_no_buffers, release_no_buffers}; }
    // Users go before what they use: the level points to the objects, the sequences and the
    // plug-in, and the objects to materials and particle systems. The global functions come back
    // last, so that meshes freed by these clears still meet release_no_buffers.
    ~CheckOwners() {
        level.reset();
        sequences.clear();
        objects.clear();
        particles.clear();
        materials.clear();
        mesh_buffer_functions = saved;
    }
    // Must be the first to be set, since the constructor's body overwrites the global that it
    // copies.
    MeshBufferFunctions saved;
    // The order of declaration matters from here on: each registry is built with the addresses of
    // those declared above it.
    TextureRegistry textures;
    MaterialRegistry materials{&textures};
    ParticleSystemRegistry particles{&textures};
    ObjectRegistry objects{&materials, &particles};
    SequenceRegistry sequences;
    PluginModule fc;
    // Made by check_entry at the first level entry, so a package without a level never builds one.
    std::unique_ptr<Level> level;
};

// As the music stream opens a track: Ogg Vorbis of one or two channels.
bool plays_as_music(const u8* data, u32 size) {
    OggDecoder decoder;
    decoder.set_source(data, size);
    return decoder.open() && (decoder.channels() == 1 || decoder.channels() == 2);
}

// Reads one entry by its type and adds what it found to the line that judge_package has begun. On
// false the reason is in scene_read_failure(), which is cleared first so that an older reason
// cannot be reported for this entry.
bool check_entry(CheckOwners& owners, u32 type, u8* data, u32 size, const char* name, std::ostream& out) {
    MemoryStream stream;
    stream.attach(data, size);
    clear_scene_read_failure();
    switch (type) {
    // judge_package passes over loading pictures before it calls this, so from there only the two
    // texture types arrive.
    case PACKAGE_LOADING_PICTURE:
    case PACKAGE_TEXTURE_1:
    case PACKAGE_TEXTURE_2: {
        D3DXIMAGE_INFO info{};
        if (FAILED(D3DXGetImageInfoFromFileInMemory(data, size, &info))) {
            set_scene_read_failure("not an image that the texture loader reads");
            return false;
        }
        out << ", image " << info.Width << "x" << info.Height;
        return true;
    }
    // The parsed record stays in the registry, where entries later in the package can find it by
    // name.
    case PACKAGE_MATERIAL: return owners.materials.parse(stream, name) != nullptr;
    case PACKAGE_PARTICLE_SYSTEM: return owners.particles.parse(stream, name) != nullptr;
    case PACKAGE_SOUND: {
        WavReader reader;
        WavInfo info;
        if (!reader.open(&stream, &info)) {
            set_scene_read_failure("not a sound that the sound manager reads");
            return false;
        }
        return true;
    }
    case PACKAGE_SCENE_OBJECT: return owners.objects.parse_object(stream, name) != nullptr;
    case PACKAGE_SEQUENCE:
        // The lookups below rely on this parse having stored the sequence under the same name.
        if (!owners.sequences.parse(&stream, name)) return false;
        out << ", " << owners.sequences.find(name)->duration << " s, "
            << owners.sequences.find(name)->count << " instance(s)";
        return true;
    case PACKAGE_LEVEL:
        // One level serves all level entries of a pass. It takes the registries by address, so it
        // sees what earlier entries have put there.
        if (!owners.level) owners.level = std::make_unique<Level>(&owners.objects, &owners.fc, nullptr, nullptr, &owners.sequences);
        if (!owners.level->parse(&stream, name)) return false;
        out << ", " << owners.level->instance_count << " instance(s)";
        return true;
    case PACKAGE_LEVEL_MUSIC_1:
    case PACKAGE_LEVEL_MUSIC_2:
    case PACKAGE_MENU_MUSIC:
        // The game keeps whatever a music entry holds: what its stream cannot play loads and
        // stays silent.
        if (!plays_as_music(data, size)) out << ", not Ogg Vorbis of 1 or 2 channels: loads and plays no music";
        return true;
    // Types outside the table are accepted without a look at their data, in line with the text
    // that type_name gives them.
    default: return true;
    }
}

}  // namespace

namespace {

// The package's first entry as the screens read their loading picture: a failure here costs
// the loading screen, never the load.
std::string loading_picture_problem(const std::string& windows_path) {
    // Uses a reader of its own, because the caller is in the middle of the same package and its
    // position must not move.
    PackageReader reader;
    PackageEntryHeader header;
    u8* data = nullptr;
    clear_scene_read_failure();
    if (!reader.open(windows_path.c_str()) || !reader.read_header(&header) || !reader.read_data(header, &data))
        return scene_read_failure();
    // The data belongs to the caller of read_data and is released with free; the holder does that
    // on both returns below.
    std::unique_ptr<u8, decltype(&std::free)> owned(data, &std::free);
    D3DXIMAGE_INFO info{};
    if (FAILED(D3DXGetImageInfoFromFileInMemory(data, header.size, &info)))
        return "not an image that the texture loader reads";
    return "";
}

// One pass over the package as the game reads it at the current effective quality: "" when it
// would accept it, else why not. The listing, when given, says what each entry held.
std::string judge_package(const std::string& windows_path, const std::string& folder, std::ostream* listing) {
    // Fresh owners for each pass, so nothing loaded at one quality can satisfy a name at the next.
    CheckOwners owners;
    // The result is not tested: a package is still read when no "fc.dll" lies beside it.
    owners.fc.load((folder + "\\fc.dll").c_str());
    // Takes the text of the passes that have no listing, so the code below can print without
    // testing each time.
    std::ostringstream unlisted;
    std::ostream& out = listing ? *listing : unlisted;
    PackageReader reader;
    clear_scene_read_failure();
    if (!reader.open(windows_path.c_str())) return scene_read_failure();
    out << "package of " << reader.entry_count << " entries\n";
    const u32 quality = get_effective_quality();
    for (u32 i = 0; i < reader.entry_count; ++i) {
        PackageEntryHeader header;
        if (!reader.read_header(&header)) return scene_read_failure();
        char name[PACKAGE_NAME_SIZE];
        std::memcpy(name, header.name, sizeof name);
        // Parsed on a copy, so the listing still prints header.name as the package holds it.
        const u32 mask = parse_quality_suffix(name);
        out << "  " << i << " " << type_name(header.type) << " \"" << header.name << "\" " << header.size << " bytes";
        // 15 has the bits of all four qualities set, so only a narrower mask is worth a mention.
        if (mask != 15) out << ", quality mask " << mask;
        // The game skips these without reading their data or its checksum.
        const bool picture = header.type == PACKAGE_LOADING_PICTURE;
        // Bit quality - 1 stands for the current quality. At quality 3 the shift is 2: a mask of 4
        // gives 1 and the entry is read, a mask of 3 gives 0 and it is passed over.
        if (picture || !(mask >> (quality - 1) & 1)) {
            // Passing the data is what brings the reader to the next header, so a skipped entry
            // can still refuse the package.
            if (!reader.skip_data(header)) {
                out << "\n";
                return scene_read_failure();
            }
            if (picture && i != 0) out << ", skipped (not the first entry)";
            else if (picture) out << ", the loading picture";
            else out << ", not read at quality " << quality;
            // Only the first entry can serve as the picture. The problem is a remark in the
            // listing and does not change the verdict, so passes without a listing need not look
            // for it.
            if (picture && i == 0 && listing) {
                const std::string problem = loading_picture_problem(windows_path);
                if (!problem.empty()) out << " (unreadable, so no loading screen: " << problem << ")";
            }
            out << "\n";
            continue;
        }
        u8* data = nullptr;
        if (!reader.read_data(header, &data)) {
            out << "\n";
            return scene_read_failure();
        }
        // Frees the data on the refusal below as well as at the end of the turn.
        std::unique_ptr<u8, decltype(&std::free)> owned(data, &std::free);
        if (!check_entry(owners, header.type, data, header.size, name, out)) {
            out << "\n";
            // The reason is read straight after check_entry, before another read can replace it.
            return "entry " + std::to_string(i) + " \"" + header.name + "\": " + scene_read_failure();
        }
        out << "\n";
    }
    return "";
}

}  // namespace

// The folder of the package is where "fc.dll" is looked for: "data\a.uni" gives "data", and a bare
// file name gives ".". The result is 0 only when all four qualities accept the package.
int check_package_file(const std::string& path, std::ostream& out) {
    const std::string windows_path = loader_path(path);
    const size_t cut = windows_path.find_last_of('\\');
    const std::string folder = cut == std::string::npos ? std::string(".") : windows_path.substr(0, cut);
    return judge_at_each_quality(
        out, [&](u32, std::ostream* listing) { return judge_package(windows_path, folder, listing); });
}

// On false nothing has been printed and the reason waits in scene_read_failure() for the caller.
bool check_sequence_file(const std::string& windows_path, std::ostream& out) {
    SequenceRegistry sequences;
    clear_scene_read_failure();
    if (!sequences.load_file(windows_path.c_str())) return false;
    // The registry is local and has loaded just this one file, so the head of its list is the
    // sequence wanted.
    Sequence* sequence = static_cast<Sequence*>(sequences.sequences.head->value);
    out << "sequence \"" << sequence->name << "\": " << sequence->duration << " s, " << sequence->count
        << " instance(s)\n";
    for (u32 i = 0; i < sequence->count; ++i) {
        const SequenceEntry& e = sequence->entries()[i];
        out << "  tick " << e.tick_offset << ": \"" << e.object << "\" with \"" << e.behaviour << "\" at (" << e.x
            << ", " << e.z << "), type " << e.type << "\n";
    }
    return true;
}

// Prints one line per entry with tabs between index, type, name and size. It works at no
// particular quality, so all entries are listed; the lines before a failure stay printed.
int list_package(const std::string& path, std::ostream& out, std::ostream& errors) {
    PackageReader reader;
    clear_scene_read_failure();
    if (!reader.open(loader_path(path).c_str())) {
        errors << path << ": " << scene_read_failure() << "\n";
        return 1;
    }
    for (u32 i = 0; i < reader.entry_count; ++i) {
        PackageEntryHeader header;
        u8* data = nullptr;
        // The data is read although only the header is printed, so an entry whose data cannot be
        // read ends the listing with an error.
        if (!reader.read_header(&header) || !reader.read_data(header, &data)) {
            errors << path << ": " << scene_read_failure() << "\n";
            return 1;
        }
        std::free(data);
        out << i << "\t" << type_name(header.type) << "\t" << header.name << "\t" << header.size << "\n";
    }
    return 0;
}

// Adds entries in the order in which the game needs them: picture, shared resources, objects,
// sequences, level, music. A bad file sets failed and the work goes on, so one run reports all the
// bad files, and nothing is written in that case.
int pack_folder(const std::string& folder_argument, const std::string& out_path, std::ostream& out,
                std::ostream& errors) {
    const std::string folder = loader_path(folder_argument);
    content::PackageRecipe recipe;
    bool failed = false;
    auto add = [&](u32 type, const std::string& path, const std::string& name) {
        content::PackageEntryRecipe entry{type, name, {}};
        // The name field needs room for a closing zero, so a name of 31 characters passes and one
        // of 32 is refused.
        if (name.size() >= PACKAGE_NAME_SIZE) {
            errors << path << ": the name \"" << name << "\" is longer than 31 characters\n";
            failed = true;
        } else if (!read_whole(path, entry.data) || entry.data.size() > PACKAGE_MAX_ENTRY_SIZE) {
            errors << path << ": cannot read the file, or it is empty or larger than 16 MiB\n";
            failed = true;
        } else {
            out << type_name(type) << " \"" << name << "\" from " << path << "\n";
            recipe.entries.push_back(std::move(entry));
        }
    };
    // Gives the name as the folder holds it, from the first pattern that matches, or "" when none
    // does.
    auto first_file = [&](const std::string& sub, std::initializer_list<const char*> patterns) -> std::string {
        for (const char* pattern : patterns) {
            std::vector<std::string> names = matching_files(sub, pattern);
            if (!names.empty()) return names.front();
        }
        return "";
    };

    const std::string picture = first_file(folder, {"loading.tga", "loading.dds", "loading.jpg", "loading.bmp"});
    // Has to be added before everything else, because a loading picture counts only as entry 0.
    if (!picture.empty()) add(PACKAGE_LOADING_PICTURE, folder + "\\" + picture, "loading");
    for (const FolderKind& kind : folder_kinds) {
        const std::string sub = folder + "\\" + kind.sub_folder;
        std::vector<std::string> titles;  // of textures: the first of a title keeps it, as the loader does
        for (const char* pattern : kind.patterns)
            for (const std::string& file : matching_files(sub, pattern)) {
                const std::string title = title_of(file);
                // A null extension marks the texture rows, the only ones where several extensions
                // can give the same title.
                if (!kind.extension) {
                    // Case is ignored, so "Sea.tga" blocks "sea.dds". The titles start anew for
                    // each row, so the two texture folders may share one.
                    if (std::any_of(titles.begin(), titles.end(),
                                    [&](const std::string& t) { return equals_ignore_case(t.c_str(), title.c_str()); })) {
                        out << "skipped " << sub << "\\" << file << ": a texture of that title is packed already\n";
                        continue;
                    }
                    titles.push_back(title);
                }
                // The title goes in whole, so a quality suffix in the file name becomes part of
                // the entry's name, where judge_package looks for it.
                add(kind.type, sub + "\\" + file, title);
            }
    }
    // The object "fase" lies in the folder itself and not in "Objetos", so the table above does
    // not cover it.
    if (!first_file(folder, {"fase.qzo"}).empty()) add(PACKAGE_SCENE_OBJECT, folder + "\\" + first_file(folder, {"fase.qzo"}), "fase");
    for (const std::string& file : matching_files(folder + "\\sequencias", "*.qzs"))
        add(PACKAGE_SEQUENCE, folder + "\\sequencias\\" + file, title_of(file));
    // Comes after the objects and sequences, which the level's reader looks up as it goes.
    const std::string level_name = first_file(folder, {"fase.qzf"});
    if (!level_name.empty()) {
        add(PACKAGE_LEVEL, folder + "\\" + level_name, "fase");
        Bytes level;
        std::string music[2];
        // The file is read a second time, because add has moved its bytes into the recipe. When no
        // names can be found the level is packed without music, and that is no failure.
        if (read_whole(folder + "\\" + level_name, level) && level_music_names(level, music))
            for (int i = 0; i < 2; ++i) {
                if (music[i].empty()) continue;
                if (!is_safe_entry_name(music[i].c_str())) {
                    errors << "the level names the music \"" << music[i] << "\", which is no file name\n";
                    failed = true;
                    continue;
                }
                // Relies on the two level music types having consecutive values. A track that the
                // level names but the folder lacks makes the whole pack fail.
                add(PACKAGE_LEVEL_MUSIC_1 + i, folder + "\\musicas\\" + music[i] + ".ogg", music[i]);
            }
    }
    if (!first_file(folder + "\\musicas", {"menu.ogg"}).empty())
        add(PACKAGE_MENU_MUSIC, folder + "\\musicas\\" + first_file(folder + "\\musicas", {"menu.ogg"}), "menu");

    // Both checks stand before the output is opened, so a failed pack leaves an existing package
    // as it was.
    if (failed) return 1;
    if (recipe.entries.empty() || recipe.entries.size() > PACKAGE_MAX_ENTRIES) {
        errors << folder_argument << ": " << recipe.entries.size() << " resource file(s); a package holds 1 to "
               << PACKAGE_MAX_ENTRIES << "\n";
        return 1;
    }
    // The package is built whole in memory and then written in one go.
    const Bytes bytes = content::write_package(recipe);
    FileStream file;
    if (!file.open(loader_path(out_path).c_str(), FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS | FILE_MODE_SEQUENTIAL) ||
        !file.write(static_cast<u32>(bytes.size()), bytes.data())) {
        errors << "cannot write " << out_path << "\n";
        return 1;
    }
    out << recipe.entries.size() << " entries, " << bytes.size() << " bytes written to " << out_path << "\n";
    return 0;
}

// Writes each entry to the place where pack_folder would look for it. It stops at the first error,
// and files written by then stay in the folder.
int unpack_package(const std::string& path, const std::string& folder_argument, std::ostream& out,
                   std::ostream& errors) {
    const std::string folder = loader_path(folder_argument);
    PackageReader reader;
    clear_scene_read_failure();
    if (!reader.open(loader_path(path).c_str())) {
        errors << path << ": " << scene_read_failure() << "\n";
        return 1;
    }
    // A folder that exists already is accepted. CreateDirectoryA makes only the last part of a
    // path, so the parent has to exist.
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        errors << "cannot create " << folder_argument << "\n";
        return 1;
    }
    std::set<std::string> written;  // lower case: the game finds files without regard to case
    for (u32 i = 0; i < reader.entry_count; ++i) {
        PackageEntryHeader header;
        u8* data = nullptr;
        if (!reader.read_header(&header) || !reader.read_data(header, &data)) {
            errors << path << ": " << scene_read_failure() << "\n";
            return 1;
        }
        // Copied so that the block from read_data can be freed at once, ahead of the many exits
        // below.
        Bytes bytes(data, data + header.size);
        std::free(data);
        const std::string name = header.name;
        // Must come before the name is joined to a path, or an entry could be written outside the
        // folder.
        if (!is_safe_entry_name(header.name)) {
            errors << path << ": entry " << i << " is named \"" << name
                   << "\", which is no file name (separators and \"..\" are refused)\n";
            return 1;
        }
        std::string sub, file;
        switch (header.type) {
        case PACKAGE_LOADING_PICTURE: file = name + "." + image_extension(bytes); break;
        case PACKAGE_SCENE_OBJECT:
            // The object "fase" goes into the folder itself, as pack_folder expects; other objects
            // fall through to the table.
            if (equals_ignore_case(header.name, "fase")) {
                file = "fase.qzo";
                break;
            }
            [[fallthrough]];
        case PACKAGE_TEXTURE_1:
        case PACKAGE_TEXTURE_2:
        case PACKAGE_MATERIAL:
        case PACKAGE_PARTICLE_SYSTEM:
        case PACKAGE_SOUND:
            // The table that packing uses gives the sub-folder and extension, so both directions
            // stay in step.
            for (const FolderKind& kind : folder_kinds)
                if (kind.type == header.type) {
                    sub = kind.sub_folder;
                    file = name + "." + (kind.extension ? kind.extension : image_extension(bytes));
                }
            break;
        case PACKAGE_SEQUENCE: sub = "sequencias", file = name + ".qzs"; break;
        case PACKAGE_LEVEL: file = name + ".qzf"; break;
        case PACKAGE_LEVEL_MUSIC_1:
        case PACKAGE_LEVEL_MUSIC_2:
        case PACKAGE_MENU_MUSIC: sub = "musicas", file = name + ".ogg"; break;
        // The continue belongs to the loop over the entries, so nothing is written for an unknown
        // type.
        default: out << "skipped entry " << i << " \"" << name << "\" of type " << header.type << "\n"; continue;
        }
        std::string relative = sub.empty() ? file : sub + "\\" + file;
        std::string key = relative;
        lowercase_text(key.data());
        // insert reports whether the key was new. Entries "Sea" and "sea" of one kind share a key,
        // and the second is refused before it can overwrite the first.
        if (!written.insert(key).second) {
            errors << path << ": entry " << i << " would write " << relative << " a second time\n";
            return 1;
        }
        // Made when an entry first needs it; for later entries it exists already, which is
        // accepted.
        if (!sub.empty() && !CreateDirectoryA((folder + "\\" + sub).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            errors << "cannot create " << folder + "\\" + sub << "\n";
            return 1;
        }
        FileStream target;
        // An empty entry still creates its file; only the write is left out.
        if (!target.open((folder + "\\" + relative).c_str(), FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS | FILE_MODE_SEQUENTIAL) ||
            (!bytes.empty() && !target.write(static_cast<u32>(bytes.size()), bytes.data()))) {
            errors << "cannot write " << relative << "\n";
            return 1;
        }
        out << relative << "\n";
    }
    return 0;
}
