// Resource packages (".uni") and loose resource folders: how a screen or a level gets its
// textures, materials, particle systems, sounds, scene objects, sequences, level file and music.
//
// A package is a u32 entry count (1..4096) and that many entries back to back, little-endian:
//   u32 header_checksum | u32 size | u32 type | char name[32] | u32 data_checksum | size bytes
// The 8 name words and the size / 4 whole data words are stored exclusive-or'ed with
// package_scramble_word; a data tail of 1 to 3 bytes is stored plain. Sums modulo 2^32 over the
// stored words: header_checksum = size + type + the name words; data_checksum =
// header_checksum + the whole data words (the tail is not summed).
#pragma once

#include "platform/stream.h"
#include "platform/types.h"

struct TextureEntry;

// The fixed word of the package scramble. It is part of the file format, shared by the reader
// and every package writer (content/package_writer.h), and no secret: it only keeps the data
// from being read as plain files. Changing it makes every existing package unreadable.
inline constexpr u32 package_scramble_word = 0x9E3779B9;

inline constexpr u32 PACKAGE_MAX_ENTRIES = 4096;
inline constexpr u32 PACKAGE_MAX_ENTRY_SIZE = 0x1000000;  // 16 MiB
inline constexpr u32 PACKAGE_NAME_SIZE = 32;
inline constexpr u32 PACKAGE_ENTRY_HEADER_SIZE = 48;  // through the data checksum

enum PackageEntryType : u32 {
    PACKAGE_LOADING_PICTURE = 0,  // only as the first entry, for load_package_loading_picture
    PACKAGE_TEXTURE_1 = 1,        // a texture (the loose "texturas" folder)
    PACKAGE_TEXTURE_2 = 2,        // a texture, handled as 1 (the loose "fundo" folder)
    PACKAGE_MATERIAL = 3,         // ".MQZ"
    PACKAGE_PARTICLE_SYSTEM = 4,  // ".QZP"
    PACKAGE_SOUND = 5,            // ".WAV"
    PACKAGE_SCENE_OBJECT = 6,     // ".QZO"
    PACKAGE_SEQUENCE = 7,         // ".qzs"
    PACKAGE_LEVEL = 8,            // "fase.qzf"
    PACKAGE_LEVEL_MUSIC_1 = 9,    // Ogg Vorbis
    PACKAGE_LEVEL_MUSIC_2 = 10,   // Ogg Vorbis
    PACKAGE_MENU_MUSIC = 11,      // Ogg Vorbis; 12 and above are verified and dropped
};
inline constexpr u32 PACKAGE_ENTRY_TYPE_COUNT = 12;

// ---- the format ---------------------------------------------------------------------------

// The sum of `count` stored little-endian words at `bytes`, each turned back into its plain word
// in place.
u32 unscramble_package_words(u8* bytes, u32 count);

// One entry's header as read: the name unscrambled and terminated inside its 32 bytes.
struct PackageEntryHeader {
    u32 header_checksum;
    u32 size;
    u32 type;
    u32 sum;  // the running checksum: header_checksum once the header is verified
    char name[PACKAGE_NAME_SIZE];
};

// Reads a package entry by entry through a file stream, verifying as it goes. Each false result
// leaves the reason in scene_read_failure (the loaders themselves give no message).
class PackageReader {
public:
    // Opens the file and reads its entry count, which must be 1..4096.
    bool open(const char* path);
    // The same over a stream that the caller keeps alive (from its current position).
    bool open(Stream* stream);
    // The next entry's header and name: false on a short read, a size above 16 MiB or a header
    // checksum that does not match.
    bool read_header(PackageEntryHeader* header);
    // Passes over the current entry's data checksum and data, unread and unchecked.
    bool skip_data(const PackageEntryHeader& header);
    // The current entry's data, unscrambled, into a new buffer of header.size bytes (at least
    // one byte is allocated) that the caller frees with std::free; false on a short read or a
    // data checksum that does not match (nothing is then allocated).
    bool read_data(const PackageEntryHeader& header, u8** data);

    u32 entry_count = 0;
    u32 entries_read = 0;  // headers read so far

private:
    FileStream file;
    Stream* stream = nullptr;
};

// ---- loading into the program-wide owners ---------------------------------------------------

// Every entry of the package to its owner; true when every entry was read. Entries read before a
// failure stay loaded.
bool load_resource_package(const char* path);
// The package's first entry as a texture when it is a loading picture, else null.
TextureEntry* load_package_loading_picture(const char* path);
// The first u32 of the file (a package's entry count); 0 when it cannot be opened.
u32 read_package_entry_count(const char* path);

// True when the name (a package entry's or a file's title, its "_QL" suffix cut off in place)
// is meant for the effective quality level.
bool passes_quality_filter(char* name);

// The loose folders under base, in this order; each stops at its first failed file with its
// message in error_text (31 bytes at most) and false. A missing sub-folder loads nothing.
bool load_resource_folders(const char* base, char* error_text);
bool load_texture_folder(const char* base, char* error_text);     // "\texturas\"
bool load_background_folder(const char* base, char* error_text);  // "\fundo\"
bool load_material_folder(const char* base, char* error_text);    // "\materiais\"
bool load_particle_folder(const char* base, char* error_text);    // "\particulas\"
bool load_sound_folder(const char* base, char* error_text);       // "\sons\"
bool load_object_folder(const char* base, char* error_text);      // "\Objetos\"
// The files that the six loaders' patterns match under base: the loading-screen total.
int count_resource_files(const char* base);

// Dispatches the pending window messages, so that the window lives while loading; a WM_QUIT is
// left queued, with what follows it, for the screen's loop.
void pump_messages();
