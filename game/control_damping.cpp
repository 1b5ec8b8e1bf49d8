// The plug-ins' control damping: a while of slower ship control, with the shake's envelope.
// Apart from the ship control so that the host table links without the devices.
#include <algorithm>
#include <cmath>

#include "game/game_camera.h"
#include "game/ship_control.h"

ControlDamping control_damping[kDampingSlots] = {};

void add_control_damping(f32 duration, f32 strength) {
    // The damping scales the ship's control every frame: a NaN would leave the ship NaN for good.
    if (!std::isfinite(duration) || !std::isfinite(strength)) return;
    for (ControlDamping& slot : control_damping)
        if (slot.strength <= 0.0f) {
            slot = {strength, duration, 0.0f};
            return;
        }
}

f32 step_control_damping(f32 dt) {
    f32 factor = 1.0f;
    for (ControlDamping& slot : control_damping) {
        if (slot.strength <= 0.0f) continue;
        slot.elapsed += dt;
        if (slot.elapsed <= slot.duration) {
            const f32 e = std::clamp(shake_envelope(envelope_time(slot.elapsed, slot.duration)) * 0.87f, 0.0f, 1.0f);
            factor *= 1.0f - e * slot.strength;
        } else {
            slot.strength = -1.0f;
            slot.elapsed = 0.0f;
        }
    }
    return factor;
}
