#include "scene/read_failure.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
char failure_text[256];
}

void set_scene_read_failure(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(failure_text, sizeof failure_text, format, args);
    va_end(args);
}

void prefix_scene_read_failure(const char* format, ...) {
    char prefix[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(prefix, sizeof prefix, format, args);
    va_end(args);
    char joined[sizeof failure_text];
    std::snprintf(joined, sizeof joined, "%s: %s", prefix, failure_text);
    std::memcpy(failure_text, joined, sizeof failure_text);
}

void clear_scene_read_failure() { failure_text[0] = 0; }

const char* scene_read_failure() { return failure_text; }
