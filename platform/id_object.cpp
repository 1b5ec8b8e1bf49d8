/*
 * Hands out serial numbers by incrementing one counter before each return.
 */
#include "platform/id_object.h"

namespace {
u32 object_id_counter = 0;
}

u32 generate_object_id() { return ++object_id_counter; }
