/*
 * Loads WAV sounds into DirectSound buffers and plays copies of them on a fixed set of voices.
 * init makes the device and, with 3D on, the listener; load_sound converts the samples and adds a
 * named entry to the list; the play methods duplicate an entry's buffer into a free voice and
 * return an id. Later calls find the voice through current_voice, which turns away ids whose voice
 * was freed or reused. A finished voice keeps its buffer until a method looks at it and reclaims
 * it. Moves of voices and listener are deferred until commit_3d_settings.
 */
#include "platform/sound_manager.h"

#include <new>
#include <vector>

#include "platform/text.h"
#include "platform/wav_sound.h"

namespace {

f32 clamp_unit(f32 v) {
    if (!(v >= 0.0f)) return 0.0f;  // NaN too
    return v > 1.0f ? 1.0f : v;
}

}  // namespace

LONG volume_curve(f32 v) {
    // The result is in hundredths of a decibel: 1 gives 0, 0.5 gives -(50 x 50) = -2500, and 0
    // gives -10000, which is DirectSound's silence.
    f32 d = (1.0f - clamp_unit(v)) * 100.0f;
    return static_cast<LONG>(-(d * d));
}

// ---- starting and stopping -------------------------------------------------------

void SoundManager::init(HWND window, bool quality, bool with_3d) {
    release_all();
    high_quality = quality ? 1 : 0;
    use_3d = with_3d ? 1 : 0;
    IDirectSoundBuffer* primary = nullptr;
    auto fail = [&] {
        if (primary) primary->Release();
        release_all();
    };
    if (FAILED(DirectSoundCreate8(nullptr, &direct_sound, nullptr))) {
        direct_sound = nullptr;
        return fail();  // "Não foi possivel criar interface o directsound."
    }
    // DSSCL_PRIORITY is what permits SetFormat on the primary buffer further down.
    if (FAILED(direct_sound->SetCooperativeLevel(window, DSSCL_PRIORITY)))
        return fail();  // "Não foi possivel alterar o cooperative level."
    // The listener can be queried only from a primary buffer made with DSBCAPS_CTRL3D.
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | (use_3d ? DSBCAPS_CTRL3D : 0u), 0, 0, nullptr,
                      DS3DALG_DEFAULT};
    if (FAILED(direct_sound->CreateSoundBuffer(&desc, &primary, nullptr)))
        return fail();  // "Não foi possivel obter buffer primario."
    WAVEFORMATEX format{};
    if (FAILED(primary->GetFormat(&format, sizeof(format), nullptr)))
        return fail();  // "Não foi possivel obter formato do buffer primario."
    format.wBitsPerSample = 16;
    format.nSamplesPerSec = rate();
    format.nBlockAlign = static_cast<WORD>(format.nChannels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (FAILED(primary->SetFormat(&format)))
        return fail();  // "Não foi possivel alterar formato do buffer primario."
    if (use_3d &&
        FAILED(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)))) {
        listener = nullptr;
        return fail();  // "Não foi possivel obter listener."
    }
    // The device keeps the primary buffer; the manager needs only the listener.
    primary->Release();
    // Effects stay silent after init until set_effects_volume is called.
    effects_volume = 0;
    music_fade = 0;
}

// Voices go first, then the loaded entries, and the device last, since the buffers were made from
// it. The list does not own its values, so each entry is deleted before clear frees the nodes.
// play_count is not reset, which keeps ids handed out earlier from matching the next sounds
// played.
void SoundManager::release_all() {
    for (Voice& voice : voices) {
        if (voice.buffer) voice.buffer->Stop();
        release_voice(voice);
        voice.id = 0;
        voice.paused = 0;
    }
    sounds.rewind();
    while (auto* entry = static_cast<SoundEntry*>(sounds.get_next())) {
        if (entry->buffer) entry->buffer->Release();
        delete entry;
    }
    sounds.clear();
    if (listener) listener->Release();
    listener = nullptr;
    stop_music();
    if (direct_sound) direct_sound->Release();
    direct_sound = nullptr;
}

// ---- loading ---------------------------------------------------------------------

bool SoundManager::load_sound_file(const char* path) {
    char title[40];
    if (!split_path(path, title, sizeof(title), nullptr, 0, nullptr, 0)) return false;
    // The title, as parse_quality_suffix leaves it, is the name that play calls have to give.
    parse_quality_suffix(title);
    MemoryFile file;
    if (!file.load(path)) return false;
    return load_sound(&file, title);
}

bool SoundManager::load_sound(Stream* wav, const char* name) {
    if (!direct_sound || !wav || !name) return false;
    WavReader reader;
    WavInfo info;
    if (!reader.open(wav, &info)) return false;
    // Two bytes per converted sample, computed in 64 bits so that the doubling cannot wrap and
    // slip through the range test.
    const u64 bytes = static_cast<u64>(converted_sample_count(info, rate())) * 2;
    if (bytes < DSBSIZE_MIN || bytes > DSBSIZE_MAX) return false;  // "Não foi possivel criar buffer de som."

    std::vector<u8> raw;
    try {
        raw.resize(static_cast<size_t>(info.frames) * info.block_align);
    } catch (const std::bad_alloc&) {
        return false;  // "Impossivel alocar memoria para conter o som."
    }
    if (!reader.read(static_cast<u32>(raw.size()), raw.data())) return false;  // "Erro de leitura do som."
    reader.close();

    // 16-bit mono, so 2 bytes per frame; DirectSound places only mono buffers in 3D. A rate of
    // 22050 would make 44100 bytes per second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, rate(), rate() * 2, 2, 16, 0};
    // SetVolume needs DSBCAPS_CTRLVOLUME; with the mute flag a voice falls silent beyond its
    // maximum distance instead of staying faintly audible.
    DWORD flags = DSBCAPS_CTRLVOLUME | (use_3d ? DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE : 0u);
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), flags, static_cast<DWORD>(bytes), 0, &format, DS3DALG_DEFAULT};
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(direct_sound->CreateSoundBuffer(&desc, &buffer, nullptr)))
        return false;  // "Não foi possivel criar buffer de som."
    void* memory = nullptr;
    DWORD locked = 0;
    if (FAILED(buffer->Lock(0, static_cast<DWORD>(bytes), &memory, &locked, nullptr, nullptr, 0)) || locked != bytes) {
        buffer->Release();
        return false;  // "Impossivel travar buffer."
    }
    convert_wav_samples(raw.data(), info, rate(), static_cast<i16*>(memory));
    if (FAILED(buffer->Unlock(memory, locked, nullptr, 0))) {
        buffer->Release();
        return false;  // "Impossivel destravar buffer."
    }
    auto* entry = new (std::nothrow) SoundEntry;
    // Until the append succeeds each failure has to release the buffer; afterwards release_all
    // does it through the entry. Names are not checked for duplicates: find_sound returns the one
    // loaded first.
    if (!entry || !sounds.append(entry)) {
        delete entry;
        buffer->Release();
        return false;  // "Impossivel alocar memoria para conter o som."
    }
    copy_text_bounded(entry->name, name, sizeof(entry->name));
    entry->buffer = buffer;
    return true;
}

// Moves the list's own cursor, so it must not be called from within another walk over sounds.
SoundEntry* SoundManager::find_sound(const char* name) {
    if (!name) return nullptr;
    sounds.rewind();
    while (auto* entry = static_cast<SoundEntry*>(sounds.get_next()))
        if (equals_ignore_case(entry->name, name)) return entry;
    return nullptr;
}

// ---- voices ----------------------------------------------------------------------

Voice* SoundManager::current_voice(SoundId id) {
    // 0 is "nothing played": after release_all every voice has the id 0.
    if (id == 0) return nullptr;
    // The low byte is the slot, the rest the play count: play 3 in slot 5 has the id 3 x 256 + 5 =
    // 773. Once play 4 takes that slot its id is 1029, and 773 no longer finds a voice.
    u32 slot = id & 0xFF;
    if (slot >= VOICE_COUNT) return nullptr;  // "Tentando parar som com id invalido."
    Voice& voice = voices[slot];
    if (voice.id != id || !voice.buffer) return nullptr;  // "Tentando parar som com id vencido."
    return &voice;
}

// Also takes a half-made voice, as null pointers are skipped. The id stays; current_voice refuses
// it because the buffer is null.
void SoundManager::release_voice(Voice& voice) {
    if (voice.buffer3d) voice.buffer3d->Release();
    if (voice.buffer) voice.buffer->Release();
    voice.buffer3d = nullptr;
    voice.buffer = nullptr;
    voice.paused = 0;
}

bool SoundManager::voice_playing(const Voice& voice) {
    DWORD status = 0;
    return voice.buffer && SUCCEEDED(voice.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

int SoundManager::choose_voice() {
    // Finished voices are reclaimed here; paused ones wait for resume_all. The last free slot
    // of the scan is taken.
    int chosen = -1;
    for (u32 slot = 0; slot < VOICE_COUNT; ++slot) {
        Voice& voice = voices[slot];
        if (voice.buffer && !voice.paused && !voice_playing(voice)) release_voice(voice);
        if (!voice.buffer) chosen = static_cast<int>(slot);
    }
    return chosen;  // -1: "Nenhum buffer livre."
}

// Returns 0 when the sound cannot be started. priority is only tested for being negative: no
// playing voice gives way to a new one. With 3D off the position is stored but not heard, and
// looping is refused.
SoundId SoundManager::play_sound_3d(const char* name, f32 x, f32 y, f32 z, f32 min_distance, bool loop,
                                    f32 priority) {
    if (priority < 0 || !direct_sound || (loop && !use_3d)) return 0;
    int slot = choose_voice();
    if (slot < 0) return 0;
    Voice& voice = voices[slot];
    SoundEntry* entry = find_sound(name);
    if (!entry) return 0;  // "Som nao encontrado"
    // The duplicate shares the entry's sample memory but has its own play position and volume, so
    // one sound can run on several voices at once.
    if (FAILED(direct_sound->DuplicateSoundBuffer(entry->buffer, &voice.buffer))) {
        voice.buffer = nullptr;
        return 0;  // "Não foi possivel duplicar buffer de som."
    }
    if (use_3d) {
        bool placed = SUCCEEDED(voice.buffer->QueryInterface(IID_IDirectSound3DBuffer,
                                                             reinterpret_cast<void**>(&voice.buffer3d)));
        if (!placed) voice.buffer3d = nullptr;
        // Set immediately, so the voice is in place before Play without a commit. The maximum
        // distance is ten times the minimum: 5 gives 50.
        placed = placed && SUCCEEDED(voice.buffer3d->SetPosition(x, y, z, DS3D_IMMEDIATE)) &&
                 SUCCEEDED(voice.buffer3d->SetVelocity(0, 0, 0, DS3D_IMMEDIATE)) &&
                 SUCCEEDED(voice.buffer3d->SetMaxDistance(min_distance * 10.0f, DS3D_IMMEDIATE)) &&
                 SUCCEEDED(voice.buffer3d->SetMinDistance(min_distance, DS3D_IMMEDIATE));
        if (!placed) {
            release_voice(voice);
            return 0;
        }
    }
    // The volume is set before the start so that the first moment is not heard at full volume.
    if (FAILED(voice.buffer->SetVolume(volume_curve(effects_volume))) ||  // "Impossivel corrigir volume do som"
        FAILED(voice.buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0))) {   // "Não foi possivel tocar o som."
        release_voice(voice);
        return 0;
    }
    // Counted only for a sound that started. The multiplication below leaves the low byte to the
    // slot, so VOICE_COUNT must not exceed 256.
    play_count += 1;
    voice.id = play_count * 256 + static_cast<u32>(slot);
    voice.x = x;
    voice.y = y;
    voice.z = z;
    voice.paused = 0;
    voice.loop = loop ? 1 : 0;
    return voice.id;
}

// Follows the steps of play_sound_3d but asks for no 3D interface: buffer3d stays null, so
// move_sound ignores these ids. Looping is allowed with 3D off too.
SoundId SoundManager::play_sound(const char* name, bool loop) {
    if (!direct_sound) return 0;
    int slot = choose_voice();
    if (slot < 0) return 0;
    Voice& voice = voices[slot];
    SoundEntry* entry = find_sound(name);
    if (!entry) return 0;
    if (FAILED(direct_sound->DuplicateSoundBuffer(entry->buffer, &voice.buffer))) {
        voice.buffer = nullptr;
        return 0;
    }
    if (FAILED(voice.buffer->SetVolume(volume_curve(effects_volume))) ||
        FAILED(voice.buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0))) {
        release_voice(voice);
        return 0;
    }
    play_count += 1;
    voice.id = play_count * 256 + static_cast<u32>(slot);
    voice.paused = 0;
    voice.loop = loop ? 1 : 0;
    return voice.id;
}

void SoundManager::stop_sound(SoundId id) {
    if (!direct_sound) return;
    Voice* voice = current_voice(id);
    if (!voice) return;
    voice->buffer->Stop();  // "Erro ao parar o som." changes nothing: the voice is freed anyway
    release_voice(*voice);
}

void SoundManager::move_sound(SoundId id, f32 x, f32 y, f32 z, f32 velocity_scale) {
    if (!direct_sound) return;
    Voice* voice = current_voice(id);
    if (!voice || !voice->buffer3d) return;
    voice->buffer3d->SetPosition(x, y, z, DS3D_DEFERRED);
    // Velocity comes from the way moved since the last call, so the stored position is overwritten
    // only afterwards: from 10 to 12 with a scale of 30 gives 60.
    voice->buffer3d->SetVelocity((x - voice->x) * velocity_scale, (y - voice->y) * velocity_scale,
                                 (z - voice->z) * velocity_scale, DS3D_DEFERRED);
    voice->x = x;
    voice->y = y;
    voice->z = z;
}

void SoundManager::set_sound_volume(SoundId id, f32 v) {
    if (!direct_sound) return;
    Voice* voice = current_voice(id);
    if (!voice) return;
    // The sound's own factor is multiplied by the effects volume: 0.5 with 0.5 gives 0.25, which
    // the curve turns into -5625. A finished voice is freed instead.
    if (voice->paused || voice_playing(*voice)) voice->buffer->SetVolume(volume_curve(v * effects_volume));
    else release_voice(*voice);
}

void SoundManager::set_effects_volume(f32 v) {
    // Kept even without a device. Each live voice is then set to this plain volume, replacing what
    // set_sound_volume gave it.
    effects_volume = clamp_unit(v);
    if (!direct_sound) return;
    for (Voice& voice : voices) {
        if (!voice.buffer) continue;
        if (voice.paused || voice_playing(voice)) voice.buffer->SetVolume(volume_curve(effects_volume));
        else release_voice(voice);
    }
}

// ---- listener --------------------------------------------------------------------

void SoundManager::commit_3d_settings() {
    // Applies the deferred settings of voices and listener in one step, so that they take effect
    // together.
    if (listener) listener->CommitDeferredSettings();
}

void SoundManager::set_distance_factor(f32 factor) {
    if (listener) listener->SetDistanceFactor(factor, DS3D_DEFERRED);
}

void SoundManager::set_listener_orientation(f32 front_x, f32 front_y, f32 front_z, f32 top_x, f32 top_y, f32 top_z) {
    if (listener) listener->SetOrientation(front_x, front_y, front_z, top_x, top_y, top_z, DS3D_DEFERRED);
}

void SoundManager::set_listener_position(f32 x, f32 y, f32 z, f32 velocity_x, f32 velocity_y, f32 velocity_z) {
    if (!listener) return;
    listener->SetPosition(x, y, z, DS3D_DEFERRED);
    listener->SetVelocity(velocity_x, velocity_y, velocity_z, DS3D_DEFERRED);
}

// ---- pause -----------------------------------------------------------------------

void SoundManager::pause_all() {
    if (!direct_sound) return;
    for (Voice& voice : voices) {
        // A voice already paused must be skipped: it is not playing and would be released below.
        if (!voice.buffer || voice.paused) continue;
        if (voice_playing(voice)) {
            voice.buffer->Stop();
            voice.paused = 1;
        } else {
            release_voice(voice);
        }
    }
}

void SoundManager::resume_all() {
    for (Voice& voice : voices) {
        if (!voice.buffer || !voice.paused) continue;
        // Stop kept the play position, so Play goes on from where pause_all halted it.
        voice.buffer->Play(0, 0, voice.loop ? DSBPLAY_LOOPING : 0);
        voice.paused = 0;
    }
}
