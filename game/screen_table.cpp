// The screens of the game by id. A screen joins the table when it is built; until then its id
// fails to load like a screen whose files are missing.
#include "game/game_screen.h"
#include "platform/entry_point.h"

const ScreenFunctions* find_screen(ScreenId screen) {
    static const ScreenFunctions screens[8] = {
        {}, {}, {}, {}, {},
        {load_game_screen, run_game_screen, unload_game_screen},  // SCREEN_GAME
        {}, {},
    };
    if (screen >= 8 || !screens[screen].load) return nullptr;
    return &screens[screen];
}
