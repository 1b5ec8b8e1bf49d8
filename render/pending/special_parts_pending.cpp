// Stand-in for the special-mesh renderers until they are built: special parts draw nothing.
#include "render/part_renderer.h"

void draw_special_part(ObjectPart*, f32) {}
