// The tests' devices: OpenAL Soft's loopback device, rendered on demand, and a missing device.
#include <algorithm>

#include "compat/dsound/internal.h"

namespace dsound_testing {

void choose_device(DeviceChoice choice, unsigned rate) {
    dsound::device_choice = choice;
    dsound::loopback_rate = rate;
}

bool render(IDirectSound8* direct_sound, float* out, unsigned frames) {
    auto* object = dynamic_cast<dsound::DirectSound*>(direct_sound);
    if (!object || !object->device->loopback || !out) return false;
    auto render_samples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(object->device->al_device, "alcRenderSamplesSOFT"));
    if (!render_samples) return false;
    // Small slices, with the streamed buffers fed in between as a sound card's mixer would
    // be fed while it plays.
    constexpr unsigned slice = 256;
    for (unsigned done = 0; done < frames;) {
        unsigned n = std::min(slice, frames - done);
        object->device->pump_streams();
        render_samples(object->device->al_device, out + 2 * done, static_cast<ALCsizei>(n));
        done += n;
    }
    return true;
}

}  // namespace dsound_testing
