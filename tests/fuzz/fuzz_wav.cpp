// The WAV reader and the sample conversion on any bytes, at both of the manager's rates.
#include <cstdint>
#include <vector>

#include "platform/stream.h"
#include "platform/wav_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryStream stream;
    stream.attach(const_cast<std::uint8_t*>(data), static_cast<u32>(size));
    WavReader reader;
    WavInfo info;
    if (!reader.open(&stream, &info)) return 0;
    std::vector<u8> samples(reader.data_size());
    if (samples.empty() || !reader.read(reader.data_size(), samples.data())) return 0;
    for (u32 rate : {44100u, 22050u}) {
        std::vector<i16> out(converted_sample_count(info, rate));
        convert_wav_samples(samples.data(), info, rate, out.data());
    }
    return 0;
}
