// RIFF WAVE files made in code: the demo data's sound effects and the tests' fixtures, well
// formed or deliberately not (odd or lying chunk sizes, extra chunks, unusual formats).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

struct WavFormat {
    u16 format_tag = 1;  // PCM
    u16 channels = 1;
    u32 rate = 44100;
    u16 bits = 16;
    // Written instead of the values that follow from the above when set.
    std::optional<u16> block_align;
    std::optional<u32> bytes_per_second;
};

struct RiffChunk {
    std::array<char, 4> id;
    std::vector<u8> body;
    // The size written in the header when it must differ from the body's (a lying size).
    std::optional<u32> declared_size;
};

// The 16 bytes of a "fmt " chunk body, followed by `extra` zero bytes.
std::vector<u8> wav_format_body(const WavFormat& format, u32 extra = 0);

// "RIFF" <size> "WAVE" and the chunks in order. Odd bodies get RIFF's pad byte unless
// `pad_odd` is false; `riff_size` replaces the computed RIFF size when set.
std::vector<u8> build_riff_wave(const std::vector<RiffChunk>& chunks, bool pad_odd = true,
                                std::optional<u32> riff_size = std::nullopt);

// A plain file: "fmt " then "data" holding `sample_bytes` bytes of samples.
std::vector<u8> write_wav(const WavFormat& format, const void* samples, u32 sample_bytes);
std::vector<u8> write_wav(const WavFormat& format, const std::vector<u8>& sample_bytes);
std::vector<u8> write_wav(const WavFormat& format, const std::vector<i16>& samples);

// Interleaved 16-bit samples of a sine tone, the same in every channel.
std::vector<i16> make_tone(u32 frames, u32 channels, u32 rate, double frequency, double amplitude);

// Writes bytes to a file through the platform's file stream; false when it cannot.
bool save_bytes(const char* path, const std::vector<u8>& bytes);
