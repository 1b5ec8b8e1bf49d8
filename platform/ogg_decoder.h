// Ogg Vorbis decoding from memory (libogg and libvorbis), for the music stream.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include "platform/id_object.h"
#include "platform/types.h"

class OggDecoder : public IdObject {
public:
    OggDecoder() = default;
    ~OggDecoder() { close(); }
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    // Keeps the data (not owned; the caller keeps it alive); a null pointer is ignored.
    void set_source(const void* data, u32 size);
    // min(n, size - read_pos) bytes of the data; 0 at the end.
    int read_source(void* destination, int n);
    // Reads the three headers; false without data, when already open, or for data that is not
    // Ogg Vorbis. Never raises.
    bool open();
    void close();
    bool rewind();
    // Interleaved 16-bit samples at the stream's own rate and channel count, whole frames only;
    // the bytes written, fewer at the end of the data, 0 when closed or nothing is left.
    int decode(i16* destination, int bytes);
    // The same at half the rate: each output sample is the average of two consecutive ones.
    int decode_half_rate(i16* destination, int bytes);

    // The stream's channel count while open, else 0.
    int channels() const { return is_open ? info.channels : 0; }

    const u8* data = nullptr;
    u32 size = 0;
    u32 read_pos = 0;

    ogg_sync_state sync{};
    ogg_stream_state stream{};
    ogg_page page{};
    ogg_packet packet{};
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};

    u8 pcm_pending = 0;
    u8 is_open = 0;

private:
    int decode_samples(i16* destination, int bytes, bool half_rate);
    bool feed_block();

    u8 end_of_stream = 0;
    // At half rate a packet may end with one sample left over: it is kept, one per channel, and
    // paired with the first sample of the next packet.
    static constexpr int kMaxCarry = 255;
    u8 carry_count = 0;
    int carry[kMaxCarry] = {};
};
