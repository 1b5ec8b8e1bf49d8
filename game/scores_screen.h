// The scores screen: the ten rows of the single-play or the two-player table with the pilots'
// photos, the choice of a row and its submission to the online score page.
#pragma once

#include "platform/types.h"

extern u8 scores_single_mode;
extern u8 scores_from_game;
extern i32 highlighted_score;  // -1: no row (a game whose result entered no table)

bool load_scores_screen();
void run_scores_screen();
void step_scores_frame();
void unload_scores_screen();

void set_scores_from_game(bool from_game);
void set_highlighted_score(i32 row);
void set_scores_single_mode(bool single);

// The highlighted row's page address of the shown table, or null when there is nothing to
// submit: no row highlighted, a row without a pilot name or with a total of 0.
const char* highlighted_score_page_url();

void draw_text_left(f32 x, f32 y, f32 w, f32 h, const char* text, u32 colour);
void draw_text_right(f32 x, f32 y, f32 w, f32 h, const char* text, u32 colour);
