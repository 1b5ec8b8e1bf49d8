// The loaders' message pump, apart from the loose folders' owners: the data tool reads a level's
// sequence folder without the game's registries.
#include "compat/win32/windows.h"
#include "scene/resource_package.h"

void pump_messages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        // A WM_QUIT (SIGTERM or SIGINT while a screen loads) stays queued for the screen's own
        // loop: taken here, it would be lost and the next screen would run on until killed.
        if (message.message == WM_QUIT) return;
        GetMessageA(&message, nullptr, 0, 0);
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
