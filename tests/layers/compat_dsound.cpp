// Links the DirectSound layer alone (with the Win32 layer under it): the device is made and released.
#include "compat/dsound/dsound.h"

int main() {
    LPDIRECTSOUND8 sound = nullptr;
    if (FAILED(DirectSoundCreate8(nullptr, &sound, nullptr)) || !sound) return 1;
    sound->Release();
    return 0;
}
