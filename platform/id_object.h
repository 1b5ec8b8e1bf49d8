// Every manager, registry and stream carries a program-wide serial number.
#pragma once

#include "platform/types.h"

// Increments the program-wide counter and returns it: the first id of a run is 1. Scene objects
// take their serial numbers from the same counter.
u32 generate_object_id();

struct IdObject {
    u32 id;
    IdObject() : id(generate_object_id()) {}
};
