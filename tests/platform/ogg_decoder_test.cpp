// The Ogg decoder against libvorbisfile's reference decode, at full and half rate, for every
// channel count, and against data that is not Ogg Vorbis.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "content/ogg_writer.h"
#include "platform/ogg_decoder.h"

namespace {

std::vector<u8> make_ogg(u32 frames, u32 channels, u32 rate = 44100) {
    std::vector<i16> pcm(static_cast<size_t>(frames) * channels);
    for (u32 i = 0; i < frames; ++i)
        for (u32 c = 0; c < channels; ++c)
            pcm[i * channels + c] = static_cast<i16>(12000 * std::sin(0.01 * (c + 1) * i) + 3000 * std::sin(0.37 * i));
    return encode_ogg_vorbis(pcm, channels, rate);
}

// libvorbisfile's decode of the same data, converted as the decoder converts.
std::vector<i16> reference_decode(const std::vector<u8>& ogg, int* channels) {
    struct Memory {
        const std::vector<u8>* data;
        size_t pos;
    } memory{&ogg, 0};
    ov_callbacks callbacks{};
    callbacks.read_func = [](void* out, size_t size, size_t count, void* source) -> size_t {
        auto* m = static_cast<Memory*>(source);
        size_t n = std::min(size * count, m->data->size() - m->pos);
        std::memcpy(out, m->data->data() + m->pos, n);
        m->pos += n;
        return n / size;
    };
    OggVorbis_File file;
    std::vector<i16> out;
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) return out;
    *channels = ov_info(&file, -1)->channels;
    for (;;) {
        float** pcm;
        int section;
        long n = ov_read_float(&file, &pcm, 4096, &section);
        if (n <= 0) break;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < *channels; ++c) {
                float v = pcm[c][i] * 32767.0f;
                out.push_back(static_cast<i16>(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : static_cast<int>(v)));
            }
    }
    ov_clear(&file);
    return out;
}

// Everything the decoder gives, in calls of `request` bytes; checks that no call writes past
// what it was given and that each returns whole frames.
std::vector<i16> decode_all(OggDecoder& decoder, bool half_rate, int request) {
    std::vector<i16> out;
    std::vector<i16> chunk(request / 2 + 8);
    const int frame_bytes = decoder.channels() * 2;
    for (int calls = 0; calls < 100000; ++calls) {
        std::fill(chunk.begin(), chunk.end(), 0x5A5A);
        int n = half_rate ? decoder.decode_half_rate(chunk.data(), request) : decoder.decode(chunk.data(), request);
        EXPECT_LE(n, request);
        EXPECT_EQ(n % frame_bytes, 0);
        EXPECT_EQ(chunk[(request + 1) / 2], 0x5A5A) << "wrote past the request";
        if (n <= 0) return out;
        out.insert(out.end(), chunk.begin(), chunk.begin() + n / 2);
    }
    ADD_FAILURE() << "decoding did not end";
    return out;
}

TEST(OggDecoder, FullAndHalfRateMatchTheReferenceForEveryChannelCount) {
    struct Case {
        u32 frames, channels;
        int request;  // bytes per call: not always a whole number of frames
    } cases[] = {{20000, 2, 4096}, {4411, 2, 4096}, {9001, 1, 4096}, {7001, 6, 4094}, {5000, 2, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.frames << " frames");
        std::vector<u8> ogg = make_ogg(c.frames, c.channels);
        ASSERT_FALSE(ogg.empty());
        int channels = 0;
        std::vector<i16> reference = reference_decode(ogg, &channels);
        ASSERT_EQ(reference.size(), static_cast<size_t>(c.frames) * c.channels);

        OggDecoder decoder;
        decoder.set_source(ogg.data(), static_cast<u32>(ogg.size()));
        ASSERT_TRUE(decoder.open());
        EXPECT_FALSE(decoder.open()) << "already open";
        ASSERT_EQ(decoder.channels(), static_cast<int>(c.channels));
        EXPECT_EQ(decode_all(decoder, false, c.request), reference);

        // Half rate: each sample is the average of a pair of consecutive samples of the stream,
        // pairs running across packet boundaries; an odd last sample is dropped.
        ASSERT_TRUE(decoder.rewind());
        std::vector<i16> half = decode_all(decoder, true, c.request);
        ASSERT_EQ(half.size(), static_cast<size_t>(c.frames / 2) * c.channels);
        for (size_t i = 0; i < c.frames / 2; ++i)
            for (u32 ch = 0; ch < c.channels; ++ch) {
                int a = reference[2 * i * c.channels + ch], b = reference[(2 * i + 1) * c.channels + ch];
                ASSERT_EQ(half[i * c.channels + ch], (a + b) / 2) << "frame " << i;
            }
        decoder.close();
        i16 sample;
        EXPECT_EQ(decoder.decode(&sample, 2), 0) << "closed";
    }
}

TEST(OggDecoder, RefusesDataThatIsNotOggVorbis) {
    std::vector<u8> good = make_ogg(30000, 2);
    std::vector<u8> noise(10000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<u8>(i * 2654435761u >> 13);
    std::vector<u8> damaged_first = good;
    damaged_first[40] ^= 0xFF;  // inside the first page: its checksum fails
    std::vector<u8> damaged_setup = good;
    damaged_setup[300] ^= 0xFF;  // inside the page of the comment and setup headers
    struct Case {
        const char* what;
        std::vector<u8> data;
    } cases[] = {
        {"noise", noise},
        {"shorter than 4096 bytes, no whole page", std::vector<u8>(good.begin(), good.begin() + 20)},
        {"only the first page", std::vector<u8>(good.begin(), good.begin() + 58)},
        {"damaged first page", damaged_first},
        {"damaged setup header", damaged_setup},
        {"empty", {}},
    };
    for (Case& c : cases) {
        OggDecoder decoder;
        decoder.set_source(c.data.data(), static_cast<u32>(c.data.size()));
        EXPECT_FALSE(decoder.open()) << c.what;
        EXPECT_FALSE(decoder.is_open) << c.what;
    }
    OggDecoder none;
    EXPECT_FALSE(none.open());
    none.set_source(nullptr, 10);
    EXPECT_FALSE(none.open());
}

}  // namespace
