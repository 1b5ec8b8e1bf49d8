// Links the C runtime layer alone: the first result after srand(1) is the runtime's own.
#include "compat/crt/rand.h"

int main() {
    crt::srand(1);
    return crt::rand() == 41 ? 0 : 1;
}
