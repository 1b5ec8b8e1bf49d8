// The loose "sequencias" folder of a level: every ".qzs" file into the level's registry.
#include <cstdio>

#include "compat/win32/windows.h"
#include "platform/text.h"
#include "scene/resource_package.h"
#include "scene/sequence_registry.h"

// Throws plain string literals, so a caller has to catch const char*. Sequences registered before
// a failure stay in the registry.
void load_sequence_folder(const char* dir, SequenceRegistry& into) {
    if (!dir) return;
    char search[256];
    const int n = std::snprintf(search, sizeof search, "%s\\sequencias\\*.qzs", dir);
    // snprintf returns the length it needed, so 256 or more means a cut pattern, which would
    // search for something else.
    if (n < 0 || n >= static_cast<int>(sizeof search)) throw "Impossivel carregar Sequencia.";
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(search, &found);
    if (find == INVALID_HANDLE_VALUE) return;
    // Closes the search handle on the throws inside the loop as well as at the normal end.
    struct Closer {
        HANDLE h;
        ~Closer() { FindClose(h); }
    } closer{find};
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        pump_messages();
        char path[256];
        const int length = std::snprintf(path, sizeof path, "%s\\sequencias\\%s", dir, found.cFileName);
        if (length < 0 || length >= static_cast<int>(sizeof path)) throw "Impossivel carregar Sequencia.";
        char title[40];
        split_path(path, title, sizeof title, nullptr, 0, nullptr, 0);
        // The filter shortens title in place, so load_file gets the untouched path and derives the
        // name itself.
        if (!passes_quality_filter(title)) continue;
        if (!into.load_file(path)) throw "Impossivel carregar Sequencia.";
    } while (FindNextFileA(find, &found));
}
