// DirectSound over OpenAL Soft, heard through the loopback device: gains, panning, deferred 3D
// settings, volume, focus and the streamed ring's cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "compat/dsound/dsound.h"
#include "compat/dsound/dsound_testing.h"
#include "compat/win32/sdl_bridge.h"

namespace {

constexpr unsigned kRate = 44100;

// RMS level of the two channels. total adds them as powers, so it stays comparable while a sound
// is panned: 0.3 and 0.4 make 0.5.
struct Level {
    double left, right;
    double total() const { return std::sqrt(left * left + right * right); }
};

// mix is interleaved, with frame i at 2 * i and 2 * i + 1. from is included and to is not; to must
// be the larger, as their difference is the divisor.
Level rms(const std::vector<float>& mix, unsigned from, unsigned to) {
    double l = 0, r = 0;
    for (unsigned i = from; i < to; ++i) {
        l += mix[2 * i] * mix[2 * i];
        r += mix[2 * i + 1] * mix[2 * i + 1];
    }
    return {std::sqrt(l / (to - from)), std::sqrt(r / (to - from))};
}

// Plays buffers into the loopback device, where time moves on as render asks for frames, so levels
// and cursor positions are repeatable and no test waits on a clock. The fixture owns the buffers
// listed in made.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        dsound_testing::choose_device(dsound_testing::DeviceChoice::loopback, kRate);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
        ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, DS3DALG_DEFAULT};
        ASSERT_EQ(ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
        ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), S_OK);
    }
    void TearDown() override {
        for (auto* b : made) b->Release();
        if (listener) listener->Release();
        if (primary) primary->Release();
        if (ds) ds->Release();
        dsound_testing::choose_device(dsound_testing::DeviceChoice::default_device);
    }

    // A 16-bit buffer at 44100 Hz holding a 1 kHz sine (mono) or `fill` (any).
    IDirectSoundBuffer* make_buffer(DWORD flags, WORD channels, DWORD bytes, const std::vector<short>* fill = nullptr) {
        WAVEFORMATEX format{WAVE_FORMAT_PCM, channels, kRate, kRate * 2 * channels, static_cast<WORD>(2 * channels), 16, 0};
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), flags, bytes, 0, &format, DS3DALG_DEFAULT};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        if (!buffer) return nullptr;
        // Listed before it is filled, so TearDown releases it whatever happens next; a caller must
        // not release it.
        made.push_back(buffer);
        void* p1 = nullptr;
        DWORD b1 = 0;
        EXPECT_EQ(buffer->Lock(0, 0, &p1, &b1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        auto* s = static_cast<short*>(p1);
        // i counts samples, not frames, so the sine is 1 kHz for mono alone. A shorter fill
        // repeats, and a fill of one value gives a constant level; it must not be empty, as its
        // size is a divisor. With kRate * 2 bytes there are 44100 samples, exactly 1000 periods,
        // so the loop joins without a step.
        for (DWORD i = 0; i < b1 / 2; ++i)
            s[i] = fill ? (*fill)[i % fill->size()]
                        : static_cast<short>(std::lround(16000 * std::sin(2 * M_PI * 1000.0 * i / kRate)));
        EXPECT_EQ(buffer->Unlock(p1, b1, nullptr, 0), DS_OK);
        return buffer;
    }
    IDirectSound3DBuffer* as_3d(IDirectSoundBuffer* buffer) {
        IDirectSound3DBuffer* b3 = nullptr;
        EXPECT_EQ(buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), S_OK);
        if (b3) b3->Release();  // the buffer in `made` keeps the object
        return b3;
    }
    std::vector<float> render(unsigned frames) {
        std::vector<float> out(2 * frames);
        EXPECT_TRUE(dsound_testing::render(ds, out.data(), frames));
        return out;
    }
    // The level once any gain ramp of the last change is over.
    Level settled_level() {
        // These 2048 frames are thrown away. The 4410 measured next hold 100 periods of the sine,
        // so the result does not depend on where in a period it starts. One call moves playback on
        // by 6458 frames in all, so the buffer should be looping.
        render(2048);
        return rms(render(4410), 0, 4410);
    }

    IDirectSound8* ds = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    IDirectSound3DListener* listener = nullptr;
    std::vector<IDirectSoundBuffer*> made;
};

TEST_F(DirectSoundTest, ThreeDGainFollowsDistanceAndSide) {
    IDirectSoundBuffer* buffer = make_buffer(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE, 1, kRate * 2);
    IDirectSound3DBuffer* b3 = as_3d(buffer);
    ASSERT_EQ(b3->SetMinDistance(2, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b3->SetMaxDistance(20, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

    ASSERT_EQ(b3->SetPosition(0, 0, 2, DS3D_IMMEDIATE), DS_OK);
    Level at_min = settled_level();
    ASSERT_GT(at_min.total(), 0.05);
    EXPECT_NEAR(at_min.left, at_min.right, 0.01 * at_min.total());

    struct Case {
        float x, y, z;
        double gain;  // relative to the minimum distance
    } cases[] = {
        {0, 0, 4, 0.5},          // twice the minimum distance: min / (min + (d - min))
        {0, 0, 15, 2.0 / 15.0},  // inside the maximum distance
        {0, 0, 25, 0.0},         // beyond the maximum distance: muted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        ASSERT_EQ(b3->SetPosition(c.x, c.y, c.z, DS3D_IMMEDIATE), DS_OK);
        EXPECT_NEAR(settled_level().total() / at_min.total(), c.gain, 0.02);
    }

    // x is to the right; facing +x the right is -z in DirectSound's left-handed space.
    struct Side {
        float front_x, front_z, x, z;
        bool right;
    } sides[] = {{0, 1, -3, 0, false}, {0, 1, 3, 0, true}, {1, 0, 0, -3, true}, {1, 0, 0, 3, false}};
    for (const Side& s : sides) {
        SCOPED_TRACE(testing::Message() << s.front_x << " " << s.x << " " << s.z);
        // The right is up x front: for up (0, 1, 0) and front (1, 0, 0) that is (0, 0, -1), so a
        // source at z = -3 is on the right and one at z = 3 on the left.
        ASSERT_EQ(listener->SetOrientation(s.front_x, 0, s.front_z, 0, 1, 0, DS3D_IMMEDIATE), DS_OK);
        ASSERT_EQ(b3->SetPosition(s.x, 0, s.z, DS3D_IMMEDIATE), DS_OK);
        Level l = settled_level();
        if (s.right) EXPECT_GT(l.right, 2 * l.left);
        else EXPECT_GT(l.left, 2 * l.right);
    }
}

TEST_F(DirectSoundTest, DeferredSettingsWaitForTheCommit) {
    IDirectSoundBuffer* buffer = make_buffer(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE, 1, kRate * 2);
    IDirectSound3DBuffer* b3 = as_3d(buffer);
    ASSERT_EQ(b3->SetMinDistance(1, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b3->SetPosition(0, 0, 1, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    Level near = settled_level();

    // Both moves wait together. Once committed the distance is 4 - (-4) = 8 and the gain 1 / 8;
    // with the source's move alone it would be 1 / 4 and with the listener's alone 1 / 5, so the
    // check after the commit tells that both were applied.
    ASSERT_EQ(b3->SetPosition(0, 0, 4, DS3D_DEFERRED), DS_OK);
    ASSERT_EQ(listener->SetPosition(0, 0, -4, DS3D_DEFERRED), DS_OK);
    EXPECT_NEAR(settled_level().total() / near.total(), 1.0, 0.02);
    ASSERT_EQ(listener->CommitDeferredSettings(), DS_OK);
    EXPECT_NEAR(settled_level().total() / near.total(), 1.0 / 8.0, 0.01);

    // A deferred maximum distance mutes only once committed.
    ASSERT_EQ(b3->SetMaxDistance(5, DS3D_DEFERRED), DS_OK);
    EXPECT_GT(settled_level().total(), 0.01);
    ASSERT_EQ(listener->CommitDeferredSettings(), DS_OK);
    // The distance of 8 is now beyond the maximum of 5, and DSBCAPS_MUTE3DATMAXDISTANCE turns that
    // into silence instead of a gain that merely stops falling.
    EXPECT_LT(settled_level().total(), 1e-6);
}

TEST_F(DirectSoundTest, VolumeIsHundredthsOfADecibelAndFocusLossSilences) {
    IDirectSoundBuffer* buffer = make_buffer(DSBCAPS_CTRLVOLUME, 1, kRate * 2);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    Level full = settled_level();
    ASSERT_GT(full.total(), 0.05);
    struct Case {
        LONG volume;
        double gain;
    } cases[] = {{-600, 0.501}, {-2500, 0.0562}, {-10000, 0.0}};
    // The gain is 10 to the power volume / 2000: -600 gives 0.501 and -2500 gives 0.0562. -10000
    // gives 0.00001, which the tolerance takes as zero.
    for (const Case& c : cases) {
        ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
        EXPECT_NEAR(settled_level().total() / full.total(), c.gain, 0.005) << c.volume;
    }
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
    ASSERT_EQ(buffer->SetVolume(0), DS_OK);

    ASSERT_TRUE(win32::ensure_sdl_video());
    auto focus = [](Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        SDL_PushEvent(&event);
        win32::pump_events();
    };
    focus(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_LT(settled_level().total(), 1e-6);
    DWORD status = 0;
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    // Losing focus silences the buffer but does not stop it, which is why the sound returns with
    // the focus without another Play.
    EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_NEAR(settled_level().total() / full.total(), 1.0, 0.01);
}

TEST_F(DirectSoundTest, StreamedRingPlaysWhatIsWrittenBehindTheCursor) {
    // A frame is two 16-bit samples, 4 bytes, so a chunk is 1024 frames and the ring 65536.
    constexpr DWORD kChunk = 4096, kChunks = 64, kFrames = kChunk / 4;
    IDirectSoundBuffer* ring = make_buffer(DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2, 2, kChunk * kChunks,
                                           nullptr);
    auto write_chunk = [&](DWORD chunk, short value) {
        void *p1, *p2;
        DWORD b1, b2;
        ASSERT_EQ(ring->Lock(chunk * kChunk, kChunk, &p1, &b1, &p2, &b2, 0), DS_OK);
        ASSERT_EQ(b1, kChunk);
        ASSERT_EQ(b2, 0u);
        for (DWORD i = 0; i < b1 / 2; ++i) static_cast<short*>(p1)[i] = value;
        ASSERT_EQ(ring->Unlock(p1, b1, p2, b2), DS_OK);
    };
    // A level of its own for each chunk, 100 to 6400, lets a rendered sample tell which chunk it
    // came from.
    for (DWORD k = 0; k < kChunks; ++k) write_chunk(k, static_cast<short>(100 * (k + 1)));
    ASSERT_EQ(ring->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

    std::vector<float> first = render(5 * kFrames + kFrames / 2);
    DWORD play = 0, write = 0;
    ASSERT_EQ(ring->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, (5 * kFrames + kFrames / 2) * 4);
    for (DWORD k = 0; k < 5; ++k) {
        unsigned middle = k * kFrames + kFrames / 2;
        EXPECT_NEAR(first[2 * middle] * 32768.0, 100.0 * (k + 1), 0.5) << k;
        EXPECT_NEAR(first[2 * middle + 1] * 32768.0, 100.0 * (k + 1), 0.5) << k;
    }

    // Chunks 0 to 4 are behind the cursor: new values are heard on the next pass.
    for (DWORD k = 0; k < 5; ++k) write_chunk(k, static_cast<short>(-300 * (k + 1)));
    std::vector<float> pass = render(kChunks * kFrames);
    for (DWORD k = 0; k < kChunks; ++k) {
        // The pass begins 512 frames into chunk 5 and covers the ring once, so chunks 5 to 63 come
        // first and 0 to 4 after the wrap. Each sample is taken 512 + 256 = 768 frames into its
        // chunk: chunk 5 at frame 256 of the pass, chunk 0 at 59 * 1024 + 256 = 60672.
        double expected = k < 5 ? -300.0 * (k + 1) : 100.0 * (k + 1);
        // The pass starts at the middle of chunk 5.
        unsigned at = (k >= 5 ? (k - 5) * kFrames : (kChunks - 5 + k) * kFrames) + kFrames / 4;
        EXPECT_NEAR(pass[2 * at] * 32768.0, expected, 0.5) << k;
    }

    // A rewrite of a chunk that is already queued ahead of the cursor is heard too.
    ASSERT_EQ(ring->GetCurrentPosition(&play, nullptr), DS_OK);
    DWORD ahead = (play / kChunk + 3) % kChunks;
    write_chunk(ahead, 1234);
    std::vector<float> soon = render(4 * kFrames);
    // After a full pass play is 22528 again, in chunk 5, so ahead is 8. That chunk begins (32768 -
    // 22528) / 4 = 2560 frames on, and its middle is at 3072, within the 4096 rendered. The
    // remainder keeps the distance right for a chunk past the wrap as well.
    unsigned at = (ahead * kChunk - play) / 4 % (kChunks * kFrames) + kFrames / 2;
    EXPECT_NEAR(soon[2 * at] * 32768.0, 1234.0, 0.5);

    ASSERT_EQ(ring->Stop(), DS_OK);
    DWORD stopped = 0;
    ASSERT_EQ(ring->GetCurrentPosition(&stopped, nullptr), DS_OK);
    render(kFrames);
    DWORD later = 0;
    ASSERT_EQ(ring->GetCurrentPosition(&later, nullptr), DS_OK);
    EXPECT_EQ(stopped, later);
    DWORD status = 1;
    ASSERT_EQ(ring->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
}

TEST_F(DirectSoundTest, OneShotsDuplicatesAndLocks) {
    std::vector<short> dc(1, 8000);
    IDirectSoundBuffer* shot = make_buffer(DSBCAPS_CTRLVOLUME, 1, 2000, &dc);  // 1000 frames
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(shot, &copy), DS_OK);
    made.push_back(copy);

    // A region past the end continues at the start.
    void *p1, *p2;
    DWORD b1, b2;
    // 1996 + 8 passes the end at 2000 by 4, so the region comes in two parts of 4 bytes, and both
    // are handed back to Unlock.
    ASSERT_EQ(shot->Lock(1996, 8, &p1, &b1, &p2, &b2, 0), DS_OK);
    EXPECT_EQ(b1, 4u);
    EXPECT_EQ(b2, 4u);
    ASSERT_EQ(shot->Unlock(p1, b1, p2, b2), DS_OK);
    EXPECT_EQ(shot->Lock(2000, 4, &p1, &b1, &p2, &b2, 0), DSERR_INVALIDPARAM);

    // The copy was given no samples itself, so sound from it shows that it has the first buffer's;
    // its playing state is its own.
    ASSERT_EQ(copy->Play(0, 0, 0), DS_OK);
    DWORD status = 0;
    ASSERT_EQ(copy->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING));
    ASSERT_EQ(shot->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    std::vector<float> mix = render(1500);
    // The shot lasts 1000 of the 1500 frames; the two windows keep 100 frames away from its start
    // and its end.
    EXPECT_GT(rms(mix, 100, 900).total(), 0.1);
    EXPECT_LT(rms(mix, 1100, 1500).total(), 1e-6);
    ASSERT_EQ(copy->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    DWORD play = 1;
    ASSERT_EQ(copy->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 0u);

    // Stop keeps the cursor; Play continues from it.
    ASSERT_EQ(shot->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    render(300);
    ASSERT_EQ(shot->Stop(), DS_OK);
    DWORD at = 0;
    ASSERT_EQ(shot->GetCurrentPosition(&at, nullptr), DS_OK);
    // 300 mono frames are 600 bytes, and 100 more after the restart make 800, so Play did not go
    // back to the start.
    EXPECT_EQ(at, 600u);
    ASSERT_EQ(shot->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    render(100);
    ASSERT_EQ(shot->GetCurrentPosition(&at, nullptr), DS_OK);
    EXPECT_EQ(at, 800u);

    IDirectSound3DBuffer* none = nullptr;
    EXPECT_EQ(shot->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    WAVEFORMATEX stereo{WAVE_FORMAT_PCM, 2, kRate, kRate * 4, 4, 16, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRL3D, 4096, 0, &stereo, DS3DALG_DEFAULT};
    IDirectSoundBuffer* bad = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &bad, nullptr), DSERR_INVALIDPARAM);
    // Here the size is what is refused: 2 bytes cannot hold one 4-byte stereo frame. The call
    // above fails for asking 3D of a stereo buffer.
    desc.dwFlags = 0;
    desc.dwBufferBytes = 2;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &bad, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, ManyLoadedSoundsFit) {
    // A screen's loaded sounds each hold a buffer, besides the 64 voices.
    std::vector<short> dc(1, 100);
    for (int i = 0; i < 600; ++i) ASSERT_NE(make_buffer(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRL3D, 1, 64, &dc), nullptr) << i;
}

TEST(DirectSoundDevice, MissingDeviceIsNoDriver) {
    dsound_testing::choose_device(dsound_testing::DeviceChoice::none);
    // A non-null start value shows that the failed call itself clears the pointer.
    IDirectSound8* ds = reinterpret_cast<IDirectSound8*>(1);
    EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
    dsound_testing::choose_device(dsound_testing::DeviceChoice::default_device);
}

}  // namespace
