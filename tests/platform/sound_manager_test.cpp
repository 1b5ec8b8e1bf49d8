// The sound manager on the loopback device: handles and voices, the volume curve, pause and
// resume, 3D plays with deferred moves, the 22050 Hz mode and a machine without sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "compat/dsound/dsound_testing.h"
#include "content/wav_writer.h"
#include "platform/sound_manager.h"

namespace {

// Root mean square over both channels together, so halving each sample halves the result. The mix
// must not be empty, since the sum is divided by its size.
double rms(const std::vector<float>& mix) {
    double sum = 0;
    for (float v : mix) sum += v * v;
    return std::sqrt(sum / mix.size());
}

// The device choice has to come before init, so SetUp makes it and each test calls start
// afterwards. TearDown releases the manager while the loopback choice still stands, then puts the
// default back for later tests.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override { dsound_testing::choose_device(dsound_testing::DeviceChoice::loopback); }
    void TearDown() override {
        manager.release_all();
        dsound_testing::choose_device(dsound_testing::DeviceChoice::default_device);
    }

    // The stream is attached to the copy kept in files, not to the argument, which is often a
    // temporary. When files grows, the inner vectors move but their bytes stay where they are, so
    // earlier pointers hold.
    bool load(const char* name, const std::vector<u8>& file) {
        files.push_back(file);
        MemoryStream stream;
        stream.attach(files.back().data(), static_cast<u32>(files.back().size()));
        return manager.load_sound(&stream, name);
    }
    // tiro lasts one second, while curto, with 200 samples, is over in under 5 ms and so ends
    // within one call of level. ASSERT macros return without a value, which is why this helper has
    // to be void.
    void start(bool high_quality, bool use_3d) {
        manager.init(nullptr, high_quality, use_3d);
        ASSERT_NE(manager.direct_sound, nullptr);
        ASSERT_TRUE(load("tiro", write_wav(WavFormat{}, make_tone(44100, 1, 44100, 1000, 16000))));
        ASSERT_TRUE(load("curto", write_wav(WavFormat{}, make_tone(200, 1, 44100, 1000, 16000))));
        manager.set_effects_volume(1);
    }
    // The level heard once a change has settled.
    double level() {
        // Room for 4096 frames of two floats. The second render overwrites the 2048 frames of the
        // first, so the stretch just after a change is not measured. Each call moves playback on
        // by 6144 frames; a tiro without looping would run out during the eighth call.
        std::vector<float> mix(2 * 4096);
        EXPECT_TRUE(dsound_testing::render(manager.direct_sound, mix.data(), 2048));
        EXPECT_TRUE(dsound_testing::render(manager.direct_sound, mix.data(), 4096));
        return rms(mix);
    }
    LONG volume_of(SoundId id) {
        // DirectSound attenuations run from -10000 to 0, so a 1 left here shows that GetVolume
        // wrote nothing. The voice in the handle's slot must hold a buffer.
        LONG v = 1;
        manager.voices[id & 0xFF].buffer->GetVolume(&v);
        return v;
    }

    SoundManager manager;
    std::vector<std::vector<u8>> files;
};

// The expected values are -10000 × (1 - v)², in hundredths of a decibel: 0.75 gives 0.25² =
// 0.0625, hence -625. Values outside 0 to 1 count as the nearer end, and NaN comes out as silence.
TEST(VolumeCurve, SquaredDecibelsTruncatedTowardZero) {
    struct Case {
        f32 v;
        LONG attenuation;
    } cases[] = {{1, 0}, {0.5f, -2500}, {0, -10000}, {0.75f, -625}, {0.25f, -5625}, {1.5f, 0}, {-1, -10000}, {NAN, -10000}};
    for (const Case& c : cases) EXPECT_EQ(volume_curve(c.v), c.attenuation) << c.v;
}

TEST_F(SoundManagerTest, HandlesAndTheSixtyFourVoices) {
    start(true, true);
    EXPECT_EQ(manager.voices[0].id, 0u) << "after init's release_all";

    // 64 looping sounds, each slot taken from the top; the 65th finds no voice.
    std::vector<SoundId> ids;
    for (int i = 0; i < 64; ++i) ids.push_back(manager.play_sound_3d("tiro", 0, 0, 1, 1, true, 1));
    // A handle is a play counter times 256 plus the slot. The first play has counter 1 and slot
    // 63, the last of the 64 has counter 64 and slot 0.
    EXPECT_EQ(ids[0], 256u + 63);
    EXPECT_EQ(ids[1], 512u + 62);
    EXPECT_EQ(ids[63], 64u * 256 + 0);
    // Refused plays use up no counter value: after these two, the next successful play gets 65.
    EXPECT_EQ(manager.play_sound_3d("tiro", 0, 0, 1, 1, true, 1), 0u);
    EXPECT_EQ(manager.play_sound("TIRO", false), 0u);

    // Handles that match no voice change nothing: 0, a slot above 63, the unused voice id.
    for (SoundId bad : {0u, 64u, 0xFEDCBA98u, ids[5] + 256}) {
        manager.stop_sound(bad);
        manager.move_sound(bad, 1, 2, 3, 1);
        manager.set_sound_volume(bad, 0);
    }
    for (int i = 0; i < 64; ++i) ASSERT_NE(manager.voices[i].buffer, nullptr) << i;
    // Had the handle ids[5] + 256 been accepted, the volume of 0 set in the loop would make this
    // -10000.
    EXPECT_EQ(volume_of(ids[5]), 0);

    // Stopping frees the slot for the next play; the old handle has expired.
    manager.stop_sound(ids[0]);
    EXPECT_EQ(manager.voices[63].buffer, nullptr);
    SoundId next = manager.play_sound_3d("tiro", 0, 0, 1, 1, true, 1);
    EXPECT_EQ(next, 65u * 256 + 63);
    // The slot is right but the counter is 1 where the voice now carries 65, so the whole handle
    // has to be compared, not just its low byte.
    manager.stop_sound(ids[0]);
    EXPECT_NE(manager.voices[63].buffer, nullptr) << "an expired handle stopped the new sound";
    manager.stop_sound(next);
    manager.stop_sound(next);
    EXPECT_EQ(manager.voices[63].buffer, nullptr);

    manager.release_all();
    for (const Voice& v : manager.voices) EXPECT_EQ(v.id, 0u);
    EXPECT_EQ(manager.play_sound("tiro", false), 0u) << "stopped";
}

TEST_F(SoundManagerTest, FinishedVoicesAreReclaimedByTheNextPlay) {
    start(true, false);
    EXPECT_EQ(manager.play_sound_3d("curto", 0, 0, 0, 1, false, -1), 0u) << "negative priority";
    EXPECT_EQ(manager.play_sound_3d("curto", 0, 0, 0, 1, true, 1), 0u) << "a loop needs 3D";
    // The two refusals above took no counter value, so this play still gets 1. With 3D off it
    // sounds as a plain voice that has no 3D buffer.
    SoundId first = manager.play_sound_3d("curto", 0, 0, 0, 1, false, 1);
    EXPECT_EQ(first, 256u + 63);
    EXPECT_EQ(manager.voices[63].buffer3d, nullptr);
    level();  // plays it to its end
    // Slot 63 comes back without any stop_sound, because its voice has reached the end. Only the
    // counter, now 2, tells the two handles apart.
    SoundId second = manager.play_sound("Curto", false);
    EXPECT_EQ(second, 512u + 63);
    EXPECT_EQ(manager.play_sound("nada", false), 0u);
}

TEST_F(SoundManagerTest, EffectsVolumeAndSoundVolumeFollowTheCurve) {
    start(true, true);
    SoundId id = manager.play_sound("tiro", true);
    double full = level();
    manager.set_effects_volume(0.5f);
    EXPECT_EQ(volume_of(id), -2500);
    // -2500 is -25 dB, an amplitude factor of about 0.056.
    EXPECT_NEAR(level() / full, std::pow(10.0, -25.0 / 20.0), 0.005);
    manager.set_sound_volume(id, 0.5f);  // 0.5 of 0.5
    EXPECT_EQ(volume_of(id), -5625);
    // The 2 is clamped to 1. The new effects volume replaces the sound's own 0.5 instead of
    // multiplying it: the voice goes to 0, where 1 × 0.5 would give -2500.
    manager.set_effects_volume(2);
    EXPECT_EQ(manager.effects_volume, 1.0f);
    EXPECT_EQ(volume_of(id), 0);
    manager.set_effects_volume(0);
    EXPECT_EQ(volume_of(id), -10000);
    EXPECT_LT(level(), 1e-6);
}

TEST_F(SoundManagerTest, PauseKeepsPausedSoundsUntilResume) {
    start(true, true);
    SoundId a = manager.play_sound("tiro", true);
    SoundId b = manager.play_sound_3d("tiro", 0, 0, 1, 1, true, 1);
    // The sounds must be heard first, or the silence after pause_all would prove nothing.
    ASSERT_GT(level(), 0.01);
    manager.pause_all();
    EXPECT_LT(level(), 1e-6);
    // A menu click, a volume change and a second pause while paused lose nothing.
    SoundId click = manager.play_sound("curto", false);
    EXPECT_NE(click, 0u);
    manager.set_effects_volume(0.5f);
    manager.pause_all();
    // The second pause_all meets voices that are already stopped and has to leave their flags set,
    // since resume_all must still bring them back.
    EXPECT_EQ(manager.voices[a & 0xFF].paused, 1);
    EXPECT_EQ(manager.voices[b & 0xFF].paused, 1);
    EXPECT_EQ(volume_of(a), -2500);
    manager.resume_all();
    // The bound is lower than the 0.01 used before the pause because the effects volume is now 25
    // dB down.
    EXPECT_GT(level(), 0.001);
    DWORD status = 0;
    manager.voices[b & 0xFF].buffer->GetStatus(&status);
    // A looping voice has to be restarted with its loop flag, or it would end after one pass.
    EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
}

TEST_F(SoundManagerTest, ThreeDPlaysAndDeferredMoves) {
    start(true, true);
    manager.set_distance_factor(1);
    manager.set_listener_orientation(0, 0, 1, 0, 1, 0);
    manager.set_listener_position(0, 0, 0, 0, 0, 0);
    manager.commit_3d_settings();
    SoundId id = manager.play_sound_3d("tiro", 0, 0, 2, 2, true, 1);  // at the minimum distance, maximum 20
    ASSERT_NE(id, 0u);
    double at_min = level();
    ASSERT_GT(at_min, 0.01);

    manager.move_sound(id, 0, 0, 4, 1);
    // The voice records its new position at once; only the device waits for commit_3d_settings.
    EXPECT_EQ(manager.voices[id & 0xFF].z, 4.0f);
    EXPECT_NEAR(level() / at_min, 1.0, 0.02) << "a move waits for the commit";
    manager.commit_3d_settings();
    // Level falls as minimum distance over distance, here 2 / 4.
    EXPECT_NEAR(level() / at_min, 0.5, 0.02) << "twice the minimum distance";
    manager.move_sound(id, 0, 0, 21, 1);
    manager.commit_3d_settings();
    EXPECT_LT(level(), 1e-6) << "beyond the maximum distance";
    // The listener moves closer: heard again.
    manager.set_listener_position(0, 0, 19, 0, 0, 0);
    EXPECT_LT(level(), 1e-6);
    manager.commit_3d_settings();
    EXPECT_NEAR(level() / at_min, 1.0, 0.02);

    EXPECT_EQ(manager.play_sound_3d("tiro", 0, 0, 0, 0, false, 1), 0u) << "a minimum distance of 0";
}

TEST_F(SoundManagerTest, LowQualityHalvesTheSoundsAndStrangeFilesAreRefused) {
    start(false, true);
    SoundEntry* entry = manager.find_sound("TIRO");
    ASSERT_NE(entry, nullptr);
    void* p;
    DWORD bytes = 0;
    // Locking the entire buffer reports its size: 44100 samples become 22050 of two bytes each.
    ASSERT_EQ(entry->buffer->Lock(0, 0, &p, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    entry->buffer->Unlock(p, bytes, nullptr, 0);
    EXPECT_EQ(bytes, 22050u * 2);
    WAVEFORMATEX format{};
    entry->buffer->GetFormat(&format, sizeof format, nullptr);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);

    WavFormat f48;
    f48.rate = 48000;
    EXPECT_FALSE(load("alto", write_wav(f48, make_tone(100, 1, 48000, 100, 100))));
    EXPECT_FALSE(load("vazio", write_wav(WavFormat{}, std::vector<i16>{})));
    EXPECT_FALSE(load("lixo", std::vector<u8>(100, 0xAB)));
    // A second sound of the same name is never found.
    ASSERT_TRUE(load("Tiro", write_wav(WavFormat{}, make_tone(1000, 1, 44100, 100, 100))));
    // Loading the duplicate succeeds, yet the lookup, which ignores case, still gives the first
    // entry. The pointer taken before the later loads must still be the same.
    EXPECT_EQ(manager.find_sound("tiro"), entry);

    // A file's title without its quality suffix names the sound.
    std::string path = std::string(::testing::TempDir()) + "Explosao_QL3.wav";
    std::replace(path.begin(), path.end(), '/', '\\');  // the game's own kind of path
    ASSERT_TRUE(save_bytes(path.c_str(), write_wav(WavFormat{11025, 1, 11025, 8}, std::vector<u8>(500, 200))));
    EXPECT_TRUE(manager.load_sound_file(path.c_str()));
    EXPECT_NE(manager.find_sound("explosao"), nullptr);
    EXPECT_FALSE(manager.load_sound_file((path + ".none").c_str()));
}

// No fixture here, because SetUp would choose the loopback device. With direct_sound null, loads
// and plays report failure and the remaining calls must simply return. The choice outlives the
// test, so the last line resets it.
TEST(SoundManagerWithoutDevice, RunsSilent) {
    dsound_testing::choose_device(dsound_testing::DeviceChoice::none);
    SoundManager manager;
    manager.init(nullptr, true, true);
    EXPECT_EQ(manager.direct_sound, nullptr);
    EXPECT_EQ(manager.listener, nullptr);
    std::vector<u8> wav = write_wav(WavFormat{}, make_tone(100, 1, 44100, 100, 100));
    MemoryStream stream;
    stream.attach(wav.data(), static_cast<u32>(wav.size()));
    EXPECT_FALSE(manager.load_sound(&stream, "tiro"));
    EXPECT_EQ(manager.play_sound("tiro", false), 0u);
    EXPECT_EQ(manager.play_sound_3d("tiro", 0, 0, 0, 1, false, 1), 0u);
    // This is the handle a first successful play would have returned, so its slot is in range but
    // its voice is empty.
    manager.stop_sound(256 + 63);
    manager.move_sound(256 + 63, 0, 0, 0, 1);
    manager.set_effects_volume(1);
    manager.pause_all();
    manager.resume_all();
    manager.set_listener_position(0, 0, 0, 0, 0, 0);
    manager.commit_3d_settings();
    manager.start_music(wav.data(), static_cast<u32>(wav.size()));
    manager.play_music();
    manager.update_music();
    EXPECT_EQ(manager.music_buffer, nullptr);
    dsound_testing::choose_device(dsound_testing::DeviceChoice::default_device);
}

}  // namespace
