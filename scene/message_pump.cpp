// The loaders' message pump, apart from the loose folders' owners: the data tool reads a level's
// sequence folder without the game's registries.
#include "compat/win32/windows.h"
#include "scene/resource_package.h"

void pump_messages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        GetMessageA(&message, nullptr, 0, 0);
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
