// Plug-in libraries as ELF shared objects.
#include <dlfcn.h>
#include <link.h>

#include <string>

#include "compat/win32/handles.h"
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/windows.h"

HMODULE LoadLibraryA(LPCSTR path) {
    if (!path) return nullptr;
    std::string mapped = win32::map_path(path);
    // A bare name would make dlopen search the system's folders; the game always gives a path.
    if (mapped.find('/') == std::string::npos) mapped = "./" + mapped;
    void* module = dlopen(mapped.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) win32::set_last_error(ERROR_MOD_NOT_FOUND);
    return static_cast<HMODULE>(module);
}

// dlsym also finds the symbols of a library's dependencies; only the library's own count.
FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!module || !name) return nullptr;
    dlerror();
    void* symbol = dlsym(module, name);
    if (!symbol) {
        win32::set_last_error(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    Dl_info symbol_info{};
    link_map* map = nullptr;
    if (!dladdr(symbol, &symbol_info) || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    if (reinterpret_cast<ElfW(Addr)>(symbol_info.dli_fbase) != map->l_addr &&
        std::string(symbol_info.dli_fname ? symbol_info.dli_fname : "") != (map->l_name ? map->l_name : "")) {
        win32::set_last_error(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) { return module && dlclose(module) == 0 ? TRUE : FALSE; }
