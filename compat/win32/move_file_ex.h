// MoveFileExA: moving a file over an existing one in a single step, which MoveFileA refuses.
// Saves write a temporary file and move it over the old one, so a crash leaves either the old
// file or the new one, never half of either.
#pragma once

#include "compat/win32/win_types.h"

#define MOVEFILE_REPLACE_EXISTING 0x00000001

// Only MOVEFILE_REPLACE_EXISTING is understood; other flags are ignored.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
