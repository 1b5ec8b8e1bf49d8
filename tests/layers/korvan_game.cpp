// Links the game alone (with the scene, the renderer, the platform and the compat layers under
// it): a score byte goes through its scrambling and back, and a fresh score table is empty.
#include "game/score_table.h"

int main() {
    for (u32 selector = 0; selector < 32; ++selector)
        if (unscramble_score_byte(scramble_score_byte(0x7E, selector), selector) != 0x7E) return 1;
    ScoreTable table;
    return table.valid == 1 && table.entries[0].total_score == 0 ? 0 : 1;
}
