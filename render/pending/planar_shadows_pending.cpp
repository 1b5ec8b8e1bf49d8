// Until the planar shadows are built, the sea reads their flat-shadow switch as off.
#if !__has_include("render/planar_shadows.h")
#include "platform/types.h"

u8 flat_shadows = 0;
#endif
