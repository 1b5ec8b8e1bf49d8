// Ogg Vorbis made in code (libvorbisenc): the demo data's music and the tests' fixtures.
#pragma once

#include <vector>

#include "platform/types.h"

// Encodes interleaved 16-bit samples at variable bit rate; `quality` from -0.1 to 1. Empty when
// libvorbisenc refuses the channel count or rate.
std::vector<u8> encode_ogg_vorbis(const std::vector<i16>& interleaved, u32 channels, u32 rate, float quality = 0.3f);
