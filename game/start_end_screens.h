// The start screen (its background with the version text for 3 s, then the main menu) and the
// end screen (its background for 5 s, then the program ends).
#pragma once

bool load_start_screen();
void run_start_screen();
void step_start_frame();
void unload_start_screen();

bool load_end_screen();
void run_end_screen();
void step_end_frame();
void unload_end_screen();
