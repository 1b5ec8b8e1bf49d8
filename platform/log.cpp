/*
 * Opens and closes the log around each line; only lines that got a file count, so truncation waits
 * for success.
 */
#include "platform/log.h"

#include <cstdio>

#include "platform/types.h"

namespace {
u32 lines_written = 0;
}

void append_log_line(const char* text) {
    std::FILE* file = std::fopen("teste.log", lines_written == 0 ? "wt" : "at");
    if (!file) return;
    std::fprintf(file, "%s\n", text ? text : "");
    std::fclose(file);
    ++lines_written;
}
