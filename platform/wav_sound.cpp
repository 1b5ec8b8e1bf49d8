/*
 * Parses a RIFF WAVE stream and converts its 8-bit or 16-bit samples to mono 16-bit at a target
 * rate. open walks the chunks, checks the format and leaves the stream's cursor on the first
 * sample, where read continues. The caller sizes its output with converted_sample_count, then
 * passes the raw bytes and the same WavInfo to convert_wav_samples. The stream is borrowed and has
 * to stay alive until close.
 */
#include "platform/wav_sound.h"

namespace {

// The first letter goes in the lowest byte to match the little-endian read_u32: "RIFF" is
// 0x46464952.
constexpr u32 fourcc(char a, char b, char c, char d) {
    return static_cast<u32>(static_cast<u8>(a)) | static_cast<u32>(static_cast<u8>(b)) << 8 |
           static_cast<u32>(static_cast<u8>(c)) << 16 | static_cast<u32>(static_cast<u8>(d)) << 24;
}

constexpr u32 ID_RIFF = fourcc('R', 'I', 'F', 'F');
constexpr u32 ID_WAVE = fourcc('W', 'A', 'V', 'E');
constexpr u32 ID_FMT = fourcc('f', 'm', 't', ' ');
constexpr u32 ID_DATA = fourcc('d', 'a', 't', 'a');

}  // namespace

// On success the cursor is at the chunk's body and chunk_size is the declared size, which may run
// past the end. The search only goes forward, so the format chunk has to precede the data.
bool WavReader::find_chunk(u32 id) {
    const u64 end = source->get_size();
    for (;;) {
        if (!source->has_bytes(8)) return false;
        chunk_id = source->read_u32();
        chunk_size = source->read_u32();
        if (chunk_id == id) return true;
        // RIFF pads odd chunks to an even size. A size that runs past the end (or would wrap
        // the cursor) ends the search.
        u64 next = static_cast<u64>(source->tell()) + chunk_size + (chunk_size & 1);
        if (next > end) return false;
        source->seek(static_cast<i32>(next), 1);
    }
}

bool WavReader::open(Stream* stream, WavInfo* out) {
    if (is_open || !stream || !out) return false;
    source = stream;
    auto refuse = [this] {
        close();
        return false;
    };
    if (!source->has_bytes(12)) return refuse();
    riff_id = source->read_u32();
    riff_size = source->read_u32();
    wave_id = source->read_u32();
    if (riff_id != ID_RIFF || wave_id != ID_WAVE) return refuse();

    if (!find_chunk(ID_FMT) || chunk_size < 16 || !source->has_bytes(16)) return refuse();
    u32 format_start = source->tell();
    format_tag = source->read_u16();
    channels = source->read_u16();
    samples_per_second = source->read_u32();
    bytes_per_second = source->read_u32();
    block_align = source->read_u16();
    bits_per_sample = source->read_u16();
    if (samples_per_second != 44100 && samples_per_second != 22050 && samples_per_second != 11025) return refuse();
    if (bits_per_sample != 16 && bits_per_sample != 8) return refuse();
    if (channels != 2 && channels != 1) return refuse();
    // A block align of 0 gives no frame count; one smaller than a frame cannot hold the samples.
    if (block_align < channels * bits_per_sample / 8) return refuse();
    // Measured from the chunk's start because only 16 of its bytes were read: a body of 18 bytes
    // at offset 20 ends at 38.
    u64 after_format = static_cast<u64>(format_start) + chunk_size + (chunk_size & 1);
    if (after_format > source->get_size()) return refuse();
    source->seek(static_cast<i32>(after_format), 1);

    if (!find_chunk(ID_DATA)) return refuse();
    first_sample = source->tell();
    u32 present = source->get_size() - first_sample;
    // A file cut short still opens, with the sample bytes that it has.
    sample_bytes = chunk_size < present ? chunk_size : present;

    out->rate = samples_per_second;
    out->bits = bits_per_sample;
    out->stereo = channels == 2;
    // A partial frame at the end is dropped: 10 bytes with a block align of 4 give 2 frames.
    out->frames = sample_bytes / block_align;
    out->block_align = block_align;
    out->seconds = bytes_per_second ? static_cast<f32>(sample_bytes) / static_cast<f32>(bytes_per_second) : 0.0f;
    is_open = 1;
    return true;
}

bool WavReader::read(u32 size, void* destination) {
    // Without this check a memory stream would report a short read as a success. The limit is the
    // end of the stream, not of the data chunk, so callers have to keep within the sample bytes
    // themselves.
    if (!is_open || !source->has_bytes(size)) return false;
    return source->read(size, destination);
}

void WavReader::close() {
    source = nullptr;
    is_open = 0;
    first_sample = 0;
    sample_bytes = 0;
}

u32 converted_sample_count(const WavInfo& info, u32 target_rate) {
    if (info.rate == 0) return 0;
    // Widened to 64 bits so that the product cannot overflow. From 44100 to 22050 Hz, 1001 frames
    // give 500; dropping the odd one keeps the conversion's pairs within the data.
    if (target_rate < info.rate) return static_cast<u32>(static_cast<u64>(info.frames) * target_rate / info.rate);
    return static_cast<u32>(static_cast<u64>(info.frames) * (target_rate / info.rate));
}

void convert_wav_samples(const u8* data, const WavInfo& info, u32 target_rate, i16* out) {
    const u32 channels = info.stereo ? 2 : 1;
    const u32 width = info.bits / 8;
    // Gives one frame as a signed 16-bit value, averaging two channels. 8-bit samples are unsigned
    // around 128, so 200 becomes 72 * 256 = 18432.
    auto sample = [&](u32 frame) -> int {
        const u8* p = data + static_cast<u64>(frame) * info.block_align;
        int sum = 0;
        for (u32 c = 0; c < channels; ++c, p += width)
            sum += width == 1 ? (p[0] - 128) * 256 : static_cast<i16>(p[0] | p[1] << 8);
        return channels == 2 ? sum / 2 : sum;
    };
    const u32 count = converted_sample_count(info, target_rate);
    if (target_rate < info.rate) {
        // Only 44100 to 22050 Hz: the average of each pair.
        for (u32 i = 0; i < count; ++i) out[i] = static_cast<i16>((sample(2 * i) + sample(2 * i + 1)) / 2);
        return;
    }
    const u32 factor = target_rate / info.rate;
    for (u32 frame = 0; frame < info.frames; ++frame) {
        int a = sample(frame);
        // The last frame has no successor, so its value is held.
        int b = frame + 1 < info.frames ? sample(frame + 1) : a;
        // Steps linearly from a towards b: 100 and 200 at factor 4 write 100, 125, 150, 175. At
        // factor 1 the samples are just copied.
        for (u32 k = 0; k < factor; ++k)
            out[static_cast<u64>(frame) * factor + k] = static_cast<i16>(a + (b - a) * static_cast<int>(k) / static_cast<int>(factor));
    }
}
