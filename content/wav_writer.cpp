/*
 * Builds RIFF WAVE bytes in memory, putting numbers out low byte first by shifts, so the host's
 * byte order has no effect. The write_wav overloads reduce their samples to raw bytes and meet in
 * the pointer form, which pairs a format body with the data and hands both to build_riff_wave.
 * Saving is a separate step that takes any finished byte vector.
 */
#include "content/wav_writer.h"

#include <cmath>
#include <cstring>

#include "platform/stream.h"

namespace {

void put_u16(std::vector<u8>& out, u16 v) {
    out.push_back(static_cast<u8>(v));
    out.push_back(static_cast<u8>(v >> 8));
}

void put_u32(std::vector<u8>& out, u32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

void put_id(std::vector<u8>& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(id[i]));
}

}  // namespace

std::vector<u8> wav_format_body(const WavFormat& f, u32 extra) {
    // Two channels of 16 bits give 2 * 16 / 8 = 4 bytes per frame, and at 44100 Hz a byte rate of
    // 176400. An overridden alignment also feeds the derived byte rate.
    u16 align = f.block_align.value_or(static_cast<u16>(f.channels * f.bits / 8));
    std::vector<u8> body;
    put_u16(body, f.format_tag);
    put_u16(body, f.channels);
    put_u32(body, f.rate);
    put_u32(body, f.bytes_per_second.value_or(f.rate * align));
    put_u16(body, align);
    put_u16(body, f.bits);
    body.resize(body.size() + extra, 0);
    return body;
}

std::vector<u8> build_riff_wave(const std::vector<RiffChunk>& chunks, bool pad_odd, std::optional<u32> riff_size) {
    std::vector<u8> out;
    put_id(out, "RIFF");
    put_u32(out, 0);
    put_id(out, "WAVE");
    for (const RiffChunk& c : chunks) {
        for (char ch : c.id) out.push_back(static_cast<u8>(ch));
        put_u32(out, c.declared_size.value_or(static_cast<u32>(c.body.size())));
        out.insert(out.end(), c.body.begin(), c.body.end());
        // Padding goes by the real body length, even when declared_size differs, and is not
        // counted in the chunk's own size.
        if (pad_odd && (c.body.size() & 1)) out.push_back(0);
    }
    // The total is known only now, so it replaces the zero placeholder at offset 4. It leaves out
    // the first 8 bytes: one padded 3-byte chunk makes 24 bytes and a size of 16.
    u32 size = riff_size.value_or(static_cast<u32>(out.size() - 8));
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<u8>(size >> (8 * i));
    return out;
}

std::vector<u8> write_wav(const WavFormat& format, const void* samples, u32 sample_bytes) {
    const u8* p = static_cast<const u8*>(samples);
    return build_riff_wave({{{'f', 'm', 't', ' '}, wav_format_body(format), {}},
                            {{'d', 'a', 't', 'a'}, std::vector<u8>(p, p + sample_bytes), {}}});
}

std::vector<u8> write_wav(const WavFormat& format, const std::vector<u8>& sample_bytes) {
    return write_wav(format, sample_bytes.data(), static_cast<u32>(sample_bytes.size()));
}

std::vector<u8> write_wav(const WavFormat& format, const std::vector<i16>& samples) {
    std::vector<u8> bytes;
    bytes.reserve(samples.size() * 2);
    for (i16 s : samples) put_u16(bytes, static_cast<u16>(s));
    return write_wav(format, bytes.data(), static_cast<u32>(bytes.size()));
}

std::vector<i16> make_tone(u32 frames, u32 channels, u32 rate, double frequency, double amplitude) {
    std::vector<i16> out;
    out.reserve(static_cast<size_t>(frames) * channels);
    for (u32 i = 0; i < frames; ++i) {
        // Amplitude is in sample units, so it must stay within 32767 to fit an i16.
        double v = amplitude * std::sin(2.0 * M_PI * frequency * i / rate);
        for (u32 c = 0; c < channels; ++c) out.push_back(static_cast<i16>(std::lround(v)));
    }
    return out;
}

bool save_bytes(const char* path, const std::vector<u8>& bytes) {
    FileStream file;
    if (!file.open(path, FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS)) return false;
    // An empty vector succeeds once the file opens, with no write call.
    return bytes.empty() || file.write(static_cast<u32>(bytes.size()), bytes.data());
}
