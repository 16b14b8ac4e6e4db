/*
 * Forwards each NPN_ call to the browser's NPNetscapeFuncs table, which KeepBrowserFuncs stores in
 * one global and ForgetBrowserFuncs clears. Calls from later interface versions check the
 * browser's minor version first. Every call turns a missing table or an empty entry into a fixed
 * answer instead of calling through.
 */
#include "browserfuncs.h"

namespace {

NPNetscapeFuncs* g_browser = nullptr;

// Browser minor versions from which the later calls exist.
constexpr int kMinorStreams = 8;  // NPN_NewStream, NPN_Write, NPN_DestroyStream
constexpr int kMinorNotify = 9;   // NPN_GetURLNotify, NPN_PostURLNotify

// The low byte of version is the minor number and the high byte the major; version 0x0009, for
// example, gives major 0 and minor 9.
int BrowserMinor() { return g_browser->version & 0xff; }

// The browser's entry for one call, or null when there is no table or the
// table leaves that entry empty; either way the call gets the no-table answer.
template <typename Entry>
Entry Lookup(Entry NPNetscapeFuncs::*entry) {
    return g_browser ? g_browser->*entry : nullptr;
}

// An older browser's table ends before the later entries, so the version is
// asked before the entry is read.
bool TooOld(int minor) { return g_browser && BrowserMinor() < minor; }

}  // namespace

void KeepBrowserFuncs(NPNetscapeFuncs* funcs) { g_browser = funcs; }

void ForgetBrowserFuncs() { g_browser = nullptr; }

NPError NPN_GetURL(NPP instance, const char* url, const char* target) {
    auto fn = Lookup(&NPNetscapeFuncs::geturl);
    // With no table or no entry the browser is never called, and the caller gets
    // NPERR_INVALID_PLUGIN_ERROR.
    return fn ? fn(instance, url, target) : NPERR_INVALID_PLUGIN_ERROR;
}

NPError NPN_GetURLNotify(NPP instance, const char* url, const char* target, void* notifyData) {
    // With no table TooOld is false, so the call goes on to Lookup and returns
    // NPERR_INVALID_PLUGIN_ERROR rather than the version error.
    if (TooOld(kMinorNotify)) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    auto fn = Lookup(&NPNetscapeFuncs::geturlnotify);
    if (!fn) return NPERR_INVALID_PLUGIN_ERROR;
    return fn(instance, url, target, notifyData);
}

NPError NPN_PostURL(NPP instance, const char* url, const char* target, uint32 len,
                    const char* buf, NPBool file) {
    auto fn = Lookup(&NPNetscapeFuncs::posturl);
    return fn ? fn(instance, url, target, len, buf, file) : NPERR_INVALID_PLUGIN_ERROR;
}

NPError NPN_PostURLNotify(NPP instance, const char* url, const char* target, uint32 len,
                          const char* buf, NPBool file, void* notifyData) {
    if (TooOld(kMinorNotify)) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    auto fn = Lookup(&NPNetscapeFuncs::posturlnotify);
    if (!fn) return NPERR_INVALID_PLUGIN_ERROR;
    return fn(instance, url, target, len, buf, file, notifyData);
}

NPError NPN_RequestRead(NPStream* stream, NPByteRange* rangeList) {
    auto fn = Lookup(&NPNetscapeFuncs::requestread);
    return fn ? fn(stream, rangeList) : NPERR_INVALID_PLUGIN_ERROR;
}

NPError NPN_NewStream(NPP instance, NPMIMEType type, const char* target, NPStream** stream) {
    if (TooOld(kMinorStreams)) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    auto fn = Lookup(&NPNetscapeFuncs::newstream);
    if (!fn) return NPERR_INVALID_PLUGIN_ERROR;
    return fn(instance, type, target, stream);
}

int32 NPN_Write(NPP instance, NPStream* stream, int32 len, void* buffer) {
    // Unlike the calls returning NPError, a browser that is too old gives -1, while a missing
    // entry gives 0 bytes written.
    if (TooOld(kMinorStreams)) return -1;
    auto fn = Lookup(&NPNetscapeFuncs::write);
    if (!fn) return 0;
    return fn(instance, stream, len, buffer);
}

NPError NPN_DestroyStream(NPP instance, NPStream* stream, NPReason reason) {
    if (TooOld(kMinorStreams)) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    auto fn = Lookup(&NPNetscapeFuncs::destroystream);
    if (!fn) return NPERR_INVALID_PLUGIN_ERROR;
    return fn(instance, stream, reason);
}

void NPN_Status(NPP instance, const char* message) {
    // With no table or entry the status message is dropped.
    if (auto fn = Lookup(&NPNetscapeFuncs::status)) fn(instance, message);
}

const char* NPN_UserAgent(NPP instance) {
    auto fn = Lookup(&NPNetscapeFuncs::uagent);
    return fn ? fn(instance) : nullptr;
}

void* NPN_MemAlloc(uint32 size) {
    auto fn = Lookup(&NPNetscapeFuncs::memalloc);
    // A null here is what the module's text copies treat as a failed allocation.
    return fn ? fn(size) : nullptr;
}

void NPN_MemFree(void* ptr) {
    if (auto fn = Lookup(&NPNetscapeFuncs::memfree)) fn(ptr);
}

void NPN_ReloadPlugins(NPBool reloadPages) {
    if (auto fn = Lookup(&NPNetscapeFuncs::reloadplugins)) fn(reloadPages);
}

JRIEnv* NPN_GetJavaEnv() {
    auto fn = Lookup(&NPNetscapeFuncs::getJavaEnv);
    return fn ? fn() : nullptr;
}

jref NPN_GetJavaPeer(NPP instance) {
    auto fn = Lookup(&NPNetscapeFuncs::getJavaPeer);
    return fn ? fn(instance) : nullptr;
}

void NPN_Version(int* pluginMajor, int* pluginMinor, int* netscapeMajor, int* netscapeMinor) {
    // With no table the four outputs are left unwritten, so callers see whatever they held before.
    if (!g_browser) return;
    *pluginMajor = NP_VERSION_MAJOR;
    *pluginMinor = NP_VERSION_MINOR;
    *netscapeMajor = g_browser->version >> 8;
    *netscapeMinor = g_browser->version & 0xff;
}
