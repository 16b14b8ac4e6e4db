/*
 * Entry points the browser calls for each plug-in instance and stream: each checks its handles,
 * finds the C++ object behind them and forwards the call. An instance lives in the NPP's pdata
 * from NPP_New until NPP_Destroy deletes it. Stream objects are found from the NPStream and
 * deleted in NPP_DestroyStream after they answer.
 */
#include "npcallbacks.h"

#include "embedparams.h"
#include "pluginbase.h"

namespace {

CPluginInstanceBase* InstanceOf(NPP npp) { return static_cast<CPluginInstanceBase*>(npp->pdata); }

}  // namespace

NPError NPP_Initialize() { return PluginInitialize(); }

void NPP_Shutdown() { PluginShutdown(); }

NPError NPP_New(NPMIMEType, NPP instance, uint16 mode, int16 argc, char* argn[], char* argv[],
                NPSavedData* saved) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    // Without memory for the list the instance starts with no attributes.
    CEmbedParams* params = new CEmbedParams(argc, argn, argv);
    // On success the instance owns params.
    if (!PluginCreateInstance(instance, mode, params, saved)) {
        delete params;  // no instance took it over
        return NPERR_OUT_OF_MEMORY_ERROR;
    }
    return NPERR_NO_ERROR;
}

NPError NPP_Destroy(NPP instance, NPSavedData** save) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    CPluginInstanceBase* plugin = InstanceOf(instance);
    if (!plugin) return NPERR_INVALID_PLUGIN_ERROR;
    // Destroy runs before delete so the instance can still fill save.
    NPError result = plugin->Destroy(save);
    delete plugin;
    instance->pdata = nullptr;  // a stray later call finds no instance
    return result;
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    CPluginInstanceBase* plugin = InstanceOf(instance);
    if (!plugin) return NPERR_INVALID_PLUGIN_ERROR;
    return plugin->SetWindow(window);
}

NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                      uint16* stype) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    CPluginInstanceBase* plugin = InstanceOf(instance);
    if (!plugin) return NPERR_INVALID_PLUGIN_ERROR;
    if (!stream || !stype) return NPERR_GENERIC_ERROR;
    // *stype arrives holding the browser's proposed stream type and leaves holding the type the
    // stream object chose.
    CPluginStreamBase* object = plugin->NewStream(type, stream, seekable, *stype);
    if (!object) return NPERR_OUT_OF_MEMORY_ERROR;
    *stype = object->GetStreamType();
    return NPERR_NO_ERROR;
}

int32 NPP_WriteReady(NPP instance, NPStream* stream) {
    CPluginStreamBase* object = instance ? CPluginStreamBase::FromNPStream(stream) : nullptr;
    // With no instance or no stream object the browser gets -1.
    return object ? object->WriteReady() : -1;
}

int32 NPP_Write(NPP instance, NPStream* stream, int32 offset, int32 len, void* buffer) {
    CPluginStreamBase* object = instance ? CPluginStreamBase::FromNPStream(stream) : nullptr;
    // A negative answer from NPP_Write makes the browser end the stream.
    return object ? object->Write(offset, len, buffer) : -1;
}

NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    CPluginStreamBase* object = CPluginStreamBase::FromNPStream(stream);
    if (!object) return NPERR_GENERIC_ERROR;
    // The object's answer is taken before it is deleted, so the browser still gets it.
    NPError result = object->DestroyStream(reason);
    delete object;
    return result;
}

void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname) {
    CPluginStreamBase* object = instance ? CPluginStreamBase::FromNPStream(stream) : nullptr;
    if (object) object->StreamAsFile(fname);
}

void NPP_Print(NPP instance, NPPrint* printInfo) {
    if (!instance || !printInfo) return;
    if (CPluginInstanceBase* plugin = InstanceOf(instance)) plugin->Print(printInfo);
}

// URL notifications are ignored; no instance is told of them.
void NPP_URLNotify(NPP, const char*, NPReason, void*) {}

jref NPP_GetJavaClass() { return PluginGetJavaClass(); }
