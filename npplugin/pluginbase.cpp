/*
 * Implements the object layer's defaults: browser-side allocation, no-op window and stream
 * handling, and the instance's lazy window creation and printing dispatch. Each stream and
 * instance object stores itself in the pdata of its NPStream or NPP so later callbacks can find
 * it, and the stream clears that link when destroyed. The instance owns its parameters, window
 * object and browser-services object, and deletes all three in its destructor.
 */
#include "pluginbase.h"

#include <cstring>
#include <new>

#include "browserfuncs.h"
#include "embedparams.h"

void* PluginNew(size_t size) {
    // NPN_MemAlloc takes a 32-bit size, so anything larger answers null, which the noexcept
    // operator new turns into a null new-expression.
    if (size > UINT32_MAX) return nullptr;
    return NPN_MemAlloc(static_cast<uint32>(size));
}

void PluginDelete(void* block) {
    if (block) NPN_MemFree(block);
}

// ---- window object ----

NPError CPluginWindowBase::SetWindow(NPWindow*) { return NPERR_NO_ERROR; }

void CPluginWindowBase::Redraw() {}

// ---- browser services ----

CPluginBrowser::CPluginBrowser(NPP npp) : m_npp(npp), m_nMinorVersion(0) {
    int pluginMajor = 0, pluginMinor = 0, browserMajor = 0, browserMinor = 0;
    NPN_Version(&pluginMajor, &pluginMinor, &browserMajor, &browserMinor);
    // Only the browser's minor version is kept; the notifying calls below test it.
    m_nMinorVersion = browserMinor;
}

// Notifying calls exist from minor version 7 on; the browser-function layer
// gates them again at 9.
NPError CPluginBrowser::GetURL(const char* url, const char* target, void* notifyData) {
    // Without notifyData the plain call is used, even on a browser that has the notifying one.
    if (notifyData && m_nMinorVersion >= 7) return NPN_GetURLNotify(m_npp, url, target, notifyData);
    return NPN_GetURL(m_npp, url, target);
}

NPError CPluginBrowser::PostURL(const char* url, const char* target, uint32 len, const char* buf,
                                NPBool file, void* notifyData) {
    if (notifyData && m_nMinorVersion >= 7)
        return NPN_PostURLNotify(m_npp, url, target, len, buf, file, notifyData);
    return NPN_PostURL(m_npp, url, target, len, buf, file);
}

NPError CPluginBrowser::NewStream(NPMIMEType type, const char* target, NPStream** stream) {
    return NPN_NewStream(m_npp, type, target, stream);
}

int32 CPluginBrowser::Write(NPStream* stream, int32 len, void* buffer) {
    return NPN_Write(m_npp, stream, len, buffer);
}

NPError CPluginBrowser::DestroyStream(NPStream* stream, NPReason reason) {
    return NPN_DestroyStream(m_npp, stream, reason);
}

void CPluginBrowser::Status(const char* message) { NPN_Status(m_npp, message); }

const char* CPluginBrowser::UserAgent() { return NPN_UserAgent(m_npp); }

jref CPluginBrowser::GetJavaPeer() { return NPN_GetJavaPeer(m_npp); }

// ---- stream object ----

CPluginStreamBase::CPluginStreamBase(const char* type, NPStream* stream, NPBool seekable,
                                     uint16 stype)
    : m_pStream(stream), m_pszMimeType(nullptr), m_bSeekable(seekable), m_nStreamType(stype) {
    // The back-link lets FromNPStream map the browser's stream to this object; the destructor
    // clears it.
    if (m_pStream) m_pStream->pdata = this;
    // Without memory for the copy the stream works on; nothing reads the type back.
    if (type) {
        size_t len = std::strlen(type);
        // len + 1 counts the terminator and cannot overflow because len is below UINT32_MAX.
        if (len < UINT32_MAX) m_pszMimeType = static_cast<char*>(NPN_MemAlloc(uint32(len + 1)));
        if (m_pszMimeType) std::memcpy(m_pszMimeType, type, len + 1);
    }
}

CPluginStreamBase::~CPluginStreamBase() {
    if (m_pStream) m_pStream->pdata = nullptr;
    if (m_pszMimeType) NPN_MemFree(m_pszMimeType);
}

// A fixed large count, so the base never asks the browser to hold data back.
int32 CPluginStreamBase::WriteReady() { return 0x0FFFFFFF; }

// Claims every byte as consumed while discarding it.
int32 CPluginStreamBase::Write(int32, int32 len, void*) { return len; }

NPError CPluginStreamBase::DestroyStream(NPReason) { return NPERR_NO_ERROR; }

void CPluginStreamBase::StreamAsFile(const char*) {}

CPluginStreamBase* CPluginStreamBase::FromNPStream(NPStream* stream) {
    // Null for a null stream and for a stream whose object has been destroyed.
    return stream ? static_cast<CPluginStreamBase*>(stream->pdata) : nullptr;
}

// ---- instance object ----

CPluginInstanceBase::CPluginInstanceBase(NPP npp, uint16 mode, CEmbedParams* params)
    : m_nMode(mode), m_pWindow(nullptr), m_pParams(params), m_pBrowser(new CPluginBrowser(npp)) {
    // Lets the NPP_ callbacks and the script natives find this object from the instance handle.
    if (npp) npp->pdata = this;
}

CPluginInstanceBase::~CPluginInstanceBase() {
    // Deleting a null pointer does nothing, so a window that was never created needs no check.
    delete m_pParams;
    delete m_pWindow;
    delete m_pBrowser;
}

NPError CPluginInstanceBase::Destroy(NPSavedData**) { return NPERR_NO_ERROR; }

NPError CPluginInstanceBase::SetWindow(NPWindow* window) {
    // The window is created on the first call and then reused; a failed creation answers out of
    // memory and is tried again on the next call.
    if (!m_pWindow) m_pWindow = CreateWindowObject();
    if (!m_pWindow) return NPERR_OUT_OF_MEMORY_ERROR;
    return m_pWindow->SetWindow(window);
}

void CPluginInstanceBase::Print(NPPrint* printInfo) {
    if (!printInfo) return;
    // Only full-page printing reports back, through pluginPrinted; the base answers false.
    if (printInfo->mode == NP_FULL)
        printInfo->print.fullPrint.pluginPrinted = PrintFull(&printInfo->print.fullPrint);
    else
        PrintEmbed(&printInfo->print.embedPrint);
}

NPBool CPluginInstanceBase::HandleEvent(void*) { return false; }

CPluginStreamBase* CPluginInstanceBase::NewStream(const char* type, NPStream* stream,
                                                  NPBool seekable, uint16 stype) {
    return new CPluginStreamBase(type, stream, seekable, stype);
}

CPluginWindowBase* CPluginInstanceBase::CreateWindowObject() {
    // The nothrow form yields null on failure, which SetWindow turns into
    // NPERR_OUT_OF_MEMORY_ERROR.
    return new (std::nothrow) CPluginWindowBase(this);
}

NPBool CPluginInstanceBase::PrintFull(NPFullPrint*) { return false; }

void CPluginInstanceBase::PrintEmbed(NPEmbedPrint*) {}
