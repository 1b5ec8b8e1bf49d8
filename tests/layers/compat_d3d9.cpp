// Links the Direct3D layer alone (with the Win32 layer under it): the interface is made and released.
#include "compat/d3d9/d3d9.h"

int main() {
    IDirect3D9* d3d = Direct3DCreate9(31);
    if (!d3d) return 1;
    d3d->Release();
    return 0;
}
