// The music: Ogg Vorbis in memory streamed through a looping ring of 64 chunks of 4096 bytes,
// refilled behind the play cursor once per frame.
#include <cstring>

#include "platform/sound_manager.h"

int SoundManager::decode_music(void* destination, int bytes) {
    auto* out = static_cast<i16*>(destination);
    return high_quality ? ogg_decoder.decode(out, bytes) : ogg_decoder.decode_half_rate(out, bytes);
}

void SoundManager::start_music(const void* ogg_data, u32 size) {
    stop_music();
    if (!direct_sound) return;
    // The decoder would otherwise reopen the previous music's data, which its owner may have freed.
    if (!ogg_data || size == 0) return;
    ogg_decoder.set_source(ogg_data, size);
    if (!ogg_decoder.open()) return;  // "Formato Ogg nao reconhecido."
    // The ring has the stream's channel count: stereo as expected, or mono played as it is.
    const int channels = ogg_decoder.channels();
    if (channels != 1 && channels != 2) {
        ogg_decoder.close();
        return;
    }
    const WORD align = static_cast<WORD>(channels * 2);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, static_cast<WORD>(channels), rate(), rate() * align, align, 16, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2, MUSIC_RING_BYTES, 0,
                      &format, DS3DALG_DEFAULT};
    if (FAILED(direct_sound->CreateSoundBuffer(&desc, &music_buffer, nullptr))) {
        music_buffer = nullptr;
        ogg_decoder.close();
        return;  // "Não foi possivel criar buffer para musica."
    }
    void* memory = nullptr;
    DWORD locked = 0;
    if (FAILED(music_buffer->Lock(0, MUSIC_RING_BYTES, &memory, &locked, nullptr, nullptr, 0)) ||
        locked != MUSIC_RING_BYTES) {
        stop_music();
        return;  // "Impossivel travar buffer."
    }
    // The first fill does not rewind: after a short track the rest of the ring stays silent.
    for (u32 chunk = 0; chunk < MUSIC_CHUNK_COUNT; ++chunk) {
        u8* at = static_cast<u8*>(memory) + chunk * MUSIC_CHUNK_BYTES;
        int n = decode_music(at, MUSIC_CHUNK_BYTES);
        std::memset(at + n, 0, MUSIC_CHUNK_BYTES - static_cast<u32>(n));
    }
    if (FAILED(music_buffer->Unlock(memory, locked, nullptr, 0))) {
        stop_music();
        return;  // "Impossivel destravar buffer."
    }
    music_chunk = MUSIC_CHUNK_COUNT;
}

void SoundManager::play_music() {
    if (!music_buffer) return;
    if (FAILED(music_buffer->Play(0, 0, DSBPLAY_LOOPING)) ||                          // "Não foi possivel tocar o som."
        FAILED(music_buffer->SetVolume(volume_curve(music_volume * music_fade)))) {  // "Impossivel corrigir volume do som"
        stop_music();
    }
}

void SoundManager::stop_music() {
    if (music_buffer) {
        music_buffer->Stop();
        music_buffer->Release();
        music_buffer = nullptr;
    }
    // Also when no buffer was made after the decoder opened: a later start_music opens it again.
    ogg_decoder.close();
}

void SoundManager::update_music() {
    if (!music_buffer) return;
    DWORD play = 0;
    if (FAILED(music_buffer->GetCurrentPosition(&play, nullptr))) return;
    const u32 playing_chunk = (play / MUSIC_CHUNK_BYTES) % MUSIC_CHUNK_COUNT;
    while (music_chunk % MUSIC_CHUNK_COUNT != playing_chunk) {
        void* memory = nullptr;
        DWORD locked = 0;
        if (FAILED(music_buffer->Lock((music_chunk % MUSIC_CHUNK_COUNT) * MUSIC_CHUNK_BYTES, MUSIC_CHUNK_BYTES, &memory,
                                      &locked, nullptr, nullptr, 0)))
            return;
        int n = decode_music(memory, static_cast<int>(locked));
        // The end of the track: what follows it in the chunk is silence, not last pass's music.
        if (n > 0) std::memset(static_cast<u8*>(memory) + n, 0, locked - static_cast<DWORD>(n));
        if (FAILED(music_buffer->Unlock(memory, locked, nullptr, 0))) return;
        if (n == 0) {
            // The same chunk is filled from the start of the track at the next call.
            ogg_decoder.rewind();
            return;
        }
        music_chunk += 1;
    }
}

void SoundManager::apply_music_volume() {
    if (music_buffer) music_buffer->SetVolume(volume_curve(music_volume * music_fade));
}

void SoundManager::set_music_fade(f32 v) {
    music_fade = v != v ? 0.0f : v < 0 ? 0.0f : v > 1 ? 1.0f : v;
    apply_music_volume();
}

void SoundManager::set_music_volume(f32 v) {
    music_volume = v != v ? 0.0f : v < 0 ? 0.0f : v > 1 ? 1.0f : v;
    apply_music_volume();
}
