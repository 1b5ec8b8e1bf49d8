// Seeds of the WAV reader and the Ogg decoder: files of every format the game accepts.
#include "content/ogg_writer.h"
#include "content/wav_writer.h"
#include "tests/fuzz/seeds.h"

namespace {
std::string text_of(const std::vector<u8>& bytes) { return std::string(bytes.begin(), bytes.end()); }
}  // namespace

// Three rates, two channel counts and two sample sizes give twelve WAV seeds; the Ogg seeds are
// one mono and one stereo file. The tone is always made as 16-bit samples and then packed to the
// size the WAV header will state.
void sound_seeds(const std::filesystem::path& wav_folder, const std::filesystem::path& ogg_folder) {
    for (u32 rate : {11025u, 22050u, 44100u}) {
        for (u16 channels : {1, 2}) {
            for (u16 bits : {8, 16}) {
                WavFormat format;
                format.rate = rate;
                format.channels = channels;
                format.bits = bits;
                std::vector<i16> tone = make_tone(64, channels, rate, 440.0, 0.5);
                std::vector<u8> samples;
                for (i16 s : tone) {
                    if (bits == 8) {
                        // 8-bit WAV samples are unsigned with silence at 128: 0 becomes 128,
                        // -32768 becomes 0 and 32767 becomes 255.
                        samples.push_back(static_cast<u8>((s >> 8) + 128));
                    } else {
                        // 16-bit WAV samples are stored low byte first: 0x1234 is written as 34,
                        // then 12.
                        samples.push_back(static_cast<u8>(s));
                        samples.push_back(static_cast<u8>(s >> 8));
                    }
                }
                // Rate, channels and bits all go into the name, as in "wav_22050_2_8", so no seed
                // overwrites another.
                write_seed(wav_folder, "wav_" + std::to_string(rate) + "_" + std::to_string(channels) + "_" +
                                           std::to_string(bits),
                           text_of(write_wav(format, samples)));
            }
        }
    }
    for (u32 channels : {1u, 2u}) {
        std::vector<i16> tone = make_tone(4410, channels, 44100, 330.0, 0.5);
        write_seed(ogg_folder, "ogg_" + std::to_string(channels), text_of(encode_ogg_vorbis(tone, channels, 44100)));
    }
}
