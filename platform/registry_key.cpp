/*
 * Reads and writes typed registry values through one held key. create or open fills the key that
 * the set and get methods then use, and close gives it up. The getters read into a local first and
 * touch the caller's memory once the query and the type check have passed.
 */
#include "platform/registry_key.h"

#include <cstring>
#include <vector>

HKEY RegistryKey::create(HKEY root, const char* subkey) {
    HKEY result = nullptr;
    char empty_class[1] = "";
    if (RegCreateKeyExA(root, subkey, 0, empty_class, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &result,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    key = result;
    return result;
}

HKEY RegistryKey::open(HKEY root, const char* subkey) {
    HKEY result = nullptr;
    if (RegOpenKeyExA(root, subkey, 0, KEY_ALL_ACCESS, &result) != ERROR_SUCCESS) return nullptr;
    key = result;
    return result;
}

LONG RegistryKey::close() {
    LONG result = key ? RegCloseKey(key) : 0;
    // Cleared so that the destructor does not close the same handle again.
    key = nullptr;
    return result;
}

bool RegistryKey::set_byte(const char* name, u8 value) {
    return key && RegSetValueExA(key, name, 0, REG_BINARY, &value, 1) == ERROR_SUCCESS;
}

bool RegistryKey::set_dword(const char* name, u32 value) {
    // Lowest byte first, as REG_DWORD is stored: 0x12345678 becomes 78 56 34 12. get_dword puts
    // the bytes together in the same order.
    BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                     static_cast<BYTE>(value >> 24)};
    return key && RegSetValueExA(key, name, 0, REG_DWORD, bytes, 4) == ERROR_SUCCESS;
}

bool RegistryKey::set_string(const char* name, const char* text) {
    if (!key || !text) return false;
    // The terminator is counted in: "640x480" is stored as 8 bytes.
    auto size = static_cast<DWORD>(std::strlen(text) + 1);
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size) == ERROR_SUCCESS;
}

// The stored type is checked: a DWORD is no byte, and a byte is no text.
bool RegistryKey::get_byte(const char* name, u8* out) {
    if (!key || !out) return false;
    BYTE value = 0;
    // A longer value already fails the query with ERROR_MORE_DATA; an empty one is caught by the
    // size test below.
    DWORD type = 0, size = 1;
    if (RegQueryValueExA(key, name, nullptr, &type, &value, &size) != ERROR_SUCCESS) return false;
    if (type != REG_BINARY || size != 1) return false;
    *out = value;
    return true;
}

bool RegistryKey::get_dword(const char* name, u32* out) {
    if (!key || !out) return false;
    BYTE bytes[4] = {};
    DWORD type = 0, size = 4;
    if (RegQueryValueExA(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS) return false;
    if (type != REG_DWORD || size != 4) return false;
    *out = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<u32>(bytes[3]) << 24;
    return true;
}

bool RegistryKey::get_string(const char* name, char* out, u32 size) {
    if (!key || !out || size == 0) return false;
    // A text that does not fit in size bytes fails the query and is not cut. The buffer starts
    // zeroed and is copied whole, so on success all size bytes of out are written.
    std::vector<char> text(size, 0);
    DWORD type = 0, stored = size;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &stored) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // A stored text need not end in its terminator; the result always does.
    text[stored < size ? stored : size - 1] = 0;
    std::memcpy(out, text.data(), size);
    return true;
}

// No result is looked at: when no key is held after create, each set returns false and writes
// nothing.
void write_default_settings(RegistryKey* key) {
    key->create(HKEY_LOCAL_MACHINE, SETTINGS_KEY);
    key->set_string(SETTING_RESOLUTION, "640x480");
    key->set_byte(SETTING_FULL_SCREEN, 1);
    key->set_byte(SETTING_LIGHTS, 1);
    key->set_byte(SETTING_SHADOWS, 1);
    key->set_byte(SETTING_EFFECTS, 1);
    key->set_byte(SETTING_REDUCED_TEXTURES, 0);
    key->set_byte(SETTING_SOUND_3D, 1);
    key->set_dword(SETTING_QUALITY, 4);
    key->set_dword(SETTING_SOUND_QUALITY, 100);
    key->set_dword(SETTING_SOUND_VOLUME, 100);
    key->set_dword(SETTING_MUSIC_VOLUME, 100);
}
