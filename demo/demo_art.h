// The demo data's pictures and sounds, drawn and synthesised in code: small, deterministic, and
// distinct enough that a player tells the screens and the pieces apart.
#pragma once

#include <string>
#include <vector>

#include "content/image_writers.h"
#include "platform/types.h"

namespace demo {

// ARGB words.
inline constexpr u32 argb(u32 a, u32 r, u32 g, u32 b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// A vertical gradient from `top` to `bottom`, with faint diagonal bands of `seed`'s spacing.
content::Image gradient_image(u32 width, u32 height, u32 top, u32 bottom, u32 seed);
// A panel: a dark translucent fill inside a bright border of `border` pixels, with rounded corners.
content::Image frame_image(u32 width, u32 height, u32 fill, u32 edge, u32 border = 3);
// A round spot (a light, a shot, a pointer), opaque in the middle and clear at the rim.
content::Image spot_image(u32 size, u32 colour);
// A little picture of a face for a pilot photo: a head of `skin` on a background of `back`.
content::Image face_image(u32 size, u32 skin, u32 back, u32 hair);
// Water: a blue pattern of moving ripples at phase 0..1.
content::Image water_image(u32 size, f32 phase);
// A frame of the animated sea of the lower qualities: the ripples at phase 0..1, with the glint
// the drawing adds to the colour in its alpha.
content::Image sea_frame_image(u32 size, f32 phase);
// A hull plate: panels and rivets in the colour.
content::Image hull_image(u32 size, u32 colour);
// Ground: sand and grass in noise.
content::Image ground_image(u32 size, u32 seed);
// A horizontal bar of `count` lit blocks (sheets of ships and guns, button faces).
content::Image blocks_image(u32 width, u32 height, u32 count, u32 colour);

// The HUD panel's art, where the HUD-panel particle kind takes each of its quads from: the
// frame, the ten digits, 19 frames of the energy and hull bars, the ammunition gauge and the
// boss bar.
content::Image hud_panel_image();
// A loading picture (512 x 256): the picture in the left 0.625 and, to its right at the top, the
// strip from which the loading screen draws its bar, in the bar's colour.
content::Image loading_image(u32 top, u32 bottom, u32 bar, u32 seed);
// A fighter's hull: the body colour with a stripe down the middle and one across.
content::Image fighter_image(u32 size, u32 body, u32 stripe);
// A band across v, bright in the middle and clear at the edges (beams, trails).
content::Image band_image(u32 size, u32 colour);

// ---- sounds ----------------------------------------------------------------------------------
inline constexpr u32 kSoundRate = 22050;

// A short tone gliding from `from` to `to` Hz over `seconds`, with a quick attack and decay.
std::vector<i16> chirp(f32 seconds, f32 from, f32 to, f32 amplitude = 0.5f);
// Filtered noise with an exponential decay: explosions, whooshes.
std::vector<i16> burst(f32 seconds, f32 brightness, f32 amplitude, u32 seed);
// A soft loop: two detuned low tones whose length is a whole number of their periods.
std::vector<i16> hum(f32 seconds, f32 frequency, f32 amplitude);
// The bytes of a mono 16-bit WAV file of the samples at kSoundRate.
std::vector<u8> wav_bytes(const std::vector<i16>& samples);
// An Ogg Vorbis tune: a bass line and an arpeggio over four chords, stereo at kSoundRate.
// `key` shifts the tune so that menu and level sound different.
std::vector<u8> tune_ogg(f32 seconds, i32 key, f32 tempo);

}  // namespace demo
