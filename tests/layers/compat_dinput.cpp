// Links the DirectInput layer alone (with the Win32 layer under it): the interface is made and released.
#include "compat/dinput/dinput.h"

int main() {
    LPDIRECTINPUTA direct_input = nullptr;
    if (FAILED(DirectInputCreateA(nullptr, 0x0500, &direct_input, nullptr)) || !direct_input) return 1;
    direct_input->Release();
    return 0;
}
