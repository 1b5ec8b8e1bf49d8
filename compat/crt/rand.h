// The process-wide pseudo-random generator with the rule of the C runtime the game's formulas
// were written for: results 0..32767. The game calls these, never the C library's rand.
#pragma once

namespace crt {

inline constexpr int RAND_MAX_VALUE = 0x7FFF;

// seed = seed * 214013 + 2531011; result = (seed >> 16) & 0x7FFF.
int rand();
void srand(unsigned int seed);

}  // namespace crt
