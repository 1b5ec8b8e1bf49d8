/*
 * Reads the performance counter and turns frame times into a smoothed delta. compute_frame_delta
 * measures from the tick that the previous call or init_frame_timer left, so it should run once
 * per frame.
 */
#include "platform/timer.h"

#include "compat/win32/windows.h"

namespace {

constexpr f32 kMaxFrameDelta = 0.09f;
constexpr int kDeltaCount = 10;

i64 last_frame_tick = query_performance_counter();
f32 frame_deltas[kDeltaCount] = {};
u32 next_delta = 0;

}  // namespace

i64 query_performance_counter() {
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

i64 query_performance_frequency() {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

f64 get_seconds_since(i64 stamp) {
    return static_cast<f64>(query_performance_counter() - stamp) / static_cast<f64>(query_performance_frequency());
}

void init_frame_timer() { last_frame_tick = query_performance_counter(); }

f32 compute_frame_delta() {
    f32 delta = static_cast<f32>(get_seconds_since(last_frame_tick));
    last_frame_tick = query_performance_counter();
    frame_deltas[next_delta] = delta < kMaxFrameDelta ? delta : kMaxFrameDelta;
    next_delta = (next_delta + 1) % kDeltaCount;
    // The slots start at zero, so steady 0.02 s frames give 0.002, then 0.004, and reach 0.02 on
    // the tenth call.
    f32 sum = 0.0f;
    for (f32 d : frame_deltas) sum += d;
    // 0.1 is 1 / kDeltaCount; the two have to change together.
    return sum * 0.1f;
}
