/*
 * Draws advance one shared seed, so reseeding replays the sequence.
 */
#include "compat/crt/rand.h"

#include <cstdint>

namespace crt {
namespace {
std::uint32_t seed = 1;
}

int rand() {
    seed = seed * 214013u + 2531011u;
    // From seed 1: 2745024 >> 16 = 41.
    return static_cast<int>((seed >> 16) & 0x7FFFu);
}

void srand(unsigned int value) { seed = value; }

}  // namespace crt
