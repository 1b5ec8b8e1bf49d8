// The WAV reader against well-formed and damaged files, and the conversion of every accepted
// format to 16-bit mono at the manager's two rates.
#include <gtest/gtest.h>

#include <vector>

#include "content/wav_writer.h"
#include "platform/wav_sound.h"

namespace {

// declared replaces the body's real length in the chunk header, which is how the tests make sizes
// that lie. The id must have four characters, hence the space in "fmt ".
RiffChunk chunk(const char* id, std::vector<u8> body, std::optional<u32> declared = std::nullopt) {
    return {{id[0], id[1], id[2], id[3]}, std::move(body), declared};
}

// Writes each value low byte first, as WAV data is stored. The cast to u16 before the shift makes
// negative values plain bit patterns: -2 is 0xFFFE and gives FE, FF.
std::vector<u8> samples16(std::initializer_list<i16> values) {
    std::vector<u8> out;
    for (i16 v : values) out.push_back(static_cast<u8>(v)), out.push_back(static_cast<u8>(static_cast<u16>(v) >> 8));
    return out;
}

// The reader goes on reading from the stream after this returns, so the stream is static, and the
// caller's bytes must live as long as the reads. The seek rewinds to the start, whatever position
// the previous file left behind.
bool open_bytes(std::vector<u8>& bytes, WavInfo* info, WavReader* reader) {
    static MemoryStream stream;
    stream.attach(bytes.data(), static_cast<u32>(bytes.size()));
    stream.seek(0, 1);
    return reader->open(&stream, info);
}

// Each file has one defect that has to make open fail, among them rates, sample widths and channel
// counts outside the accepted set.
TEST(WavReader, RefusesDamagedAndUnsupportedFiles) {
    const WavFormat mono;  // 16-bit mono 44100 Hz
    const std::vector<u8> data = samples16({1, 2, 3, 4});
    WavFormat f48 = mono;
    f48.rate = 48000;
    WavFormat f24 = mono;
    f24.bits = 24;
    WavFormat f3 = mono;
    f3.channels = 3;
    WavFormat align0 = mono;
    align0.block_align = 0;
    std::vector<u8> not_riff = write_wav(mono, data.data(), 8);
    // RIFF becomes RIFX, and below WAVE becomes AAVE; one wrong letter must be enough.
    not_riff[3] = 'X';
    std::vector<u8> not_wave = write_wav(mono, data.data(), 8);
    not_wave[8] = 'A';
    std::vector<u8> short_format = wav_format_body(mono);
    // A plain format body has 16 bytes with the bits per sample in the last two, so 14 bytes end
    // just before that field.
    short_format.resize(14);
    std::vector<u8> cut_header = write_wav(mono, data.data(), 8);
    // 12 bytes of RIFF header and 8 of chunk header leave 10 of the 16 format bytes.
    cut_header.resize(30);

    struct Case {
        const char* what;
        std::vector<u8> file;
    } cases[] = {
        {"not RIFF", not_riff},
        {"not WAVE", not_wave},
        {"48000 Hz", write_wav(f48, data.data(), 8)},
        {"24 bits", write_wav(f24, data.data(), 8)},
        {"3 channels", write_wav(f3, data.data(), 8)},
        {"block align 0", write_wav(align0, data.data(), 8)},
        {"format chunk of 14 bytes", build_riff_wave({chunk("fmt ", short_format), chunk("data", data)})},
        {"header cut inside fmt", cut_header},
        {"no data chunk", build_riff_wave({chunk("fmt ", wav_format_body(mono))})},
        // A size that would wrap the cursor back to the start (an endless loop if followed).
        {"wrapping chunk size", build_riff_wave({chunk("LIST", {1, 2, 3, 4}, 0xFFFFFFF4u), chunk("fmt ", wav_format_body(mono)),
                                                  chunk("data", data)})},
        {"chunk past the end", build_riff_wave({chunk("LIST", {1, 2}, 4000), chunk("fmt ", wav_format_body(mono))})},
        {"empty", {}},
    };
    for (Case& c : cases) {
        WavReader reader;
        WavInfo info;
        EXPECT_FALSE(open_bytes(c.file, &info, &reader)) << c.what;
        u8 byte;
        // A failed open must leave the reader closed, so even one byte is refused.
        EXPECT_FALSE(reader.read(1, &byte)) << c.what;
    }
}

// Chunks are padded to an even length, so the LIST of 3 bytes takes 4 and a reader skipping 3
// would miss the format chunk. The frame count comes from the bytes really present, in whole
// frames: a declared size of 1000 over 4 bytes gives 2 frames, and 5 bytes also give 2.
TEST(WavReader, FindsChunksPastOddAndExtraChunksAndClampsTheData) {
    const WavFormat mono;
    struct Case {
        const char* what;
        std::vector<u8> file;
        u32 frames;
    } cases[] = {
        {"plain", write_wav(mono, samples16({1, 2, 3})), 3},
        {"odd chunk with its pad byte first",
         build_riff_wave({chunk("LIST", {1, 2, 3}), chunk("fmt ", wav_format_body(mono)), chunk("data", samples16({5, 6}))}), 2},
        {"format chunk of 18 bytes and a fact chunk",
         build_riff_wave({chunk("fmt ", wav_format_body(mono, 2)), chunk("fact", {0, 0, 0, 0}), chunk("data", samples16({7}))}), 1},
        {"data size larger than the file", build_riff_wave({chunk("fmt ", wav_format_body(mono)), chunk("data", samples16({1, 2}), 1000)}), 2},
        {"odd data size", build_riff_wave({chunk("fmt ", wav_format_body(mono)), chunk("data", {1, 2, 3, 4, 5})}), 2},
        {"a chunk after the data", build_riff_wave({chunk("fmt ", wav_format_body(mono)), chunk("data", samples16({1})), chunk("cue ", {9})}), 1},
    };
    for (Case& c : cases) {
        WavReader reader;
        WavInfo info;
        ASSERT_TRUE(open_bytes(c.file, &info, &reader)) << c.what;
        EXPECT_EQ(info.frames, c.frames) << c.what;
        EXPECT_EQ(info.rate, 44100u);
        EXPECT_EQ(info.bits, 16u);
        EXPECT_EQ(info.block_align, 2u);
        std::vector<u8> data(info.frames * 2);
        // Reading exactly the reported frames must succeed, which proves that the clamped count
        // fits the file.
        EXPECT_TRUE(reader.read(static_cast<u32>(data.size()), data.data())) << c.what;
        // A reader that is open refuses a second open, even of a good file.
        EXPECT_FALSE(open_bytes(c.file, &info, &reader)) << "already open";
    }
}

// The expected values follow from three steps. An 8-bit sample becomes (x - 128) × 256, so 129
// gives 256 and 0 gives -32768. Stereo pairs are averaged with the fraction dropped toward zero,
// so -5 and -6 give -5. Then the rate is changed: halving averages neighbours the same way, (200 -
// 5) / 2 = 97, while raising it interpolates, so 0 and 400 from 11025 Hz become 0, 100, 200, 300,
// and then 400 repeats because no next sample exists.
TEST(WavSamples, EveryAcceptedFormatBecomesSixteenBitMono) {
    struct Case {
        const char* what;
        WavFormat format;
        std::vector<u8> data;
        std::vector<i16> at44100, at22050;
    } cases[] = {
        {"16-bit mono 44100", {1, 1, 44100, 16}, samples16({100, 300, -100, -301}), {100, 300, -100, -301}, {200, -200}},
        {"8-bit mono 44100", {1, 1, 44100, 8}, {129, 127, 255, 0}, {256, -256, 32512, -32768}, {0, -128}},
        {"16-bit stereo 44100", {1, 2, 44100, 16}, samples16({100, 300, -5, -6}), {200, -5}, {97}},
        {"8-bit stereo 44100", {1, 2, 44100, 8}, {130, 126, 0, 0}, {0, -32768}, {-16384}},
        {"16-bit mono 22050", {1, 1, 22050, 16}, samples16({0, 400}), {0, 200, 400, 400}, {0, 400}},
        {"16-bit mono 11025", {1, 1, 11025, 16}, samples16({0, 400}), {0, 100, 200, 300, 400, 400, 400, 400}, {0, 200, 400, 400}},
    };
    for (Case& c : cases) {
        std::vector<u8> file = write_wav(c.format, c.data.data(), static_cast<u32>(c.data.size()));
        WavReader reader;
        WavInfo info;
        ASSERT_TRUE(open_bytes(file, &info, &reader)) << c.what;
        // One frame takes block_align bytes, so this covers both channels and either sample width.
        std::vector<u8> data(info.frames * info.block_align);
        ASSERT_TRUE(reader.read(static_cast<u32>(data.size()), data.data()));
        for (u32 rate : {44100u, 22050u}) {
            const std::vector<i16>& expected = rate == 44100 ? c.at44100 : c.at22050;
            // The count sizes the output buffer, so a mismatch has to end the test before anything
            // is converted into it.
            ASSERT_EQ(converted_sample_count(info, rate), expected.size()) << c.what << " " << rate;
            // The one extra element keeps its marker value only if the conversion stops at the
            // promised count.
            std::vector<i16> out(expected.size() + 1, 0x5A5A);
            convert_wav_samples(data.data(), info, rate, out.data());
            EXPECT_EQ(std::vector<i16>(out.begin(), out.end() - 1), expected) << c.what << " " << rate;
            EXPECT_EQ(out.back(), 0x5A5A) << "wrote past the end: " << c.what;
        }
    }
}

}  // namespace
