// The plug-in object layer: the browser's NPP_ callbacks become virtual
// operations on an instance object per EMBED element, a stream object per
// stream and one window object per instance. The product derives from these
// bases and supplies the four hooks at the end.
#pragma once

#include <cstddef>

#include "npapi/npapi.h"

class CEmbedParams;
class CPluginInstanceBase;

// Browser-side allocation for the layer's objects; null when the browser
// cannot allocate or the module holds no browser table.
void* PluginNew(size_t size);
void PluginDelete(void* block);

// Class allocation through the browser. A failed allocation makes the
// new-expression yield null instead of running the constructor.
#define PLUGIN_ALLOCATION                                                   \
    static void* operator new(size_t size) noexcept { return PluginNew(size); } \
    static void operator delete(void* block) { PluginDelete(block); }

class CPluginWindowBase {
public:
    explicit CPluginWindowBase(CPluginInstanceBase* instance) : m_pInstance(instance) {}
    virtual ~CPluginWindowBase() = default;
    virtual NPError SetWindow(NPWindow* window);
    virtual void Redraw();

    CPluginInstanceBase* GetInstance() const { return m_pInstance; }

protected:
    CPluginInstanceBase* m_pInstance;
};

// The window-object class of the product: the video view takes it as a base
// beside its class-library window.
class CPluginWindow : public CPluginWindowBase {
public:
    explicit CPluginWindow(CPluginInstanceBase* instance) : CPluginWindowBase(instance) {}
};

// The browser services of one instance.
class CPluginBrowser {
public:
    PLUGIN_ALLOCATION
    explicit CPluginBrowser(NPP npp);
    virtual ~CPluginBrowser() = default;

    NPError GetURL(const char* url, const char* target, void* notifyData);
    NPError PostURL(const char* url, const char* target, uint32 len, const char* buf,
                    NPBool file, void* notifyData);
    NPError NewStream(NPMIMEType type, const char* target, NPStream** stream);
    int32 Write(NPStream* stream, int32 len, void* buffer);
    NPError DestroyStream(NPStream* stream, NPReason reason);
    void Status(const char* message);
    const char* UserAgent();
    jref GetJavaPeer();

private:
    NPP m_npp;
    int32 m_nMinorVersion;
};

class CPluginStreamBase {
public:
    PLUGIN_ALLOCATION
    CPluginStreamBase(const char* type, NPStream* stream, NPBool seekable, uint16 stype);
    virtual ~CPluginStreamBase();
    virtual int32 WriteReady();
    virtual int32 Write(int32 offset, int32 len, void* buffer);
    virtual NPError DestroyStream(NPReason reason);
    virtual void StreamAsFile(const char* fname);

    uint16 GetStreamType() const { return m_nStreamType; }
    static CPluginStreamBase* FromNPStream(NPStream* stream);

protected:
    NPStream* m_pStream;
    char* m_pszMimeType;  // null when the copy could not be made
    NPBool m_bSeekable;
    uint16 m_nStreamType;
};

class CPluginInstanceBase {
public:
    PLUGIN_ALLOCATION
    CPluginInstanceBase(NPP npp, uint16 mode, CEmbedParams* params);
    virtual ~CPluginInstanceBase();
    virtual NPError Destroy(NPSavedData** save);
    virtual NPError SetWindow(NPWindow* window);
    virtual void Print(NPPrint* printInfo);
    virtual NPBool HandleEvent(void* event);
    virtual CPluginStreamBase* NewStream(const char* type, NPStream* stream, NPBool seekable,
                                         uint16 stype);
    virtual CPluginWindowBase* CreateWindowObject();
    virtual NPBool PrintFull(NPFullPrint* printInfo);
    virtual void PrintEmbed(NPEmbedPrint* printInfo);

    CEmbedParams* GetParams() const { return m_pParams; }

protected:
    uint16 m_nMode;
    CPluginWindowBase* m_pWindow;
    CEmbedParams* m_pParams;
    CPluginBrowser* m_pBrowser;
};

// ---- hooks the product supplies ----
CPluginInstanceBase* PluginCreateInstance(NPP npp, uint16 mode, CEmbedParams* params,
                                          NPSavedData* saved);
NPError PluginInitialize();
NPError PluginShutdown();
jref PluginGetJavaClass();
