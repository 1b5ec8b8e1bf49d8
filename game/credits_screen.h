// The credits screen: one full-screen picture with the pointer over it; a click or Esc returns
// to the main menu.
#pragma once

bool load_credits_screen();
void run_credits_screen();
void step_credits_frame();
void unload_credits_screen();
