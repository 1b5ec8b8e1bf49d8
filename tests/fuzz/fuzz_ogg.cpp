// The Ogg Vorbis decoder on any bytes: opened, then decoded to the end at full and at half rate.
#include <cstdint>
#include <vector>

#include "platform/ogg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (bool half_rate : {false, true}) {
        OggDecoder decoder;
        decoder.set_source(data, static_cast<u32>(size));
        if (!decoder.open()) return 0;
        std::vector<i16> chunk(2048);
        // A decoder that stops making progress must end by itself; the cap only bounds a fault.
        for (int calls = 0; calls < 4096; ++calls) {
            int got = half_rate ? decoder.decode_half_rate(chunk.data(), 4096) : decoder.decode(chunk.data(), 4096);
            if (got <= 0) break;
        }
    }
    return 0;
}
