// The menu music kept in memory for the stream, and the volumes from the settings.
#include <cstdlib>

#include "game/main_menu.h"
#include "platform/registry_key.h"
#include "platform/sound_manager.h"

namespace {
void* menu_music_data = nullptr;
u32 menu_music_size = 0;
}  // namespace

void start_music_from_memory(const void* data, u32 size) {
    void* previous = menu_music_data;
    menu_music_data = const_cast<void*>(data);
    menu_music_size = size;
    RegistryKey key;
    u32 volume = 100;
    if (key.open(HKEY_LOCAL_MACHINE, SETTINGS_KEY)) key.get_dword(SETTING_MUSIC_VOLUME, &volume);
    sound_manager.start_music(data, size);
    sound_manager.set_music_volume(static_cast<f32>(volume) * 0.01f);
    key.close();
    // A second menu music (two package entries) replaces the first, which the stream no longer reads.
    if (previous && previous != data) std::free(previous);
}

void free_music_memory() {
    if (menu_music_data) std::free(menu_music_data);
    menu_music_data = nullptr;
    menu_music_size = 0;
}

void apply_registry_volumes() {
    RegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, SETTINGS_KEY);
    u32 effects = 100, music = 100;
    key.get_dword(SETTING_SOUND_VOLUME, &effects);
    key.get_dword(SETTING_MUSIC_VOLUME, &music);
    sound_manager.set_effects_volume(static_cast<f32>(effects) * 0.01f);
    sound_manager.set_music_volume(static_cast<f32>(music) * 0.01f);
    key.close();
}
