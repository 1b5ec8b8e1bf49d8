// The program-wide sea for programs that do not build the program's objects themselves (the data
// tool and the level tests read levels, whose water parameters land here, without drawing).
// The game (app/program_objects.cpp) and the renderer tests define their own, so this member
// of the archive is never taken for them.
#include "render/water_surface.h"

WaterSurface water_surface;
