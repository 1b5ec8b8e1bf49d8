// The reader of RIFF WAVE sound files, and the conversion of their samples to what the sound
// manager plays: 16-bit mono at 44100 or 22050 Hz.
#pragma once

#include <vector>

#include "platform/stream.h"
#include "platform/types.h"

struct WavInfo {
    u32 rate = 0;
    u32 bits = 0;
    u8 stereo = 0;
    u32 frames = 0;  // data size / block align
    u32 block_align = 0;
    f32 seconds = 0;
};

class WavReader {
public:
    // Finds "fmt " and then "data"; false for anything but 11025, 22050 or 44100 Hz, 8 or 16
    // bits, 1 or 2 channels, or when a chunk runs past the end of the source.
    bool open(Stream* source, WavInfo* out);
    // Reads at the source's cursor; false when not open or when the source lacks the bytes.
    bool read(u32 size, void* destination);
    void close();

    // The bytes of sample data present in the source (the data chunk's size, cut to the source).
    u32 data_size() const { return sample_bytes; }
    u32 data_position() const { return first_sample; }

    u32 riff_id = 0, riff_size = 0, wave_id = 0;
    u32 chunk_id = 0, chunk_size = 0;
    u16 format_tag = 0, channels = 0;
    u32 samples_per_second = 0, bytes_per_second = 0;
    u16 block_align = 0, bits_per_sample = 0;

private:
    bool find_chunk(u32 id);

    Stream* source = nullptr;
    u32 is_open = 0;
    u32 first_sample = 0;
    u32 sample_bytes = 0;
};

// The number of 16-bit mono samples that `convert_wav_samples` makes of a file at `target_rate`.
u32 converted_sample_count(const WavInfo& info, u32 target_rate);

// `data` holds info.frames frames of the file's format. 8-bit samples are made 16-bit, stereo is
// mixed to mono ((l + r) / 2), lower rates are raised by linear interpolation, and 44100 Hz is
// halved to 22050 Hz by averaging pairs ((a + b) / 2, truncated toward zero). Writes exactly
// converted_sample_count samples.
void convert_wav_samples(const u8* data, const WavInfo& info, u32 target_rate, i16* out);
