/*
 * Keeps loaded textures as heap entries in a list and finds their slot ids by alias. load_file
 * derives an alias from the path and joins the in-memory route, which loads the texture into a
 * slot and then appends the entry. The registry owns both entry and slot, so remove and clear
 * release the two together. Lookup, removal and clearing share the list's one cursor, so none of
 * them may be called during a walk over entries.
 */
#include "render/texture_registry.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/text.h"
#include "render/device.h"

namespace {

constexpr u32 ALIAS_SIZE = 32;
constexpr u32 FILE_READ_MODE = 0x81;  // read, sequential

}  // namespace

TextureRegistry::TextureRegistry() = default;

TextureRegistry::~TextureRegistry() { clear(); }

TextureEntry* TextureRegistry::find(char* alias) {
    if (!alias) return nullptr;
    lowercase_text(alias);
    entries.rewind();
    while (void* p = entries.get_next()) {
        TextureEntry* e = static_cast<TextureEntry*>(p);
        if (equals_ignore_case(e->alias, alias)) return e;
    }
    return nullptr;
}

TextureId TextureRegistry::find_id(const char* alias, TextureId missing) {
    char name[ALIAS_SIZE];
    // find writes to its argument, so the const alias is copied first. The copy is cut as stored
    // aliases are, so a 35-character name still meets its entry.
    copy_text_bounded(name, alias, ALIAS_SIZE);
    const TextureEntry* entry = find(name);
    return entry ? entry->id : missing;
}

TextureEntry* TextureRegistry::add_texture(const void* data, u32 size, const char* alias) {
    return add_texture_limited(data, size, 0, alias);
}

TextureEntry* TextureRegistry::add_texture_limited(const void* data, u32 size, u32 max_size, const char* alias) {
    if (!alias) return nullptr;
    const bool dudv = std::strstr(alias, "_dudv") != nullptr;
    TextureEntry* entry = new (std::nothrow) TextureEntry{};
    if (!entry) return nullptr;  // "Impossivel alocar memoria."
    copy_text_bounded(entry->alias, alias, ALIAS_SIZE);
    // This lookup also lower-cases entry->alias in place, which is how the stored alias gets its
    // lower case.
    if (find(entry->alias)) {  // "Apelido ja usado."
        delete entry;
        return nullptr;
    }
    ImageInfo scratch;
    if (!load_texture_from_memory(data, size, dudv, reduced_textures != 0, max_size, &scratch, &entry->id)) {
        delete entry;  // "Impossivel carregar textura."
        return nullptr;
    }
    if (!entries.append(entry)) {
        // "Impossivel registrar textura.": the texture would be out of reach, so it goes too.
        release_texture_slot(entry->id);
        delete entry;
        return nullptr;
    }
    return entry;
}

TextureEntry* TextureRegistry::load_file(const char* path) {
    if (!path) return nullptr;
    char alias[40];
    split_path(path, alias, sizeof alias, nullptr, 0, nullptr, 0);
    lowercase_text(alias);
    // A loose "name_QL3" is registered as "name", as a package entry of that name would be.
    parse_quality_suffix(alias);

    FileStream file;
    if (!file.open(path, FILE_READ_MODE)) return nullptr;
    const u32 size = file.get_size();
    if (size == 0) return nullptr;
    std::vector<u8> buffer;
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!file.read_at(0, size, buffer.data())) return nullptr;
    file.close();
    return add_texture(buffer.data(), size, alias);
}

bool TextureRegistry::remove(const char* alias) {
    if (!alias) return false;
    entries.rewind();
    while (void* p = entries.get_next()) {
        TextureEntry* e = static_cast<TextureEntry*>(p);
        if (!equals_ignore_case(e->alias, alias)) continue;
        // Unlinked before the delete, so the list does not keep a pointer to a freed entry.
        entries.remove_current();
        release_texture_slot(e->id);
        delete e;
        return true;
    }
    return false;
}

void TextureRegistry::clear() {
    entries.rewind();
    while (void* p = entries.get_next()) {
        TextureEntry* e = static_cast<TextureEntry*>(p);
        release_texture_slot(e->id);
        delete e;
    }
    entries.clear();
    // The slots have just been released, so the four stages go back to slot 0, the default
    // texture.
    for (u32 stage = 0; stage < 4; ++stage) bind_texture(stage, 0, false, false);
}

// Read when a texture is loaded, so entries already in the list are unaffected.
void TextureRegistry::set_reduced_textures(bool reduced) { reduced_textures = reduced ? 1 : 0; }
