// MoveFileExA over rename(2), which replaces the target atomically within one file system.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "compat/win32/handles.h"
#include "compat/win32/move_file_ex.h"
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/windows.h"

// Maps both names to POSIX paths, turns down an existing target unless replacement was asked for,
// and renames; each failure sets the last error and returns FALSE.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    using namespace win32;
    if (!from || !to) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string source = map_path(from);
    std::string target = map_path(to);
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::access(target.c_str(), F_OK) == 0) {
        set_last_error(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // rename would replace an existing target by itself, so only the test above makes a missing
    // flag count.
    if (std::rename(source.c_str(), target.c_str()) != 0) {
        set_last_error(error_from_errno(errno));
        return FALSE;
    }
    return TRUE;
}
