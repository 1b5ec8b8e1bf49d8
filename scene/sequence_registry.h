// The level's sequences by name, read from ".qzs" files or package entries, and the expansion
// of a level file's sequence lists into level instances. Sequences are only resolved to objects
// and behaviours when a level expands them.
#pragma once

#include "platform/id_object.h"
#include "platform/pointer_list.h"
#include "platform/stream.h"
#include "platform/types.h"

inline constexpr u32 SEQUENCE_MAX_DURATION = 400;  // seconds
inline constexpr u32 SEQUENCE_MAX_RECORDS = 1024;
inline constexpr u32 SEQUENCE_MAX_NAMES = 1024;     // of each name table
inline constexpr u32 SEQUENCE_RECORD_SIZE = 44;     // the level file's instance record
inline constexpr u32 SEQUENCE_NAME_SIZE = 32;
inline constexpr u32 SEQUENCE_GROUP_LIMIT = 100;    // a group holds fewer names than this

struct SequenceEntry {
    u32 tick_offset;
    char object[32];     // always terminated
    char behaviour[32];  // always terminated
    f32 x;               // file units: the level places the instance
    f32 z;
    u32 type;
    u32 params[4];
};
static_assert(sizeof(SequenceEntry) == 96);

// One heap block: this header, then `count` entries.
struct Sequence {
    char name[32];  // at most 31 characters
    u32 duration;   // seconds
    u32 count;
    SequenceEntry* entries() { return reinterpret_cast<SequenceEntry*>(this + 1); }
    const SequenceEntry* entries() const { return reinterpret_cast<const SequenceEntry*>(this + 1); }
};
static_assert(sizeof(Sequence) % alignof(SequenceEntry) == 0);

// The form of add_level_instance; its result is not used.
using SequenceInstanceCallback = u32 (*)(u32 tick, const char* object, const char* behaviour, f32 x, f32 z,
                                         u32 type, const u32 params[4]);

class SequenceRegistry : public IdObject {
public:
    SequenceRegistry() = default;
    ~SequenceRegistry() { clear(); }
    SequenceRegistry(const SequenceRegistry&) = delete;
    SequenceRegistry& operator=(const SequenceRegistry&) = delete;

    // The first sequence named so without regard to case, else null.
    Sequence* find(const char* name);
    // One ".qzs" file from its header on, registered under name (its quality suffix already
    // cut). False for a name already loaded (nothing is read then) and for a refused file;
    // scene_read_failure says why.
    bool parse(Stream* stream, const char* name);
    // Under the file's title without its "_QL" suffix.
    bool load_file(const char* path);
    void clear();
    // Expands a level file's sequence list of `length` bytes (the blob may be padded beyond
    // them; nothing past `length` is read). Length 0 is an empty list. False for a list that
    // ends inside a field, a group of 100 names or more, or a name that is not loaded; the
    // callbacks already made stay made.
    bool expand_list(const u32* blob, u32 length, SequenceInstanceCallback callback);

    PointerList sequences;  // of Sequence, owned (std::free)
};

// The level's sequences (built with the other program-wide objects).
extern SequenceRegistry sequence_registry;

// Loads every dir + "\sequencias\*.qzs" that the quality filter lets through into the registry
// (the game's, or the data tool's own); throws the message text "Impossivel carregar Sequencia."
// when one is refused (the caller's load catches it). A missing folder loads nothing.
void load_sequence_folder(const char* dir, SequenceRegistry& into = sequence_registry);
