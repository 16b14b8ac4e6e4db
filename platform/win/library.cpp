// Loading modules: dlopen underneath, with the attach/detach calls of a module entry.
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "win/system.h"

namespace {

struct Loaded {
    std::recursive_mutex mutex;  // a module's entry may load others
    // Load count per dlopen handle; DllMain attach runs when a handle's count goes from 0 to 1,
    // and detach when it drops back to 0.
    std::map<void*, int> counts;
};

Loaded& L() {
    // Never deleted, so the table stays usable by LoadLibrary and FreeLibrary calls made during
    // static destruction.
    static Loaded* l = new Loaded;
    return *l;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        fprintf(stderr, "quelix: cannot load %s: %s\n", name, dlerror());
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Loaded& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    // operator[] inserts 0 for a handle seen the first time, so count++ == 0 marks the first load
    // of that module.
    int& count = l.counts[h];
    if (count++ == 0) {
        auto entry = reinterpret_cast<DLLMAINPROC>(dlsym(h, "DllMain"));
        if (entry && !entry(static_cast<HINSTANCE>(h), DLL_PROCESS_ATTACH, nullptr)) {
            // A refused attach undoes both the count entry and this call's dlopen reference, so
            // the module is left as if never loaded here.
            l.counts.erase(h);
            dlclose(h);
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
    }
    return static_cast<HMODULE>(h);
}

BOOL FreeLibrary(HMODULE module) {
    Loaded& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    auto it = l.counts.find(module);
    if (it == l.counts.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (--it->second == 0) {
        l.counts.erase(it);
        // Detach runs before the dlclose below, while the module's code is still mapped.
        auto entry = reinterpret_cast<DLLMAINPROC>(dlsym(module, "DllMain"));
        if (entry) entry(module, DLL_PROCESS_DETACH, nullptr);
    }
    // Each successful LoadLibrary took its own dlopen reference, so each FreeLibrary drops one
    // even when the count stays above zero.
    dlclose(module);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    void* p = module && name ? dlsym(module, name) : nullptr;
    if (!p) SetLastError(ERROR_PROC_NOT_FOUND);
    return p;
}
