// The ".qzs" reader and the expansion of sequence lists. The reader keeps its messages to
// itself and reports by result; scene_read_failure keeps the last message for the data tools.
#include "scene/sequence_registry.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "compat/crt/rand.h"
#include "platform/text.h"
#include "scene/read_failure.h"

namespace {

struct SequenceFault {
    const char* text;
};

[[noreturn]] void fail(const char* text) { throw SequenceFault{text}; }

struct FileRecord {
    i32 tick_offset;
    i32 object_index;
    i32 behaviour_index;
    f32 x, z;
    u32 type;
    u32 params[4];
};

// A short read of a field is not checked: it reads as 0.
u32 read_u32(Stream& s) { return s.has_bytes(4) ? s.read_u32() : 0; }
f32 read_f32(Stream& s) { return s.has_bytes(4) ? s.read_f32() : 0.0f; }

// `count` name fields; a field that the file ends in reads as zeros, and each is terminated
// inside its 32 bytes.
void read_names(Stream& s, u32 count, std::vector<char>& table) {
    table.assign(static_cast<size_t>(count) * SEQUENCE_NAME_SIZE, 0);
    for (u32 i = 0; i < count; ++i) {
        char* name = table.data() + static_cast<size_t>(i) * SEQUENCE_NAME_SIZE;
        if (s.has_bytes(SEQUENCE_NAME_SIZE)) s.read(SEQUENCE_NAME_SIZE, name);
        name[SEQUENCE_NAME_SIZE - 1] = 0;
    }
}

// Little-endian reads inside the first `length` bytes of a list blob.
class ListReader {
public:
    ListReader(const u32* blob, u32 length) : bytes(reinterpret_cast<const u8*>(blob)), length(length) {}
    bool read_u32(u32& out) {
        if (!bytes || length - cursor < 4) return false;
        std::memcpy(&out, bytes + cursor, 4);
        cursor += 4;
        return true;
    }
    // A 32-byte name, terminated in a buffer of 33 (a name without terminator matches nothing
    // longer than 31 characters that the registry holds).
    bool read_name(char (&out)[SEQUENCE_NAME_SIZE + 1]) {
        if (!bytes || length - cursor < SEQUENCE_NAME_SIZE) return false;
        std::memcpy(out, bytes + cursor, SEQUENCE_NAME_SIZE);
        out[SEQUENCE_NAME_SIZE] = 0;
        cursor += SEQUENCE_NAME_SIZE;
        return true;
    }

private:
    const u8* bytes;
    u32 length;
    u32 cursor = 0;
};

// An index from 0 .. k - 1 out of rand(); the clamp only matters with a generator whose results
// exceed 32767.
u32 shuffle_index(f32 f, u32 k) {
    const f32 value = static_cast<f32>(crt::rand()) * f * (1.0f / 32767.0f);
    u32 index = value > 0.0f ? static_cast<u32>(value) : 0;
    return index < k ? index : k - 1;
}

}  // namespace

Sequence* SequenceRegistry::find(const char* name) {
    if (!name) return nullptr;
    sequences.rewind();
    while (void* p = sequences.get_next()) {
        Sequence* sequence = static_cast<Sequence*>(p);
        if (equals_ignore_case(sequence->name, name)) return sequence;
    }
    return nullptr;
}

bool SequenceRegistry::parse(Stream* stream, const char* name) {
    if (!stream || !name) return false;
    if (find(name)) {
        set_scene_read_failure("a sequence named \"%.31s\" is already loaded", name);
        return false;
    }
    Sequence* sequence = nullptr;
    try {
        Stream& s = *stream;
        char header[8];
        if (s.has_bytes(8)) s.read(8, header);
        const i32 duration = static_cast<i32>(read_u32(s));
        if (duration < 1 || duration > static_cast<i32>(SEQUENCE_MAX_DURATION)) fail("Dura\xE7\xE3o invalida");

        const u32 record_count = read_u32(s);
        if (record_count > SEQUENCE_MAX_RECORDS) fail("Excesso de instancias.");
        std::vector<FileRecord> records;
        try {
            records.resize(record_count);
        } catch (const std::bad_alloc&) {
            fail("Impossivel alocar memoria");
        }
        for (FileRecord& r : records) {
            r.tick_offset = static_cast<i32>(read_u32(s));
            r.object_index = static_cast<i32>(read_u32(s));
            r.behaviour_index = static_cast<i32>(read_u32(s));
            r.x = read_f32(s);
            r.z = read_f32(s);
            r.type = read_u32(s);
            read_u32(s);  // reserved
            for (u32& p : r.params) p = read_u32(s);
        }

        const size_t block = sizeof(Sequence) + sizeof(SequenceEntry) * static_cast<size_t>(record_count);
        sequence = static_cast<Sequence*>(std::calloc(1, block));
        if (!sequence) fail("Impossivel alocar memoria");
        copy_text_bounded(sequence->name, name, sizeof sequence->name);
        sequence->duration = static_cast<u32>(duration);

        std::vector<char> object_names, behaviour_names;
        const u32 object_count = read_u32(s);
        if (object_count > SEQUENCE_MAX_NAMES) fail("Excesso de nomes.");
        read_names(s, object_count, object_names);
        const u32 behaviour_count = read_u32(s);
        if (behaviour_count > SEQUENCE_MAX_NAMES) fail("Excesso de comportamentos.");
        read_names(s, behaviour_count, behaviour_names);

        // A record with a negative tick or index is the file's way of leaving a slot unused: it
        // is dropped, and the sequence counts only the entries that can reach the level. An
        // index past its name table names nothing that the file holds: the file is refused.
        u32 count = 0;
        for (const FileRecord& r : records) {
            if (r.tick_offset < 0 || r.object_index < 0 || r.behaviour_index < 0) continue;
            if (static_cast<u32>(r.object_index) >= object_count) fail("Indice de objeto invalido.");
            if (static_cast<u32>(r.behaviour_index) >= behaviour_count) fail("Indice de comportamento invalido.");
            SequenceEntry& e = sequence->entries()[count++];
            e.tick_offset = static_cast<u32>(r.tick_offset);
            std::memcpy(e.object, object_names.data() + static_cast<size_t>(r.object_index) * SEQUENCE_NAME_SIZE,
                        SEQUENCE_NAME_SIZE);
            std::memcpy(e.behaviour,
                        behaviour_names.data() + static_cast<size_t>(r.behaviour_index) * SEQUENCE_NAME_SIZE,
                        SEQUENCE_NAME_SIZE);
            e.x = r.x;
            e.z = r.z;
            e.type = r.type;
            std::memcpy(e.params, r.params, sizeof e.params);
        }
        sequence->count = count;
        if (!sequences.append(sequence)) fail("Impossivel alocar memoria");
        return true;
    } catch (const SequenceFault& fault) {
        std::free(sequence);
        set_scene_read_failure("%s", fault.text);
        return false;
    }
}

bool SequenceRegistry::load_file(const char* path) {
    if (!path) return false;
    char title[40];
    split_path(path, title, sizeof title, nullptr, 0, nullptr, 0);
    parse_quality_suffix(title);
    MemoryFile file;
    if (!file.load(path)) {
        set_scene_read_failure("cannot read the file");
        return false;
    }
    return parse(&file, title);
}

void SequenceRegistry::clear() {
    sequences.rewind();
    while (void* p = sequences.get_next()) std::free(p);
    sequences.clear();
}

bool SequenceRegistry::expand_list(const u32* blob, u32 length, SequenceInstanceCallback callback) {
    if (!callback) return false;
    if (length == 0) return true;
    ListReader list(blob, length);
    u32 offset = 0;  // ticks, running on across groups
    u32 group_count;
    if (!list.read_u32(group_count)) return false;
    for (u32 g = 0; g < group_count; ++g) {
        u32 k;
        if (!list.read_u32(k) || k >= SEQUENCE_GROUP_LIMIT) return false;
        char names[SEQUENCE_GROUP_LIMIT][SEQUENCE_NAME_SIZE + 1];
        for (u32 i = 0; i < k; ++i)
            if (!list.read_name(names[i])) return false;
        if (k == 0) continue;

        u32 perm[SEQUENCE_GROUP_LIMIT];
        for (u32 i = 0; i < k; ++i) perm[i] = i;
        const f32 f = static_cast<f32>(k - 1) + 0.999f;
        for (u32 n = 0; n < 2 * k; ++n) {
            const u32 a = shuffle_index(f, k);
            const u32 b = shuffle_index(f, k);
            const u32 t = perm[a];
            perm[a] = perm[b];
            perm[b] = t;
        }

        for (u32 j = 0; j < k; ++j) {
            const Sequence* sequence = find(names[perm[j]]);
            if (!sequence) return false;
            for (u32 e = 0; e < sequence->count; ++e) {
                const SequenceEntry& entry = sequence->entries()[e];
                callback(entry.tick_offset + offset, entry.object, entry.behaviour, entry.x, entry.z, entry.type,
                         entry.params);
            }
            offset += sequence->duration * 10;
        }
    }
    return true;
}
