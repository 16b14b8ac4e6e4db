// The run time: per-thread initialisation, built-in classes, and in-process servers
// loaded by the path their class registration names.
#include <cstdlib>
#include <map>
#include <mutex>

#include "com/com.h"
#include "com/comcat.h"
#include "com/internal.h"
#include "registry/registry.h"
#include "win/system.h"

namespace {

// Counts this thread's CoInitialize calls not yet undone; only the first call on a thread adds to
// initialised_threads.
thread_local int t_init_count = 0;

// Shared by all threads and guarded by mutex: built-in factories are tried before the registry,
// and servers caches each loaded module by its path so a path is loaded only once.
struct Runtime {
    std::recursive_mutex mutex;
    std::map<CLSID, IClassFactory*> builtin;
    std::map<std::string, HMODULE> servers;  // by module path, in load order of paths
    int initialised_threads = 0;
};

// Allocated on first use, with the categories manager factory installed as a built-in; no shown
// code destroys it.
Runtime& R() {
    static Runtime* r = [] {
        auto* made = new Runtime;
        made->builtin[CLSID_StdComponentCategoriesMgr] = qplatform::CategoriesManagerFactory();
        return made;
    }();
    return *r;
}

}  // namespace

HRESULT CoInitialize(LPVOID) {
    // Nested calls on the same thread return S_FALSE and only raise the thread's count.
    if (t_init_count++ > 0) return S_FALSE;
    std::lock_guard<std::recursive_mutex> lock(R().mutex);
    ++R().initialised_threads;
    return S_OK;
}

void CoUninitialize() {
    // An unmatched call with a zero count does nothing; only the call that brings the thread's
    // count to 0 goes on.
    if (t_init_count == 0 || --t_init_count > 0) return;
    Runtime& r = R();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // When the last initialised thread leaves, every cached server module is freed without asking
    // DllCanUnloadNow.
    if (--r.initialised_threads > 0) return;
    for (auto& [path, module] : r.servers) FreeLibrary(module);
    r.servers.clear();
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD ctx, LPVOID, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (t_init_count == 0) return CO_E_NOTINITIALIZED;
    // Only in-process servers are served; any context without CLSCTX_INPROC_SERVER reads as not
    // registered.
    if (!(ctx & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    Runtime& r = R();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    auto b = r.builtin.find(rclsid);
    // A built-in factory answers for riid directly, so built-in classes never touch the registry.
    if (b != r.builtin.end()) return b->second->QueryInterface(riid, ppv);
    std::string path;
    // Reads the default value of CLSID\{guid}\InprocServer32; a missing or empty value means the
    // class is not registered.
    if (!qplatform::GetRegistryText("CLSID\\" + qplatform::GuidToString(rclsid) + "\\InprocServer32", nullptr, &path) ||
        path.empty())
        return REGDB_E_CLASSNOTREG;
    HMODULE module;
    auto s = r.servers.find(path);
    if (s != r.servers.end()) {
        module = s->second;
    } else {
        module = LoadLibraryA(path.c_str());
        if (!module) return GetLastError() == ERROR_DLL_INIT_FAILED ? CO_E_ERRORINDLL : CO_E_DLLNOTFOUND;
        // A module is cached only once it has loaded; a module lacking DllGetClassObject stays
        // loaded and cached.
        r.servers[path] = module;
    }
    auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    if (!get) return CO_E_ERRORINDLL;
    // The lock is still held while the server runs; the recursive mutex lets it call back into the
    // runtime on the same thread without deadlock.
    return get(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN outer, DWORD ctx, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, ctx, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    // The factory is released whether or not CreateInstance succeeded.
    factory->Release();
    return hr;
}

// The per-server results UnloadServerModules reports are discarded here.
void CoFreeUnusedLibraries() { qplatform::UnloadServerModules(); }

// A zero-byte request allocates one byte, so success does not depend on what malloc(0) returns.
LPVOID CoTaskMemAlloc(size_t cb) { return malloc(cb ? cb : 1); }
void CoTaskMemFree(LPVOID pv) { free(pv); }

namespace qplatform {

// Stores the pointer as given, without AddRef, replacing any factory already held for the same
// class.
void RegisterBuiltinClass(REFCLSID clsid, IClassFactory* factory) {
    std::lock_guard<std::recursive_mutex> lock(R().mutex);
    R().builtin[clsid] = factory;
}

std::vector<ServerModuleState> UnloadServerModules() {
    Runtime& r = R();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    std::vector<ServerModuleState> states;
    for (auto it = r.servers.begin(); it != r.servers.end();) {
        auto can = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(it->second, "DllCanUnloadNow"));
        // A server without DllCanUnloadNow is treated as ready to unload.
        HRESULT hr = can ? can() : S_OK;
        // Every server's answer is recorded, including those about to be freed.
        states.push_back({it->first, hr});
        if (hr == S_OK) {
            FreeLibrary(it->second);
            // erase returns the next entry, so iteration carries on past the removed module.
            it = r.servers.erase(it);
        } else {
            ++it;
        }
    }
    return states;
}

}  // namespace qplatform
