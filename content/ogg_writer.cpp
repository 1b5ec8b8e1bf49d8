/*
 * Compresses interleaved 16-bit samples into an Ogg Vorbis stream held in memory. Samples pass
 * through the Vorbis analysis state as floats, come out as blocks, become packets, and are
 * gathered by the Ogg stream into pages that are appended to the result. The three header packets
 * have to enter the stream before the first audio packet. The library states are set up from the
 * encoder settings outwards and cleared in the opposite direction at the end.
 */
#include "content/ogg_writer.h"

#include <vorbis/vorbisenc.h>


namespace {

// Header and body lie in separate buffers owned by the Ogg stream, so both are copied out before
// the next call on it can reuse them.
void append_page(std::vector<u8>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<u8> encode_ogg_vorbis(const std::vector<i16>& interleaved, u32 channels, u32 rate, float quality) {
    std::vector<u8> out;
    // Zero channels would divide by zero in the frame count below.
    if (channels == 0) return out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(rate), quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x4B6F7276);  // a fixed serial number: the same input gives the same bytes
    ogg_page page;
    ogg_packet packet;

    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    // The flush after these three forces out a page even if it is not full, so that audio starts
    // on a page of its own, as the Vorbis mapping requires.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    while (ogg_stream_flush(&stream, &page)) append_page(out, page);

    // Samples that don't fill a whole frame are dropped: 7 samples in 2 channels give 3 frames.
    const size_t frames = interleaved.size() / channels;
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        constexpr size_t kBlock = 1024;
        // done never passes frames, so the unsigned subtraction can't wrap. 2500 frames go in as
        // 1024, 1024, 452 and finally 0.
        size_t n = frames - done < kBlock ? frames - done : kBlock;
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // Splits the interleaved samples into one float array per channel; -32768 becomes
            // -1.0.
            for (size_t i = 0; i < n; ++i)
                for (u32 c = 0; c < channels; ++c)
                    buffer[c][i] = interleaved[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here, because the bitrate manager hands the packets out below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    append_page(out, page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        // If the final pass brought no end-of-stream page, what is left is flushed and the loop is
        // ended by hand; otherwise it would never stop.
        if (n == 0 && !ended) {
            while (ogg_stream_flush(&stream, &page)) append_page(out, page);
            ended = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
