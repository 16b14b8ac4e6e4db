// Module handles: a Windows module name ("NPQuelix.dll") names the loaded shared
// object libNPQuelix.so; the handle is the loader's own.
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "win/system.h"

namespace {

// Reduces a path or module name to a comparable key: the last path part, lower-cased, without a
// ".dll" ending, anything from ".so" on, or a leading "lib". "/usr/lib/libNPQuelix.so.1" and
// "NPQuelix.dll" both give "npquelix"; ".dll" alone is too short to lose its ending.
std::string Stem(std::string name) {
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
    size_t so = name.find(".so");
    if (so != std::string::npos) name.resize(so);
    if (name.rfind("lib", 0) == 0 && name.size() > 3) name = name.substr(3);
    return name;
}

struct Search {
    std::string stem;
    std::string path;
};

// Called by dl_iterate_phdr for each loaded object; objects with an empty name are skipped, and
// returning 1 stops the walk at the first match and becomes dl_iterate_phdr's result.
int Visit(dl_phdr_info* info, size_t, void* data) {
    auto* s = static_cast<Search*>(data);
    if (info->dlpi_name && *info->dlpi_name && Stem(info->dlpi_name) == s->stem) {
        s->path = info->dlpi_name;
        return 1;
    }
    return 0;
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR name) {
    // A NULL name gives the program's own handle.
    if (!name) return static_cast<HMODULE>(dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD));
    Search s{Stem(name), {}};
    if (s.stem.empty() || !dl_iterate_phdr(Visit, &s)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // RTLD_NOLOAD never loads anything; it returns the handle of the object already found by the
    // walk and adds a reference.
    void* handle = dlopen(s.path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);  // the handle stays valid while the module is loaded
    return static_cast<HMODULE>(handle);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::string path;
    link_map* map = nullptr;
    // A NULL module, a failed dlinfo, or a link map with no name falls back to the executable's
    // path from /proc/self/exe.
    if (module && dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) {
        path = map->l_name;
    } else {
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) path.assign(exe, static_cast<size_t>(n));
    }
    // Copies at most size-1 characters and always terminates: a 10-byte buffer for a 15-character
    // path gets 9 characters, ERROR_INSUFFICIENT_BUFFER, and a return of 9.
    size_t n = std::min<size_t>(path.size(), size - 1);
    memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    if (path.size() >= size) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<DWORD>(n);
}
