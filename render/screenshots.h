// F12 in a game: the game window's picture saved as "ScreenNNNN.bmp" in the working folder.
#pragma once

#include "platform/types.h"

extern u32 screenshot_counter;  // the next number to try

// Saves one screenshot; a failure leaves "Erro : <step>" in the error log and nothing else.
void take_screenshot();
// True when the file can be opened for reading with read sharing.
bool file_exists(const char* path);
// "Screen" + number with at least four digits + ".bmp"; out holds at least 32 characters.
void format_screenshot_name(u32 number, char* out);
