// Geral's geometry on the game's plane: headings are radians with 0 along +z (up the screen)
// and grow towards +x; the camera looks down from height 6.
#pragma once

#include <cmath>

#include "plugin_api/scene_records.h"

namespace geral {

inline constexpr float PI = 3.14159265f;
inline constexpr float TWO_PI = 6.2831853f;
inline constexpr float CAMERA_HEIGHT = 6.0f;

// Moves p along the camera's line of sight to the height new_y, so that a point seen at one
// height can be aimed at from another. centre_x is the view centre about which the view scales.
// A point at the camera's own height has no line of sight and is left as it is.
inline Vec3* project_to_height(Vec3* p, float new_y, float centre_x) {
    if (p->y == CAMERA_HEIGHT) return p;
    const float f = (CAMERA_HEIGHT - new_y) / (CAMERA_HEIGHT - p->y);
    p->x = centre_x + f * (p->x - centre_x);
    p->z = p->z * f;
    p->y = new_y;
    return p;
}

inline Vec3* vector_from_heading(Vec3* out, float length, float heading, float pitch) {
    out->x = std::sin(heading) * std::cos(pitch) * length;
    out->y = std::sin(pitch) * length;
    out->z = std::cos(heading) * std::cos(pitch) * length;
    return out;
}

// The heading of a displacement, in 0..2pi; a zero displacement gives 3pi/2.
inline float heading_from_delta(float dx, float dz) {
    if (dz == 0.0f) return dx > 0.0f ? 1.5707964f : 4.712389f;
    float h = std::atan(dx / dz);
    if (dz < 0.0f) h += PI;
    if (h < 0.0f) h += TWO_PI;
    return h;
}

// An angle brought into -pi..pi by one turn at most (the steering's inputs lie within 3pi).
inline float wrap_angle(float a) {
    if (a > PI) a -= TWO_PI;
    if (a < -PI) a += TWO_PI;
    return a;
}

}  // namespace geral
