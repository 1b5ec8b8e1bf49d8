// Why the last scene-file reader refused its input. The readers report by result, as every
// loader does; this text is for the data tools and for whoever logs a failed load. The latest
// refusal wins: a reader that passes on a failure from below leaves the text it found.
#pragma once

void set_scene_read_failure(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Puts "<prefix>: " before the current text, so that an outer reader can say where.
void prefix_scene_read_failure(const char* format, ...) __attribute__((format(printf, 1, 2)));
void clear_scene_read_failure();
// Empty when nothing was refused since the last clear.
const char* scene_read_failure();
