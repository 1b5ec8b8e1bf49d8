// The screens of the game by id, one line each. A screen joins the table when it is built; until
// then its id fails to load like a screen whose files are missing.
#include "game/cockpit_screen.h"
#include "platform/entry_point.h"

namespace {

struct ScreenRow {
    ScreenId id;
    ScreenFunctions functions;
};

constexpr ScreenRow kScreens[] = {
    {SCREEN_COCKPIT, {load_cockpit_screen, run_cockpit_screen, unload_cockpit_screen}},
};

}  // namespace

const ScreenFunctions* find_screen(ScreenId screen) {
    for (const ScreenRow& row : kScreens)
        if (row.id == screen) return &row.functions;
    return nullptr;
}
