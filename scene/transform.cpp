#include "plugin_api/scene_records.h"
#include "platform/stream.h"

Transform::Transform()
    : position{0.0f, 0.0f, 0.0f}, scale{1.0f, 1.0f, 1.0f}, rotation{0.0f, 0.0f, 0.0f}, matrix_override(nullptr) {}

bool Transform::read(Stream& stream) {
    // The files keep rotation before scale, unlike the record.
    for (float& value : position) value = stream.read_f32();
    for (float& value : rotation) value = stream.read_f32();
    for (float& value : scale) value = stream.read_f32();
    return true;
}
