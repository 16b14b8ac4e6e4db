// The module's exports a browser calls to load and unload it, and the four
// hooks the object layer calls. The decoder lock's set-up is in dllmain.cpp.
#include "npentry.h"

#include "browserfuncs.h"
#include "npcallbacks.h"
#include "npplugin/quelixplugininstance.h"
#include "res/npquelix_resource.h"
#include "script_natives.h"

namespace {

NPPluginFuncs* g_pluginFuncs = nullptr;
int g_browserMinor = 0;

}  // namespace

// ---- exports ----

NPError NP_GetEntryPoints(NPPluginFuncs* funcs) {
    if (!funcs) return NPERR_INVALID_FUNCTABLE_ERROR;
    funcs->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
    funcs->newp = NPP_New;
    funcs->destroy = NPP_Destroy;
    funcs->setwindow = NPP_SetWindow;
    funcs->newstream = NPP_NewStream;
    funcs->destroystream = NPP_DestroyStream;
    funcs->asfile = NPP_StreamAsFile;
    funcs->writeready = NPP_WriteReady;
    funcs->write = NPP_Write;
    funcs->print = NPP_Print;
    funcs->event = nullptr;
    g_pluginFuncs = funcs;
    return NPERR_NO_ERROR;
}

NPError NP_Initialize(NPNetscapeFuncs* funcs) {
    if (!funcs) return NPERR_INVALID_FUNCTABLE_ERROR;
    KeepBrowserFuncs(funcs);
    if ((funcs->version >> 8) > 0) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    g_browserMinor = funcs->version & 0xff;
    if (g_browserMinor >= 9 && g_pluginFuncs) {
        g_pluginFuncs->urlnotify = NPP_URLNotify;
        jref clazz = NPP_GetJavaClass();
        JRIEnv* env = NPN_GetJavaEnv();
        g_pluginFuncs->javaClass = clazz && env ? env->calls->NewGlobalRef(env, clazz) : nullptr;
    }
    return NPP_Initialize();
}

NPError NP_Shutdown() {
    NPP_Shutdown();
    ForgetBrowserFuncs();
    g_browserMinor = 0;
    return NPERR_NO_ERROR;
}

const qplatform::VersionResource* NP_GetVersionResource() { return &npquelix_res::Version(); }

// ---- hooks of the object layer ----

CPluginInstanceBase* PluginCreateInstance(NPP npp, uint16 mode, CEmbedParams* params, NPSavedData*) {
    return new CQuelixPluginInstance(npp, mode, params);
}

NPError PluginInitialize() { return NPERR_NO_ERROR; }

// Only a browser that was asked for the Java class (minor version 9 or more) has
// natives of this module to release.
NPError PluginShutdown() {
    if (g_browserMinor < 9) return NPERR_NO_ERROR;
    if (JRIEnv* env = NPN_GetJavaEnv()) {
        unuse_netscape_plugin_Plugin(env);
        unregister_QuelixPlugin(env);
    }
    return NPERR_NO_ERROR;
}

jref PluginGetJavaClass() {
    JRIEnv* env = NPN_GetJavaEnv();
    if (!env) return nullptr;
    use_QuelixPlugin(env);
    use_netscape_plugin_Plugin(env);
    return register_QuelixPlugin(env);
}
