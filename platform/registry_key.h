// The holder of one open registry key through which every settings reader and writer goes.
// Every get and set returns false when no key is held.
#pragma once

#include "compat/win32/windows.h"
#include "platform/types.h"

// The settings key and the names of its values.
inline constexpr const char* SETTINGS_KEY = "Software\\Korvan\\Beta";
inline constexpr const char* SETTING_RESOLUTION = "Resolu\xE7\xE3o";
inline constexpr const char* SETTING_FULL_SCREEN = "Tela cheia";
inline constexpr const char* SETTING_LIGHTS = "Luzes";
inline constexpr const char* SETTING_SHADOWS = "Sombras";
inline constexpr const char* SETTING_EFFECTS = "Efeitos";
inline constexpr const char* SETTING_REDUCED_TEXTURES = "RedTex";
inline constexpr const char* SETTING_SOUND_3D = "Som3D";
inline constexpr const char* SETTING_QUALITY = "Qualidade";
inline constexpr const char* SETTING_SOUND_QUALITY = "QlSom";
inline constexpr const char* SETTING_SOUND_VOLUME = "Volume som";
inline constexpr const char* SETTING_MUSIC_VOLUME = "Volume musica";
inline constexpr const char* SETTING_HIT_AREAS = "Area de impacto";
inline constexpr const char* SETTING_LEVEL = "fase";

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens the subkey, creating it when absent; 0 on failure (the held key stays).
    HKEY create(HKEY root, const char* subkey);
    // Opens an existing subkey; 0 on failure (the held key stays).
    HKEY open(HKEY root, const char* subkey);
    LONG close();

    bool set_byte(const char* name, u8 value);
    bool set_dword(const char* name, u32 value);
    bool set_string(const char* name, const char* text);
    // A value of another type or size is refused and `out` is left as it was.
    bool get_byte(const char* name, u8* out);
    bool get_dword(const char* name, u32* out);
    // Reads at most `size` bytes; the result is always terminated within them.
    bool get_string(const char* name, char* out, u32 size);

    HKEY key = nullptr;
};

// Creates the settings key and writes every default; the key stays open in `key`.
void write_default_settings(RegistryKey* key);
