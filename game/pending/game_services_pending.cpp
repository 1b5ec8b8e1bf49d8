// Stand-ins for the services of game/game_services.h whose topics are not built yet. Each group
// drops out by itself once its real header exists.
#include "game/game_services.h"

#ifdef KORVAN_PENDING_SCORES_SCREEN
namespace {
bool scores_from_game = false;
i32 highlighted_score = -1;
bool scores_single_mode = true;
}  // namespace
void set_scores_from_game(bool from_game) { scores_from_game = from_game; }
void set_highlighted_score(i32 row) { highlighted_score = row; }
void set_scores_single_mode(bool single) { scores_single_mode = single; }
#endif
#ifdef KORVAN_PENDING_PILOT_PHOTO
u32 load_pilot_photo(const char*) { return 0; }
#endif
