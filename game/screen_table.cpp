// The screens of the game by id, one line each. A screen joins the table when it is built; until
// then its id fails to load like a screen whose files are missing.
#include "game/cockpit_screen.h"
#include "game/credits_screen.h"
#include "game/game_screen.h"
#include "game/main_menu.h"
#include "game/scores_screen.h"
#include "game/screen_table.h"
#include "game/start_end_screens.h"

namespace {

struct ScreenRow {
    ScreenId id;
    ScreenFunctions functions;
};

constexpr ScreenRow kScreens[] = {
    {SCREEN_END, {load_end_screen, run_end_screen, unload_end_screen}},
    {SCREEN_START, {load_start_screen, run_start_screen, unload_start_screen}},
    {SCREEN_MAIN_MENU, {load_main_menu_screen, run_main_menu_screen, unload_main_menu_screen}},
    {SCREEN_COCKPIT, {load_cockpit_screen, run_cockpit_screen, unload_cockpit_screen}},
    {SCREEN_GAME, {load_game_screen, run_game_screen, unload_game_screen}},
    {SCREEN_SCORES, {load_scores_screen, run_scores_screen, unload_scores_screen}},
    {SCREEN_CREDITS, {load_credits_screen, run_credits_screen, unload_credits_screen}},
};

}  // namespace

const ScreenFunctions* find_screen(ScreenId screen) {
    for (const ScreenRow& row : kScreens)
        if (row.id == screen) return &row.functions;
    return nullptr;
}
