// The sound paths that run every frame: a chunk of music decoded (at both rates) and an effect
// played on a free voice. Run on the loopback device, so no sound card is needed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "compat/dsound/dsound_testing.h"
#include "content/ogg_writer.h"
#include "content/wav_writer.h"
#include "platform/sound_manager.h"

namespace {

// The four seconds of stereo are encoded once, on the first call; later calls only copy the
// result, so the slow encoder is not run for each benchmark.
std::vector<u8> music() {
    static std::vector<u8> ogg = [] {
        std::vector<i16> pcm(2 * 44100 * 4);
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<i16>(8000 * std::sin(0.02 * static_cast<double>(i)));
        return encode_ogg_vorbis(pcm, 2, 44100);
    }();
    return ogg;
}

void decode_chunk(benchmark::State& state) {
    // The decoder is given a pointer into this vector, which is declared first and so outlives it.
    std::vector<u8> ogg = music();
    OggDecoder decoder;
    decoder.set_source(ogg.data(), static_cast<u32>(ogg.size()));
    decoder.open();
    std::vector<i16> chunk(MUSIC_CHUNK_BYTES / 2);
    const bool half = state.range(0) != 0;
    for (auto _ : state) {
        int n = half ? decoder.decode_half_rate(chunk.data(), MUSIC_CHUNK_BYTES) : decoder.decode(chunk.data(), MUSIC_CHUNK_BYTES);
        // No bytes means the music has ended; rewinding lets the loop run for any number of
        // iterations.
        if (n == 0) decoder.rewind();
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * MUSIC_CHUNK_BYTES);
}
// Argument 0 decodes at the full rate, 1 at half.
BENCHMARK(decode_chunk)->Arg(0)->Arg(1);

void play_and_stop(benchmark::State& state) {
    // The device must be chosen before init opens one.
    dsound_testing::choose_device(dsound_testing::DeviceChoice::loopback);
    SoundManager manager;
    manager.init(nullptr, true, true);
    std::vector<u8> wav = write_wav(WavFormat{}, make_tone(22050, 1, 44100, 440, 10000));
    MemoryStream stream;
    stream.attach(wav.data(), static_cast<u32>(wav.size()));
    manager.load_sound(&stream, "tiro");
    manager.set_effects_volume(1);
    for (auto _ : state) {
        SoundId id = manager.play_sound_3d("tiro", 1, 0, 5, 2, false, 1);
        // Stopping each sound at once frees its voice, so the next pass does not run out of them.
        manager.stop_sound(id);
    }
    manager.release_all();
}
BENCHMARK(play_and_stop);

}  // namespace

BENCHMARK_MAIN();
