// Sequences on any bytes. The first byte picks: 0 reads the rest as a ".qzs" file; any other
// value expands the rest as a level file's sequence list (in a buffer of exactly its length, so
// a read past it is seen) against two loaded sequences, "a" and "b".
#include <cstdint>
#include <cstring>
#include <memory>

#include "compat/crt/rand.h"
#include "content/package_writer.h"
#include "platform/stream.h"
#include "scene/sequence_registry.h"

namespace {

u32 instances = 0;
u32 count_instance(u32, const char* object, const char* behaviour, f32, f32, u32, const u32* params) {
    instances += static_cast<u32>(std::strlen(object) + std::strlen(behaviour)) + params[3];
    return instances;
}

void load(SequenceRegistry& sequences, const char* name, u32 duration) {
    content::SequenceFile file;
    file.duration = duration;
    file.records.push_back({1, 0, 0, 0.0f, 0.0f, 2, {1, 2, 3, 4}});
    file.object_names = {"nave"};
    file.behaviour_names = {"voar"};
    std::vector<u8> bytes = content::write_sequence_file(file);
    MemoryStream stream;
    stream.attach(bytes.data(), static_cast<u32>(bytes.size()));
    sequences.parse(&stream, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0xFFFFFFFFu) return 0;
    const u32 length = static_cast<u32>(size - 1);
    std::unique_ptr<u8[]> exact(new u8[length ? length : 1]);
    std::memcpy(exact.get(), data + 1, length);
    SequenceRegistry sequences;
    if (data[0] == 0) {
        MemoryStream stream;
        stream.attach(exact.get(), length);
        if (sequences.parse(&stream, "s")) {
            Sequence* s = sequences.find("s");
            for (u32 i = 0; i < s->count; ++i) instances += static_cast<u32>(std::strlen(s->entries()[i].object));
        }
        return 0;
    }
    load(sequences, "a", 1);
    load(sequences, "b", 400);
    crt::srand(data[0]);
    sequences.expand_list(reinterpret_cast<const u32*>(exact.get()), length, count_instance);
    return 0;
}
