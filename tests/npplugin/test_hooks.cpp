/*
 * Supplies the four product hooks from the global g_hooks: instance creation defers to its create
 * function when one is set, while initialize and shutdown only count calls.
 */
#include "test_hooks.h"

TestHooks g_hooks;

CPluginInstanceBase* PluginCreateInstance(NPP npp, uint16 mode, CEmbedParams* params,
                                          NPSavedData* saved) {
    if (g_hooks.create) return g_hooks.create(npp, mode, params, saved);
    return new CPluginInstanceBase(npp, mode, params);
}

NPError PluginInitialize() {
    ++g_hooks.initializeCalls;
    return NPERR_NO_ERROR;
}

NPError PluginShutdown() {
    ++g_hooks.shutdownCalls;
    return NPERR_NO_ERROR;
}

jref PluginGetJavaClass() { return g_hooks.javaClass; }
