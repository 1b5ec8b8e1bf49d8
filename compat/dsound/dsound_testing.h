// What the tests need of the DirectSound layer: a device that renders into memory instead of a
// sound card (OpenAL Soft's loopback device), and a device that is missing.
#pragma once

#include "compat/dsound/dsound.h"

namespace dsound_testing {

enum class DeviceChoice {
    default_device,  // the machine's sound device (the program's choice)
    loopback,        // renders only when asked, stereo float samples at the given rate
    none,            // DirectSoundCreate8 fails with DSERR_NODRIVER, as on a machine without sound
};

// Which device every later DirectSoundCreate8 opens.
void choose_device(DeviceChoice choice, unsigned rate = 44100);

// Mixes `frames` frames of a loopback DirectSound into `out` (2 x frames floats, left then right).
// Streamed buffers are fed between slices as they would be while a sound card plays. False for a
// DirectSound on another device.
bool render(IDirectSound8* direct_sound, float* out, unsigned frames);

}  // namespace dsound_testing
