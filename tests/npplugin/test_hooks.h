// The four hooks a product supplies to the object layer, here steerable by
// the tests: which instance NPP_New gets, and a count of the other calls.
#pragma once

#include <functional>

#include "pluginbase.h"

struct TestHooks {
    // Makes the instance for NPP_New; by default a plain CPluginInstanceBase.
    std::function<CPluginInstanceBase*(NPP, uint16, CEmbedParams*, NPSavedData*)> create;
    int initializeCalls = 0;
    int shutdownCalls = 0;
    jref javaClass = nullptr;

    void Reset() { *this = TestHooks{}; }
};

extern TestHooks g_hooks;
