// The high-resolution clock and the smoothed frame delta every screen's frame uses.
#pragma once

#include "platform/types.h"

i64 query_performance_counter();
i64 query_performance_frequency();
f64 get_seconds_since(i64 stamp);
// The mean of the last ten frame times, each capped at 0.09 s; seconds.
f32 compute_frame_delta();
// Starts the frame clock; called once before the first frame.
void init_frame_timer();
