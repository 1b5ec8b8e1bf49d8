// Win32 paths on a POSIX file system: backslashes become slashes, and a component whose exact
// name is absent is looked up without regard to case ("Pilotos" and "pilotos" are one folder).
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "compat/win32/sdl_bridge.h"

namespace win32 {
namespace {

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` ignoring case; the first in sorted order when
// several do, so that every run resolves alike. Empty when none does.
std::string find_ignoring_case(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string best;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && (best.empty() || best > entry->d_name))
            best = entry->d_name;
    }
    closedir(dir);
    return best;
}

}  // namespace

std::string map_path(const char* path) {
    if (!path) return {};
    std::string text(path);
    for (char& c : text)
        if (c == '\\') c = '/';

    std::string result;
    std::size_t start = 0;
    if (!text.empty() && text[0] == '/') {
        result = "/";
        start = 1;
    }
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty()) {
            if (end == text.size()) break;
            continue;
        }
        std::string joined = result.empty() || result.back() == '/' ? result + part : result + "/" + part;
        if (part != "." && part != ".." && !exists(joined)) {
            std::string found = find_ignoring_case(result, part);
            if (!found.empty())
                joined = result.empty() || result.back() == '/' ? result + found : result + "/" + found;
        }
        result = joined;
        if (end == text.size()) break;
    }
    return result;
}

std::string config_folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/korvan";
}

}  // namespace win32
