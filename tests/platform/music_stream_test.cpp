// The music ring on the loopback device: the first fill, the refill behind the play cursor,
// the loop at the end of a short track, the half-rate mode, fades, and data that is no music.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "compat/dsound/dsound_testing.h"
#include "content/ogg_writer.h"
#include "platform/sound_manager.h"

namespace {

// Sizes in these tests are in bytes: a chunk holds kChunk / 2 samples, or kChunk / 4 frames of
// 16-bit stereo.
constexpr u32 kChunk = MUSIC_CHUNK_BYTES;

// Each channel gets a sine of its own pitch, so swapped channels would fail the byte comparisons.
// The peak of 9000 is about 0.27 of full scale, well above the 0.1 that the fade test asks for.
std::vector<u8> make_music(u32 frames, u32 channels = 2) {
    std::vector<i16> pcm(static_cast<size_t>(frames) * channels);
    for (u32 i = 0; i < frames; ++i)
        for (u32 c = 0; c < channels; ++c) pcm[i * channels + c] = static_cast<i16>(9000 * std::sin(0.03 * (c + 1) * i));
    return encode_ogg_vorbis(pcm, channels, 44100);
}

// The whole track as the decoder gives it, as bytes.
std::vector<u8> decoded(const std::vector<u8>& ogg, bool half_rate) {
    OggDecoder decoder;
    decoder.set_source(ogg.data(), static_cast<u32>(ogg.size()));
    EXPECT_TRUE(decoder.open());
    std::vector<u8> out;
    std::vector<i16> chunk(kChunk / 2);
    for (;;) {
        int n = half_rate ? decoder.decode_half_rate(chunk.data(), kChunk) : decoder.decode(chunk.data(), kChunk);
        if (n <= 0) return out;
        const u8* p = reinterpret_cast<const u8*>(chunk.data());
        out.insert(out.end(), p, p + n);
    }
}

class MusicTest : public ::testing::Test {
protected:
    // The device is chosen before init, which opens it. A failed assertion here keeps the test
    // body from running without a device.
    void SetUp() override {
        dsound_testing::choose_device(dsound_testing::DeviceChoice::loopback);
        manager.init(nullptr, true, true);
        ASSERT_NE(manager.direct_sound, nullptr);
    }
    void TearDown() override {
        manager.release_all();
        dsound_testing::choose_device(dsound_testing::DeviceChoice::default_device);
    }
    // DSBLOCK_ENTIREBUFFER locks the whole ring as one region, so the second region can be null.
    // Unlock is told 0 bytes because nothing was written.
    std::vector<u8> ring() {
        std::vector<u8> copy(MUSIC_RING_BYTES);
        void* p = nullptr;
        DWORD n = 0;
        EXPECT_EQ(manager.music_buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        std::memcpy(copy.data(), p, n);
        manager.music_buffer->Unlock(p, 0, nullptr, 0);
        return copy;
    }
    // Chunk `index` of `bytes`, zero where `bytes` has ended.
    static std::vector<u8> chunk_of(const std::vector<u8>& bytes, size_t index) {
        std::vector<u8> out(kChunk, 0);
        for (size_t i = 0; i < kChunk && index * kChunk + i < bytes.size(); ++i) out[i] = bytes[index * kChunk + i];
        return out;
    }
    static std::vector<u8> ring_chunk(const std::vector<u8>& r, size_t index) {
        return std::vector<u8>(r.begin() + index * kChunk, r.begin() + (index + 1) * kChunk);
    }
    // Rendering moves the play cursor, one frame of 44100 Hz music for each frame rendered.
    // last_level is the peak of the left channel over the second half only, so sound from just
    // after a volume change is not counted.
    void render_frames(unsigned frames) {
        std::vector<float> mix(2 * frames);
        ASSERT_TRUE(dsound_testing::render(manager.direct_sound, mix.data(), frames));
        last_level = 0;
        for (unsigned i = frames / 2; i < frames; ++i) last_level = std::max(last_level, std::fabs(mix[2 * i]));
    }
    LONG music_volume_now() {
        // 1 lies outside the DirectSound range of -10000 to 0, so a GetVolume that stores nothing
        // cannot pass for a real volume.
        LONG v = 1;
        manager.music_buffer->GetVolume(&v);
        return v;
    }

    SoundManager manager;
    float last_level = 0;
};

// music_chunk counts the chunks written and is not wrapped at 64: chunk n of the count lies at n %
// 64 in the ring. Five chunks played take it from 64 to 69.
TEST_F(MusicTest, MovingTheCursorFromChunkZeroToFiveRefillsChunksZeroToFour) {
    std::vector<u8> ogg = make_music(3 * 44100);
    std::vector<u8> reference = decoded(ogg, false);
    ASSERT_GT(reference.size(), 70u * kChunk);
    manager.start_music(ogg.data(), static_cast<u32>(ogg.size()));
    ASSERT_NE(manager.music_buffer, nullptr);
    EXPECT_EQ(manager.music_chunk, 64u);
    WAVEFORMATEX format{};
    manager.music_buffer->GetFormat(&format, sizeof format, nullptr);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(ring(), std::vector<u8>(reference.begin(), reference.begin() + MUSIC_RING_BYTES));

    manager.set_music_fade(1);
    manager.play_music();
    render_frames(5 * kChunk / 4 + kChunk / 8);  // to the middle of chunk 5
    manager.update_music();
    EXPECT_EQ(manager.music_chunk, 69u);
    std::vector<u8> after = ring();
    // For example, ring chunk 2 must now hold track chunk 66, while chunk 5, which is being
    // played, still holds track chunk 5.
    for (size_t k = 0; k < 64; ++k) EXPECT_EQ(ring_chunk(after, k), chunk_of(reference, k < 5 ? 64 + k : k)) << k;
    manager.update_music();
    EXPECT_EQ(manager.music_chunk, 69u) << "nothing more until the cursor moves";
}

// An update that finds the end of the data only rewinds and leaves the writing to the next update,
// so refilling across the end takes two calls.
TEST_F(MusicTest, ATrackShorterThanTheRingRewindsOnceAtEachEnd) {
    std::vector<u8> ogg = make_music(2205);  // 8820 bytes: two chunks and a part
    std::vector<u8> track = decoded(ogg, false);
    ASSERT_EQ(track.size(), 8820u);
    manager.start_music(ogg.data(), static_cast<u32>(ogg.size()));
    std::vector<u8> first = ring();
    // From chunk 3 on chunk_of gives only zeros: the first fill pads with silence and does not
    // loop the track.
    for (size_t k = 0; k < 64; ++k) EXPECT_EQ(ring_chunk(first, k), chunk_of(track, k)) << k;

    manager.set_music_fade(1);
    manager.play_music();
    // Two and a half chunks put the cursor in the middle of chunk 2, which frees chunks 0 and 1.
    // The two chunks rendered later bring it to 4.5 and free chunks 2 and 3.
    render_frames(kChunk / 4 * 5 / 2);  // chunk 2
    manager.update_music();
    EXPECT_EQ(manager.music_chunk, 64u) << "the end was found: rewound, nothing written";
    manager.update_music();
    EXPECT_EQ(manager.music_chunk, 66u);
    render_frames(kChunk / 4 * 2);  // chunk 4
    manager.update_music();
    EXPECT_EQ(manager.music_chunk, 67u) << "chunk 2 written, then the end again";
    manager.update_music();
    EXPECT_EQ(manager.music_chunk, 68u);
    std::vector<u8> after = ring();
    EXPECT_EQ(ring_chunk(after, 0), chunk_of(track, 0));
    EXPECT_EQ(ring_chunk(after, 1), chunk_of(track, 1));
    EXPECT_EQ(ring_chunk(after, 2), chunk_of(track, 2)) << "the end of the track, then silence";
    EXPECT_EQ(ring_chunk(after, 3), chunk_of(track, 0)) << "the track again from its start";
}

TEST_F(MusicTest, HalfRateModeFillsHalfAsManyBytes) {
    // SetUp chose the full rate, so the manager is set up again before any music starts.
    manager.init(nullptr, false, true);
    std::vector<u8> ogg = make_music(44100);
    std::vector<u8> half = decoded(ogg, true);
    // 44100 frames become 22050 frames of 4 bytes, 88200 bytes instead of 176400. That is less
    // than the ring holds, so the chunks after it must be silent.
    EXPECT_EQ(half.size(), 88200u);
    manager.start_music(ogg.data(), static_cast<u32>(ogg.size()));
    ASSERT_NE(manager.music_buffer, nullptr);
    WAVEFORMATEX format{};
    manager.music_buffer->GetFormat(&format, sizeof format, nullptr);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    std::vector<u8> r = ring();
    for (size_t k = 0; k < 64; ++k) EXPECT_EQ(ring_chunk(r, k), chunk_of(half, k)) << k;
}

TEST_F(MusicTest, FadeAndVolumeReachSilence) {
    std::vector<u8> ogg = make_music(3 * 44100);
    manager.start_music(ogg.data(), static_cast<u32>(ogg.size()));
    manager.play_music();
    EXPECT_EQ(music_volume_now(), -10000) << "silent until a fade is set";
    render_frames(4096);
    EXPECT_EQ(last_level, 0.0f);
    manager.set_music_fade(1);
    EXPECT_EQ(music_volume_now(), 0);
    render_frames(4096);
    EXPECT_GT(last_level, 0.1f);
    manager.set_music_fade(0.5f);
    // Half a fade at full volume gives -2500, not the midpoint of -5000: the scale is not linear.
    // DirectSound counts in hundredths of a decibel, so this is 25 dB down.
    EXPECT_EQ(music_volume_now(), -2500);
    manager.set_music_volume(1.5f);
    EXPECT_EQ(manager.music_volume, 1.0f);
    manager.set_music_fade(2);
    EXPECT_EQ(manager.music_fade, 1.0f);
    manager.set_music_volume(-1);
    EXPECT_EQ(manager.music_volume, 0.0f);
    // The fade is still 1 here, so a volume of zero is enough for silence by itself.
    EXPECT_EQ(music_volume_now(), -10000);
    render_frames(4096);
    EXPECT_EQ(last_level, 0.0f);
}

TEST_F(MusicTest, DataThatIsNoMusicGivesNoMusic) {
    std::vector<u8> stereo = make_music(44100);
    std::vector<u8> mono = make_music(44100, 1);
    // Six channels are valid Vorbis that OggDecoder can open, so start_music has to turn them down
    // and close the decoder again.
    std::vector<u8> six = make_music(44100, 6);
    std::vector<u8> noise(20000, 0x4F);
    std::vector<u8> tiny(stereo.begin(), stereo.begin() + 30);

    manager.start_music(mono.data(), static_cast<u32>(mono.size()));
    ASSERT_NE(manager.music_buffer, nullptr) << "mono plays as it is";
    WAVEFORMATEX format{};
    manager.music_buffer->GetFormat(&format, sizeof format, nullptr);
    EXPECT_EQ(format.nChannels, 1);

    // Starting again replaces the music; data that is not stereo or mono Ogg Vorbis leaves none.
    for (std::vector<u8>* bad : {&noise, &tiny, &six}) {
        // Good music is started first, so that the null buffer below shows that the old one was
        // dropped.
        manager.start_music(stereo.data(), static_cast<u32>(stereo.size()));
        ASSERT_NE(manager.music_buffer, nullptr);
        manager.start_music(bad->data(), static_cast<u32>(bad->size()));
        EXPECT_EQ(manager.music_buffer, nullptr);
        EXPECT_FALSE(manager.ogg_decoder.is_open);
        manager.play_music();
        manager.update_music();
    }
    manager.start_music(stereo.data(), static_cast<u32>(stereo.size()));
    manager.start_music(nullptr, 100);
    EXPECT_EQ(manager.music_buffer, nullptr) << "no music, not the previous data again";
    manager.stop_music();
    manager.stop_music();
}

}  // namespace
