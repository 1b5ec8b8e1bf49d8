/*
 * Keeps one failure text for the whole program in a fixed buffer; anything past 255 characters is
 * cut.
 */
#include "scene/read_failure.h"

#include <cstdarg>
#include <cstdio>
#include <string>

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
    // Joined in a separate string, because snprintf must not read from the buffer it is writing.
    std::string joined = std::string(prefix) + ": " + failure_text;
    std::snprintf(failure_text, sizeof failure_text, "%s", joined.c_str());
}

void clear_scene_read_failure() { failure_text[0] = 0; }

const char* scene_read_failure() { return failure_text; }
