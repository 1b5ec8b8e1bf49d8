// The program's one sound player: loaded effects by name, 64 voices in 2D or 3D with handles,
// the effects volume, the deferred 3D listener, pause and resume, and the streamed music.
#pragma once

#include "compat/dsound/dsound.h"
#include "compat/win32/windows.h"
#include "platform/id_object.h"
#include "platform/ogg_decoder.h"
#include "platform/pointer_list.h"
#include "platform/stream.h"
#include "platform/types.h"

// play_count x 256 + voice slot; 0 means that nothing was played.
using SoundId = u32;

inline constexpr u32 VOICE_COUNT = 64;
inline constexpr SoundId VOICE_UNUSED_ID = 0xFEDCBA98;
inline constexpr u32 MUSIC_CHUNK_BYTES = 4096;
inline constexpr u32 MUSIC_CHUNK_COUNT = 64;
inline constexpr u32 MUSIC_RING_BYTES = MUSIC_CHUNK_BYTES * MUSIC_CHUNK_COUNT;  // 0x40000

struct Voice {
    IDirectSoundBuffer* buffer = nullptr;  // a duplicate of a loaded sound; null when free
    IDirectSound3DBuffer* buffer3d = nullptr;
    f32 x = 0, y = 0, z = 0;  // the last position given
    SoundId id = VOICE_UNUSED_ID;
    u8 paused = 0;
    u8 loop = 0;
};

struct SoundEntry {
    char name[32];
    IDirectSoundBuffer* buffer;  // mono, 16-bit, at the manager's rate
};

// The DirectSound attenuation of a linear volume: -((1 - v) x 100)^2 hundredths of a decibel,
// truncated toward zero; v is clamped to 0..1 first. 1 gives 0, 0.5 gives -2500, 0 gives -10000.
LONG volume_curve(f32 v);

class SoundManager : public IdObject {
public:
    SoundManager() = default;
    ~SoundManager() { release_all(); }
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Starts DirectSound; a failure (no sound device) leaves the manager stopped and the game silent.
    void init(HWND window, bool high_quality, bool use_3d);
    void release_all();

    bool load_sound_file(const char* path);
    bool load_sound(Stream* wav, const char* name);
    SoundEntry* find_sound(const char* name);

    SoundId play_sound(const char* name, bool loop);
    SoundId play_sound_3d(const char* name, f32 x, f32 y, f32 z, f32 min_distance, bool loop, f32 priority);
    void stop_sound(SoundId id);
    void move_sound(SoundId id, f32 x, f32 y, f32 z, f32 velocity_scale);
    void set_sound_volume(SoundId id, f32 v);
    void set_effects_volume(f32 v);

    void commit_3d_settings();
    void set_distance_factor(f32 factor);
    void set_listener_orientation(f32 front_x, f32 front_y, f32 front_z, f32 top_x, f32 top_y, f32 top_z);
    void set_listener_position(f32 x, f32 y, f32 z, f32 velocity_x, f32 velocity_y, f32 velocity_z);

    void pause_all();
    void resume_all();

    // Music.
    void start_music(const void* ogg_data, u32 size);
    void play_music();
    void stop_music();
    void update_music();
    void set_music_fade(f32 v);
    void set_music_volume(f32 v);

    u32 play_count = 0;
    IDirectSound8* direct_sound = nullptr;
    IDirectSound3DListener* listener = nullptr;
    Voice voices[VOICE_COUNT];
    PointerList sounds;  // of SoundEntry, owned

    IDirectSoundBuffer* music_buffer = nullptr;
    OggDecoder ogg_decoder;
    u32 music_chunk = 0;
    f32 music_fade = 0;
    f32 music_volume = 1.0f;

    u8 high_quality = 1;
    u8 use_3d = 0;
    f32 effects_volume = 0;

private:
    // The voice that holds a current handle, or null (0, a slot above 63, an expired handle).
    Voice* current_voice(SoundId id);
    void release_voice(Voice& voice);
    bool voice_playing(const Voice& voice);
    int choose_voice();
    u32 rate() const { return high_quality ? 44100 : 22050; }
    void apply_music_volume();
    int decode_music(void* destination, int bytes);
};

// The program-wide player, built with the other program-wide objects.
extern SoundManager sound_manager;
