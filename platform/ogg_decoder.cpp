/*
 * Turns Ogg Vorbis data held in memory into 16-bit PCM at the caller's pace. Bytes go from
 * read_source through feed_block into the sync layer, come out as pages, then as packets, then as
 * float samples that decode_samples converts. set_source comes first, then open, which consumes
 * the three headers; from there both decode calls advance one shared position. While pcm_pending
 * is set, packets or samples of the pages taken so far may remain, so a call can stop in
 * mid-packet and the next one goes on from there.
 */
#include "platform/ogg_decoder.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kBlock = 4096;

// trunc(sample x 32767), kept inside 16 bits; out-of-range and non-finite samples are clamped
// before the conversion, which would otherwise be undefined.
int to_int16(float sample) {
    // 1.0 gives 32767 and -1.0 gives -32767; 0.5 gives 16383.5, cut to 16383. The negated test
    // below is also true for NaN, which becomes 0.
    float v = sample * 32767.0f;
    if (!(v > -32768.0f)) return v != v ? 0 : -32768;
    if (v > 32767.0f) return 32767;
    return static_cast<int>(v);
}

}  // namespace

// Only the pointer, the size and the counters change here: the headers of the new data are parsed
// by the next open, or by rewind when a stream is already open.
void OggDecoder::set_source(const void* source, u32 source_size) {
    if (!source) return;
    data = static_cast<const u8*>(source);
    size = source_size;
    read_pos = 0;
    pcm_pending = 0;
}

int OggDecoder::read_source(void* destination, int n) {
    if (!data || n <= 0 || read_pos >= size) return 0;
    // The test above keeps this subtraction from wrapping. A source of 10000 bytes read in blocks
    // of 4096 gives 4096, 4096, 1808 and then 0.
    u32 count = size - read_pos;
    if (static_cast<u32>(n) < count) count = static_cast<u32>(n);
    std::memcpy(destination, data + read_pos, count);
    read_pos += count;
    return static_cast<int>(count);
}

// One block of the data into the sync layer; false at the end of the data.
bool OggDecoder::feed_block() {
    char* buffer = ogg_sync_buffer(&sync, kBlock);
    if (!buffer) return false;
    int n = read_source(buffer, kBlock);
    ogg_sync_wrote(&sync, n);
    return n > 0;
}

bool OggDecoder::open() {
    if (!data || is_open) return false;
    ogg_sync_init(&sync);
    read_pos = 0;
    bool stream_made = false;
    // Releases everything made so far; the texts are the reasons, reaching nobody.
    auto refuse = [&](const char*) {
        if (stream_made) {
            vorbis_comment_clear(&comment);
            vorbis_info_clear(&info);
            ogg_stream_clear(&stream);
        }
        ogg_sync_clear(&sync);
        read_pos = 0;
        return false;
    };
    // The first page has to lie complete within this one block; an empty source feeds nothing and
    // is refused at the pageout below.
    feed_block();
    if (ogg_sync_pageout(&sync, &page) != 1)
        return refuse(size < kBlock ? "Fonte muito pequena, menor que 4k." : "Formato ogg nao reconhecido.");
    ogg_stream_init(&stream, ogg_page_serialno(&page));
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    stream_made = true;
    if (ogg_stream_pagein(&stream, &page) < 0) return refuse("Primeira pagina nao encontrada.");
    if (ogg_stream_packetout(&stream, &packet) != 1) return refuse("Primeiro cabecalho nao encontrado.");
    if (vorbis_synthesis_headerin(&info, &comment, &packet) < 0) return refuse("Fonte nao contem audio ogg.");

    int headers = 1;
    // Packets are drained first, then a page is taken, then a block is fed, since one page may
    // hold both remaining headers or a header may span several pages.
    while (headers < 3) {
        int result = ogg_stream_packetout(&stream, &packet);
        if (result < 0) return refuse("Segundo cabecalho corrompido.");
        if (result > 0) {
            if (vorbis_synthesis_headerin(&info, &comment, &packet) < 0) return refuse("Segundo cabecalho corrompido.");
            ++headers;
            continue;
        }
        result = ogg_sync_pageout(&sync, &page);
        if (result > 0) {
            ogg_stream_pagein(&stream, &page);  // pages of another stream are not taken
        } else if (result == 0 && !feed_block()) {
            return refuse("Fim da fonte antes da leitura de todos os cabecalhos.");
        }
    }
    if (info.channels < 1 || vorbis_synthesis_init(&dsp, &info) != 0) return refuse("Fonte nao contem audio ogg.");
    vorbis_block_init(&dsp, &block);
    pcm_pending = 0;
    end_of_stream = 0;
    // A sample kept by half-rate decoding before a rewind must not be averaged into the new start.
    carry_count = 0;
    is_open = 1;
    return true;
}

// The block goes before the dsp state it belongs to, and that before the info it refers to. data
// and size stay, so open can start over; without an open stream just the counters are reset.
void OggDecoder::close() {
    if (is_open) {
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }
    read_pos = 0;
    pcm_pending = 0;
    is_open = 0;
}

bool OggDecoder::rewind() {
    close();
    return open();
}

int OggDecoder::decode(i16* destination, int bytes) { return decode_samples(destination, bytes, false); }

int OggDecoder::decode_half_rate(i16* destination, int bytes) { return decode_samples(destination, bytes, true); }

int OggDecoder::decode_samples(i16* destination, int bytes, bool half_rate) {
    if (!is_open || !destination || bytes <= 0) return 0;
    const int channels = info.channels;
    const int frame_bytes = channels * 2;
    int written = 0;
    for (;;) {
        // Room for whole frames of this stream's channel count only: a mono or six-channel stream
        // fills the destination without running past it.
        const int room = (bytes - written) / frame_bytes;
        // With stereo and 10 bytes, room is 2 frames: 8 bytes are written and the last 2 stay
        // untouched.
        if (room == 0) return written;
        if (pcm_pending) {
            float** pcm = nullptr;
            int available = vorbis_synthesis_pcmout(&dsp, &pcm);
            if (available > 0) {
                i16* out = destination + written / 2;
                int used = 0, made = 0;
                if (!half_rate) {
                    made = available < room ? available : room;
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < made; ++i) out[i * channels + c] = static_cast<i16>(to_int16(pcm[c][i]));
                    used = made;
                } else {
                    // With a carried sample, 6 available and ample room, the carry is averaged
                    // with sample 0, then 1 with 2 and 3 with 4, and sample 5 becomes the new
                    // carry: used is 6, made is 3.
                    if (carry_count) {
                        for (int c = 0; c < channels; ++c)
                            out[c] = static_cast<i16>((carry[c] + to_int16(pcm[c][0])) / 2);
                        carry_count = 0;
                        used = 1;
                        made = 1;
                    }
                    int pairs = (available - used) / 2;
                    if (pairs > room - made) pairs = room - made;
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < pairs; ++i) {
                            int a = to_int16(pcm[c][used + 2 * i]);
                            int b = to_int16(pcm[c][used + 2 * i + 1]);
                            out[(made + i) * channels + c] = static_cast<i16>((a + b) / 2);
                        }
                    used += 2 * pairs;
                    made += pairs;
                    // One sample left at the end of the packet: kept for the next one, so that the
                    // packet is consumed and decoding moves on.
                    if (available - used == 1 && made < room) {
                        for (int c = 0; c < channels; ++c) carry[c] = to_int16(pcm[c][used]);
                        carry_count = 1;
                        used += 1;
                    }
                }
                // Samples not reported as used stay in the dsp state and are handed out again by
                // the next vorbis_synthesis_pcmout.
                vorbis_synthesis_read(&dsp, used);
                written += made * frame_bytes;
                continue;
            }
            int result = ogg_stream_packetout(&stream, &packet);
            if (result > 0) {
                if (vorbis_synthesis(&block, &packet) == 0) vorbis_synthesis_blockin(&dsp, &block);
            } else if (result == 0) {
                pcm_pending = 0;
            }
            continue;  // a hole in the data (result < 0) is skipped
        }
        // Reached only once the packets taken so far are drained, so the sound of the last page is
        // still delivered.
        if (end_of_stream) return written;
        int result = ogg_sync_pageout(&sync, &page);
        if (result == 0) {
            if (!feed_block()) return written;
            continue;
        }
        if (result < 0) continue;  // skipped bytes before a page
        if (ogg_stream_pagein(&stream, &page) < 0) continue;
        if (ogg_page_eos(&page)) end_of_stream = 1;
        pcm_pending = 1;
    }
}
