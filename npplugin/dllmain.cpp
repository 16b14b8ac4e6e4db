// The module's entry: the process-wide decoder lock lives from load to unload.
#include "view/decompress_lock.h"

CRITICAL_SECTION g_csDecompress;

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        InitializeCriticalSection(&g_csDecompress);
    else if (reason == DLL_PROCESS_DETACH)
        DeleteCriticalSection(&g_csDecompress);
    return TRUE;
}

namespace {
// What the run-time start-up does for a module: attach when loaded, detach when unloaded.
struct ModuleEntry {
    ModuleEntry() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
    ~ModuleEntry() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
} g_moduleEntry;
}  // namespace
