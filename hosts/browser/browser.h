// The browser host: shows one page with its plug-in elements as a browser
// does. It reads the page, loads the plug-in module once, and goes through the
// page in document order: an instance for each of its EMBED elements, reachable
// from the scripts that follow it, and each script as it comes. Once the page is
// read it lays the page out and hands every instance its window and SRC stream,
// then runs the page's load handlers. It delivers streams, shows the status line,
// lays the page out again whenever a plug-in resizes its window, and at the end
// destroys the instances and shuts the module down.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jri/java_bridge.h"
#include "npapi/npapi.h"
#include "page_reader.h"
#include "plugin_module.h"
#include "script_engine.h"
#include "url_fetcher.h"

namespace browser {

struct BrowserOptions {
    std::string pluginPath;                   // the module to load
    std::vector<std::string> classPath;       // where the Java classes are
    uint16 version = (0 << 8) | 9;            // the browser table's version
    // Each status line text, already stamped with the time; by default printed.
    std::function<void(const std::string&)> statusOut;
    // Everything else the host reports (script errors, failed URLs); by default standard error.
    std::function<void(const std::string&)> reportOut;
    uint32_t runawayMs = 10000;
    // Called once the page's window exists, before the plug-in and the page's scripts
    // run, so that what they show at once has a window to show in.
    std::function<void(HWND page)> onPageWindow;
    // A page without plug-in elements, or whose elements the plug-in all refuses,
    // fails to open (a program showing one page wants one); by default it is fine.
    bool needsPlugin = false;
};

// One EMBED element of the page and its plug-in instance.
struct Embed {
    host::PageElement element;
    size_t pageIndex = 0;  // among the page's elements
    std::string name;  // its name or id attribute
    NPP_t npp{};
    bool created = false;  // NPP_New succeeded
    HWND window = nullptr;
    NPWindow npWindow{};
    jref javaObject = nullptr;
    std::vector<std::string> argn, argv;
};

class Browser {
public:
    explicit Browser(BrowserOptions options);
    ~Browser();  // Close() when not yet closed
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Reads the page, loads the plug-in for its elements, creates their instances
    // and runs the page's scripts in document order, lays the page out with a
    // window for each instance and its SRC stream, and runs the page's load handlers.
    // False with a message when the page cannot be read or the module cannot be
    // loaded; a page without plug-in elements is fine.
    bool Open(const std::string& pagePath, std::string* error);
    // Destroys every instance (open streams first) and shuts the module down.
    void Close();

    HWND PageWindow() const { return pageWindow_; }
    // The page's <title>, empty when it has none.
    const std::string& Title() const { return page_.title; }
    const std::vector<std::unique_ptr<Embed>>& Embeds() const { return embeds_; }
    const std::string& StatusText() const { return status_; }
    host::ScriptEngine* Scripts() { return scripts_.get(); }
    qplatform::java::JavaBridge& Java() { return bridge_; }
    PluginModule& Module() { return module_; }
    NPNetscapeFuncs* BrowserFuncs() { return &funcs_; }

    // Runs script text as the page would (errors reported, the host goes on).
    bool RunScript(const std::string& code, const std::string& name);
    // Hands a key to the page's document.onkeydown; true when it has a handler.
    bool DeliverKey(int key);

    // What has not been given back (checked at exit): blocks from NPN_MemAlloc,
    // streams still open.
    size_t LiveBlocks() const { return blocks_; }
    size_t OpenStreams() const { return streams_.size(); }

private:
    struct Stream;
    static Browser* Current();
    Embed* EmbedOf(NPP npp);
    // Places the elements in rows, each as large as its window once it has one,
    // sizes the page to them and, once the page is read, gives each instance its
    // window (NPP_SetWindow again when its place changed).
    void Layout();
    void LayoutLater();
    void HandWindow(Embed& e);
    RECT PlaceOf(const Embed& e) const;  // where its window covers the page, or empty
    void CreateInstance(Embed& e);
    void BindDocument();
    // The element becomes reachable as document.embeds[i], by its name and by its id.
    void AddToDocument(size_t i);
    static duk_ret_t DefineElement(duk_context* ctx, void* embedIndex);
    static LRESULT PluginWindowProc(HWND, UINT, WPARAM, LPARAM);
    void Report(const std::string& text);
    void ShowStatus(const std::string& text);

    // Streams from the browser to an instance.
    NPError StartStream(NPP npp, const std::string& url, bool notify, void* notifyData);
    void StreamStarted(Stream* s, int64_t length, const std::string& type);
    void StreamData(Stream* s, const char* data, size_t size);
    void StreamDone(Stream* s, bool ok, const std::string& error);
    void Pump(Stream* s);
    void FinishStream(Stream* s, NPReason reason);
    void DestroyStreamsOf(NPP npp);
    Stream* StreamOf(NPStream* stream);
    static void OnPumpTimer(HWND, UINT, UINT_PTR, DWORD);

    // The browser's function table.
    static NPError NGetURL(NPP, const char*, const char*);
    static NPError NGetURLNotify(NPP, const char*, const char*, void*);
    static NPError NPostURL(NPP, const char*, const char*, uint32, const char*, NPBool);
    static NPError NPostURLNotify(NPP, const char*, const char*, uint32, const char*, NPBool, void*);
    static NPError NRequestRead(NPStream*, NPByteRange*);
    static NPError NNewStream(NPP, NPMIMEType, const char*, NPStream**);
    static int32 NWrite(NPP, NPStream*, int32, void*);
    static NPError NDestroyStream(NPP, NPStream*, NPReason);
    static void NStatus(NPP, const char*);
    static const char* NUserAgent(NPP);
    static void* NMemAlloc(uint32);
    static void NMemFree(void*);
    static void NReloadPlugins(NPBool);
    static JRIEnv* NGetJavaEnv();
    static jref NGetJavaPeer(NPP);

    static LRESULT PageWindowProc(HWND, UINT, WPARAM, LPARAM);
    void PaintStatus();

    BrowserOptions options_;
    NPNetscapeFuncs funcs_{};
    PluginModule module_;
    qplatform::java::JavaBridge bridge_;
    jref javaClass_ = nullptr;
    host::Page page_;
    std::string pagePath_;
    std::string pageUrl_;
    HWND pageWindow_ = nullptr;
    std::vector<std::unique_ptr<Embed>> embeds_;
    std::unique_ptr<host::UrlFetcher> fetcher_;
    std::vector<std::unique_ptr<Stream>> streams_;
    std::unique_ptr<host::ScriptEngine> scripts_;
    std::string status_;
    size_t blocks_ = 0;
    bool closed_ = true;
    bool windowsHanded_ = false;  // the page is read and laid out
    bool layoutPending_ = false;
    bool pageCutOff_ = false;  // the layout is larger than a window holds (said once each time)
    UINT_PTR pumpTimer_ = 0;
};

// The status line's height below the page's elements.
constexpr int kStatusLineHeight = 20;

}  // namespace browser
