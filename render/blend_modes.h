// The seven alpha-blending modes every drawing routine selects through one setter.
#pragma once

#include "platform/types.h"

using BlendMode = u32;
constexpr BlendMode BLEND_OFF = 0;
constexpr BlendMode BLEND_ALPHA = 1;          // src x a + dst x (1 - a)
constexpr BlendMode BLEND_ADD = 2;            // dst + src x a
constexpr BlendMode BLEND_SUBTRACT = 3;       // dst - src x a
constexpr BlendMode BLEND_ONE_ONE = 4;        // dst + src
constexpr BlendMode BLEND_MULTIPLY = 5;       // src x dst
constexpr BlendMode BLEND_INVERSE_ALPHA = 6;  // src x (1 - a) + dst x a

// The mode last set; reset_device_states puts it back to BLEND_OFF with the four states.
extern BlendMode current_blend_mode;

// Returns at once when mode is already current; values above 6 behave as BLEND_OFF.
void set_blend_mode(BlendMode mode);
