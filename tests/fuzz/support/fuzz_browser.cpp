/*
 * Gives the plug-in object layer its product hooks, with no instance ever made, and a browser
 * function table for harnesses. InstallBrowser builds the table once, with version 0x0009 and
 * memory calls on malloc and free, and hands it to KeepBrowserFuncs on every call.
 */
#include "fuzz_browser.h"

#include <cstdlib>

#include "browserfuncs.h"
#include "pluginbase.h"

// The object layer's product hooks; the harnesses make no instances.
CPluginInstanceBase* PluginCreateInstance(NPP, uint16, CEmbedParams*, NPSavedData*) { return nullptr; }
NPError PluginInitialize() { return NPERR_NO_ERROR; }
NPError PluginShutdown() { return NPERR_NO_ERROR; }
jref PluginGetJavaClass() { return nullptr; }

namespace fuzzing {
namespace {
void* MemAlloc(uint32 size) { return std::malloc(size); }
void MemFree(void* p) { std::free(p); }
}  // namespace

void InstallBrowser() {
    static NPNetscapeFuncs funcs = [] {
        NPNetscapeFuncs f{};
        f.size = sizeof f;
        f.version = 0x0009;
        f.memalloc = MemAlloc;
        f.memfree = MemFree;
        return f;
    }();
    KeepBrowserFuncs(&funcs);
}

}  // namespace fuzzing
