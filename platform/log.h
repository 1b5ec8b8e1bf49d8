// The one-line error log "teste.log" in the working folder: created anew by the first line of a
// run, appended to afterwards. A log that cannot be opened loses the line.
#pragma once

void append_log_line(const char* text);
