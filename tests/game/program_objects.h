// The program-wide objects that the screens use, for a test program of the game: include it in
// exactly one source of the program. They are the program's own, in its order, so that a screen
// that reaches the level or the sequences links as it does in the game.
#pragma once

#include "app/program_objects.cpp"
