// Sequences and sequence lists: the registry, the ".qzs" reader, the list expansion and the
// loose folder loader.
#pragma once

#include "scene/sequence_registry.h"
