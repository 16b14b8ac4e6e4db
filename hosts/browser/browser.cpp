/*
 * Hosts a plug-in module on a page file: Open reads the page, picks the EMBED elements meant for
 * the plug-in, loads the module, and runs the page's scripts in document order, creating each
 * instance as it is reached. Layout then places the elements, gives each created instance a child
 * window through setwindow, and starts its SRC stream. Streams flow from a URL fetcher into the
 * plug-in through Pump, which pauses the download when too much waits and retries on a timer. The
 * static browser functions and window procedures reach the object through Current(), and Close
 * tears everything down in reverse.
 */
#include "browser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "desktop/resources.h"
#include "gdi/gdi.h"
#include "stop_request.h"
#include "win/system.h"

#ifndef NPRES_DONE
// Reason codes for destroystream and urlnotify when the plug-in headers do not define them.
#define NPRES_DONE 0
#define NPRES_NETWORK_ERR 1
#define NPRES_USER_BREAK 2
#endif

namespace browser {

namespace {

// The static callbacks and window procedures take no browser argument; they reach the live one
// through this, set by the constructor and cleared by the destructor.
Browser* g_current = nullptr;

const char kPageClass[] = "QuelixBrowserPage";
const char kPluginWindowClass[] = "QuelixBrowserPlugin";
const char kDefaultMime[] = "application/x-quelix";
const char kUserAgent[] = "QuelixBrowser/1.0";
constexpr int kMargin = 8;
// Row wrap width: an element that would pass x = 1024 starts a new row, unless it is already first
// in its row.
constexpr int kRowWidth = 1024;
constexpr int kDefaultWidth = 320, kDefaultHeight = 240;
// A download pauses once more than 1 MiB waits for the plug-in, and resumes when less than 256 KiB
// is left.
constexpr size_t kPauseAbove = 1 << 20, kResumeBelow = 256 << 10;
// Interval of the one-shot timer that offers waiting data to the plug-in again.
constexpr UINT kPumpMs = 10;
constexpr UINT_PTR kPumpTimerId = 1;
// Posted by LayoutLater so that the layout runs after the plug-in has returned.
constexpr UINT kLayoutMessage = WM_USER + 1;

// Heap blocks handed to the plug-in carry their size in front, so frees are checked and counted.
struct BlockHeader {
    // The 16-byte header sits in front of every block NMemAlloc hands out; the plug-in sees the
    // address just past it.
    uint64_t magic;
    uint64_t size;
};
// Marks a live block; NMemFree checks it and clears it.
constexpr uint64_t kBlockMagic = 0x51554c4958424c4bULL;

// Local time as HH:MM:SS.mmm, for example 14:03:07.250, put in front of status lines.
std::string TimeStamp() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm t{};
    localtime_r(&tv.tv_sec, &t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec, int(tv.tv_usec / 1000));
    return buf;
}

// atoi turns a non-number into 0, so that value and any size outside 1..4096 give the fallback:
// width="5000" yields 320.
int AttributeNumber(const host::PageElement& e, const char* name, int fallback) {
    const std::string* v = e.Find(name);
    if (!v) return fallback;
    int n = std::atoi(v->c_str());
    return n > 0 && n <= 4096 ? n : fallback;
}

bool EndsWithIgnoreCase(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && host::EqualsIgnoreCase(s.substr(s.size() - tail.size()), tail);
}

// The URL without its query or fragment, for looking at its extension.
std::string PathPart(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

// A served type wins, without its parameters: "text/html; charset=utf-8" gives "text/html".
// Otherwise the extension decides.
std::string MimeOf(const std::string& url, const std::string& served) {
    if (!served.empty()) return served.substr(0, served.find(';'));
    std::string path = PathPart(url);
    if (EndsWithIgnoreCase(path, ".qlx") || EndsWithIgnoreCase(path, ".qx")) return kDefaultMime;
    if (EndsWithIgnoreCase(path, ".bmp")) return "image/bmp";
    return "application/octet-stream";
}

// What is left of `from` outside `cut`: up to four rectangles.
void Subtract(const RECT& from, const RECT& cut, std::vector<RECT>* out) {
    RECT i{};
    if (!IntersectRect(&i, &from, &cut)) {
        out->push_back(from);
        return;
    }
    if (from.top < i.top) out->push_back(RECT{from.left, from.top, from.right, i.top});
    if (i.bottom < from.bottom) out->push_back(RECT{from.left, i.bottom, from.right, from.bottom});
    if (from.left < i.left) out->push_back(RECT{from.left, i.top, i.left, i.bottom});
    if (i.right < from.right) out->push_back(RECT{i.right, i.top, from.right, i.bottom});
}

}  // namespace

// np is what the plug-in gets; its address identifies the stream in every callback (StreamOf).
// Each Stream lives in its own heap object owned by streams_, so that address holds until
// FinishStream erases it.
struct Browser::Stream {
    NPP npp = nullptr;
    int fetchId = 0;
    std::string url;
    NPStream np{};
    bool notify = false;
    void* notifyData = nullptr;
    bool opened = false;    // NPP_NewStream accepted it
    bool fetched = false;   // the download has ended
    bool ok = false;        // ... and it arrived whole
    bool paused = false;
    std::string pending;    // received, not yet taken by the plug-in
    // pending[0, taken) has been written already; Pump drops that prefix when compacting.
    size_t taken = 0;       // of pending
    uint64_t offset = 0;    // bytes written to the plug-in so far
};

// funcs_ is the browser function table given to the module when it loads.
Browser::Browser(BrowserOptions options) : options_(std::move(options)), bridge_(options_.classPath) {
    g_current = this;
    funcs_.size = sizeof funcs_;
    funcs_.version = options_.version;
    funcs_.geturl = NGetURL;
    funcs_.posturl = NPostURL;
    funcs_.requestread = NRequestRead;
    funcs_.newstream = NNewStream;
    funcs_.write = NWrite;
    funcs_.destroystream = NDestroyStream;
    funcs_.status = NStatus;
    funcs_.uagent = NUserAgent;
    funcs_.memalloc = NMemAlloc;
    funcs_.memfree = NMemFree;
    funcs_.reloadplugins = NReloadPlugins;
    funcs_.getJavaEnv = NGetJavaEnv;
    funcs_.getJavaPeer = NGetJavaPeer;
    funcs_.geturlnotify = NGetURLNotify;
    funcs_.posturlnotify = NPostURLNotify;

    // The page-side bodies of the plug-in class, which a browser's Java runtime would run.
    bridge_.DefineMethod("QuelixPlugin", "EvalWindowJSObject", "(Ljava/lang/String;)V",
                         [this](jref, const JRIValue* args, int) {
                             const char* code = args[0].l ? bridge_.Env()->calls->GetStringUTFChars(bridge_.Env(), args[0].l) : nullptr;
                             if (code) RunScript(code, "EvalWindowJSObject");
                             return JRIValue{};
                         });
    for (const char* method : {"PrintImageInfo", "PrintToJavaConsole"})
        bridge_.DefineMethod("QuelixPlugin", method, "(Ljava/lang/String;)V", [this](jref, const JRIValue* args, int) {
            const char* text = args[0].l ? bridge_.Env()->calls->GetStringUTFChars(bridge_.Env(), args[0].l) : nullptr;
            std::printf("java console: %s\n", text ? text : "null");
            std::fflush(stdout);
            return JRIValue{};
        });
}

// Close first, so instances, streams and windows go while this object is still Current().
Browser::~Browser() {
    Close();
    if (g_current == this) g_current = nullptr;
}

Browser* Browser::Current() { return g_current; }

void Browser::Report(const std::string& text) {
    if (options_.reportOut)
        options_.reportOut(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

// Only the status strip at the bottom of the page window is repainted.
void Browser::ShowStatus(const std::string& text) {
    status_ = text;
    std::string line = TimeStamp() + " status: " + text;
    if (options_.statusOut)
        options_.statusOut(line);
    else {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    if (pageWindow_) {
        RECT r{};
        GetClientRect(pageWindow_, &r);
        r.top = r.bottom - kStatusLineHeight;
        InvalidateRect(pageWindow_, &r, FALSE);
    }
}

// An NPP is the address of an Embed's npp member; this finds the owner, or null for a handle that
// is not one of ours.
Embed* Browser::EmbedOf(NPP npp) {
    for (auto& e : embeds_)
        if (&e->npp == npp) return e.get();
    return nullptr;
}

// Order matters: elements are chosen, the page window is made, the module is loaded, scripts run
// in document order while instances are created, and only then do instances get windows and the
// load handlers run.
bool Browser::Open(const std::string& pagePath, std::string* error) {
    if (!host::ReadPageFile(pagePath, &page_, error)) return false;
    pagePath_ = pagePath;
    pageUrl_ = host::FileUrl(pagePath);
    closed_ = false;
    fetcher_ = std::make_unique<host::UrlFetcher>();

    // The plug-in elements: EMBED with the module's type, or a source the module's extensions name.
    std::string mime = kDefaultMime;
    for (size_t index = 0; index < page_.elements.size(); ++index) {
        const host::PageElement& element = page_.elements[index];
        if (element.tag != "embed") continue;
        const std::string* type = element.Find("type");
        const std::string* src = element.Find("src");
        // With a type attribute the type decides, compared without case; without one, the SRC's
        // extension decides, with any query or fragment ignored.
        bool ours = type ? host::EqualsIgnoreCase(*type, mime)
                         : src && (EndsWithIgnoreCase(PathPart(*src), ".qlx") || EndsWithIgnoreCase(PathPart(*src), ".qx"));
        if (!ours) continue;
        auto e = std::make_unique<Embed>();
        e->element = element;
        e->pageIndex = index;
        if (const std::string* n = element.Find("name"))
            e->name = *n;
        else if (const std::string* id = element.Find("id"))
            e->name = *id;
        embeds_.push_back(std::move(e));
    }

    if (options_.needsPlugin && embeds_.empty()) {
        *error = pagePath + " has no plug-in element (EMBED type=\"" + mime + "\", or a SRC ending in .qlx or .qx)";
        return false;
    }

    WNDCLASSA wc{};
    wc.lpfnWndProc = PageWindowProc;
    wc.lpszClassName = kPageClass;
    RegisterClassA(&wc);
    WNDCLASSA pc{};
    pc.lpfnWndProc = PluginWindowProc;
    pc.lpszClassName = kPluginWindowClass;
    RegisterClassA(&pc);
    // windowsHanded_ is still false here, so this only sizes the page window; no plug-in window
    // exists yet.
    Layout();  // the page's window, as large as the EMBED sizes ask until there are windows
    if (options_.onPageWindow) options_.onPageWindow(pageWindow_);

    // The module is loaded only when the page has a plug-in element.
    if (!embeds_.empty() && !module_.Load(options_.pluginPath, &funcs_, error)) return false;
    javaClass_ = module_.Loaded() ? module_.Funcs().javaClass : nullptr;

    scripts_ = std::make_unique<host::ScriptEngine>(host::ScriptOptions{
        pageWindow_, page_.title.empty() ? "Quelix browser" : page_.title, nullptr,
        [this](const std::string& text) { Report("script error: " + text); }, options_.runawayMs});
    BindDocument();

    // As a browser reads the page: each element and each script in document order,
    // so that a script sees the elements before it and none after.
    size_t reached = 0;
    // Creates every element not yet created that lies before the given element index. With
    // elements at page indexes 2 and 5, a script with 3 elements before it sees only the first
    // created.
    auto reach = [&](size_t elementsBefore) {
        for (; reached < embeds_.size() && embeds_[reached]->pageIndex < elementsBefore; ++reached) {
            CreateInstance(*embeds_[reached]);
            AddToDocument(reached);
        }
    };
    // The BODY's onload becomes window.onload where the BODY starts, among the scripts.
    auto reachBody = [&](size_t scriptsBefore) {
        // The onload is set when the script count reached equals the number of scripts before the
        // BODY.
        if (scriptsBefore == page_.onloadScriptsBefore && !page_.onload.empty())
            scripts_->SetBodyOnload(page_.onload, pagePath, page_.onloadLine);
    };
    size_t index = 0;
    for (const auto& s : page_.scripts) {
        if (host::StopRequested()) break;  // the rest of the page is not read
        reachBody(index++);
        reach(s.elementsBefore);
        if (!s.src.empty()) {
            std::string url = host::ResolveUrl(pageUrl_, s.src);
            std::string code, readError;
            // Page scripts come from beside the page only.
            if (url.rfind("file://", 0) != 0) {
                Report("script error: cannot load the script " + s.src);
                continue;
            }
            if (!host::ReadScriptFile(url.substr(7), page_, &code, &readError)) {
                Report("script error: cannot load the script " + s.src + ": " + readError);
                continue;
            }
            scripts_->Run(code, s.src, 1);
        } else {
            scripts_->Run(s.code, pagePath, s.line);
        }
    }
    // All scripts ran, so a BODY after the last script has its onload set now.
    if (index == page_.scripts.size()) reachBody(index);
    reach(page_.elements.size());
    size_t created = 0;
    for (auto& e : embeds_)
        if (e->created) ++created;
    if (options_.needsPlugin && created == 0) {
        *error = "the plug-in took none of the " + std::to_string(embeds_.size()) + " plug-in elements of " + pagePath;
        return false;
    }

    // The page is read: laid out, each instance gets its window, then the page's load handlers.
    windowsHanded_ = true;
    Layout();
    if (!host::StopRequested()) scripts_->RunLoadHandlers();
    return true;
}

void Browser::Layout() {
    layoutPending_ = false;
    std::vector<RECT> places;
    // The page is at least 320 pixels wide; bottom grows with each row placed.
    int x = kMargin, y = kMargin, rowHeight = 0, right = 320, bottom = kMargin;
    for (auto& e : embeds_) {
        int w = AttributeNumber(e->element, "width", kDefaultWidth);
        int h = AttributeNumber(e->element, "height", kDefaultHeight);
        // Once the element has its window, the window's own size: a plug-in may resize it.
        RECT own{};
        if (e->window && GetClientRect(e->window, &own)) {
            w = own.right;
            h = own.bottom;
        }
        // Three 400-wide elements: x goes 8, 416, 824; the third would end at 1224, past 1024, so
        // it starts a row at y = 8 plus the row height plus 8.
        if (x > kMargin && x + w > kRowWidth) {
            x = kMargin;
            y += rowHeight + kMargin;
            rowHeight = 0;
        }
        places.push_back(RECT{x, y, x + w, y + h});
        x += w + kMargin;
        rowHeight = std::max(rowHeight, h);
        right = std::max(right, x);
        bottom = std::max(bottom, y + h + kMargin);
    }
    // A window holds no more than a desktop's largest: the rest of the page is cut off.
    const bool cutOff = right > QUELIX_MAX_WINDOW_SIZE || bottom + kStatusLineHeight > QUELIX_MAX_WINDOW_SIZE;
    if (cutOff && !pageCutOff_)
        Report("the page is " + std::to_string(right) + " x " + std::to_string(bottom + kStatusLineHeight) +
               " pixels, more than a window holds (" + std::to_string(QUELIX_MAX_WINDOW_SIZE) + " x " +
               std::to_string(QUELIX_MAX_WINDOW_SIZE) + "): it is cut off there");
    pageCutOff_ = cutOff;
    const int width = std::min(right, QUELIX_MAX_WINDOW_SIZE);
    const int height = std::min(bottom + kStatusLineHeight, QUELIX_MAX_WINDOW_SIZE);
    if (!pageWindow_) {
        std::string title = page_.title.empty() ? pagePath_ : page_.title;
        pageWindow_ = CreateWindowExA(0, kPageClass, title.c_str(), WS_OVERLAPPED | WS_VISIBLE, 0, 0, width, height,
                                      nullptr, nullptr, nullptr, nullptr);
    } else {
        RECT client{};
        GetClientRect(pageWindow_, &client);
        if (client.right != width || client.bottom != height)
            SetWindowPos(pageWindow_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    }
    // Until the page is read, or without a page window, only the page window's size is set.
    if (!pageWindow_ || !windowsHanded_) return;
    // What the windows no longer cover, the status line where it now stands.
    InvalidateRect(pageWindow_, nullptr, FALSE);
    for (size_t i = 0; i < embeds_.size(); ++i) {
        Embed& e = *embeds_[i];
        const RECT& p = places[i];
        e.npWindow.x = p.left;
        e.npWindow.y = p.top;
        // An element the plug-in refused keeps its place but gets no window.
        if (!e.created) continue;  // its place stays empty
        const int w = p.right - p.left, h = p.bottom - p.top;
        // The first window of an instance: setwindow, then the stream of its SRC attribute, as for
        // an embedded element.
        if (!e.window) {
            e.window = CreateWindowExA(0, kPluginWindowClass, "", WS_CHILD | WS_VISIBLE, p.left, p.top, w, h,
                                       pageWindow_, nullptr, nullptr, nullptr);
            e.npWindow.width = uint32(w);
            e.npWindow.height = uint32(h);
            HandWindow(e);
            if (const std::string* src = e.element.Find("src")) StartStream(&e.npp, *src, false, nullptr);
            continue;
        }
        // Unchanged place and size: nothing is done. The window is moved only when its corner
        // changed, but every change reaches the plug-in through setwindow.
        RECT now = PlaceOf(e);
        if (EqualRect(&now, &p) && e.npWindow.width == uint32(w) && e.npWindow.height == uint32(h)) continue;
        if (now.left != p.left || now.top != p.top) MoveWindow(e.window, p.left, p.top, w, h, TRUE);
        e.npWindow.width = uint32(w);
        e.npWindow.height = uint32(h);
        HandWindow(e);
    }
}

// A plug-in window changed its size: the page follows once the plug-in is done.
void Browser::LayoutLater() {
    // Coalesced: one message stays posted until Layout clears layoutPending_.
    if (layoutPending_ || !windowsHanded_ || !pageWindow_) return;
    layoutPending_ = true;
    PostMessageA(pageWindow_, kLayoutMessage, 0, 0);
}

void Browser::HandWindow(Embed& e) {
    e.npWindow.window = e.window;
    NPError err = module_.Funcs().setwindow(&e.npp, &e.npWindow);
    if (err != NPERR_NO_ERROR) Report("the plug-in could not take its window (error " + std::to_string(err) + ")");
}

// The window's rectangle in the page's client coordinates; empty when there is no window or it is
// gone or hidden.
RECT Browser::PlaceOf(const Embed& e) const {
    RECT r{};
    if (!e.window || !IsWindow(e.window) || !IsWindowVisible(e.window) || !GetWindowRect(e.window, &r)) return RECT{};
    POINT origin{0, 0};
    ClientToScreen(pageWindow_, &origin);
    OffsetRect(&r, -origin.x, -origin.y);
    return r;
}

LRESULT Browser::PluginWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A plug-in that subclasses its window passes its WM_SIZE on to here.
    if (msg == WM_SIZE)
        if (Browser* b = Current()) b->LayoutLater();
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Browser::CreateInstance(Embed& e) {
    // Callbacks on this NPP can find their Embed through ndata.
    e.npp.ndata = &e;
    // The page is read into UTF-8; a plug-in takes its texts in the system's code page, as
    // the bytes of a page in that code page reach it.
    for (const auto& [name, value] : e.element.attributes) {
        e.argn.push_back(name);
        e.argv.push_back(qplatform::AnsiFromUtf8(value.c_str()));
    }
    std::vector<char*> argn, argv;
    for (size_t i = 0; i < e.argn.size(); ++i) {
        argn.push_back(e.argn[i].data());
        argv.push_back(e.argv[i].data());
    }
    // An element named by its source alone gets the type the module registers.
    const std::string* type = e.element.Find("type");
    // An element without a type uses the module's MIMEType version text, or the default type when
    // that is empty.
    std::string mime = type ? *type : module_.VersionText("MIMEType");
    if (mime.empty()) mime = kDefaultMime;
    NPError err = module_.Funcs().newp(mime.data(), &e.npp, NP_EMBED, int16(argn.size()), argn.data(), argv.data(),
                                       nullptr);
    if (err != NPERR_NO_ERROR) {
        Report("the plug-in refused the element on line " + std::to_string(e.element.line) + " (error " +
               std::to_string(err) + ")");
        return;
    }
    e.created = true;
    // With a Java class, each instance gets a Java object whose peer field holds the instance's
    // handle.
    if (javaClass_) {
        e.javaObject = bridge_.NewObject(javaClass_);
        JRIEnv* env = bridge_.Env();
        JRIFieldID peer = env->calls->GetFieldID(env, bridge_.FindClass("netscape/plugin/Plugin"), "peer", "I");
        env->calls->SetFieldInt(env, e.javaObject, peer, qplatform::PeerHandle(&e.npp));
    }
}

void Browser::Close() {
    // closed_ lets Close run once, from the caller and again from the destructor.
    if (closed_) return;
    closed_ = true;
    windowsHanded_ = false;
    layoutPending_ = false;
    if (scripts_) scripts_.reset();
    for (auto& e : embeds_) {
        if (!e->created) continue;
        // Streams end before the instance does, so destroystream still reaches a live instance.
        DestroyStreamsOf(&e->npp);
        NPSavedData* saved = nullptr;
        module_.Funcs().destroy(&e->npp, &saved);
        // The saved data is freed through NMemFree, which aborts unless both blocks came from
        // NMemAlloc.
        if (saved) {
            NMemFree(saved->buf);
            NMemFree(saved);
        }
        e->created = false;
        if (e->javaObject) {
            JRIEnv* env = bridge_.Env();
            jint peer = env->calls->GetFieldInt(
                env, e->javaObject,
                env->calls->GetFieldID(env, bridge_.FindClass("netscape/plugin/Plugin"), "peer", "I"));
            qplatform::ForgetPeer(peer);
            bridge_.Release(e->javaObject);
            e->javaObject = nullptr;
        }
    }
    streams_.clear();
    fetcher_.reset();
    // The module goes after all instances and streams are gone; the class reference it handed over
    // is disposed after the unload.
    if (module_.Loaded()) {
        jref javaClass = module_.Funcs().javaClass;
        module_.Unload();
        // The browser owns the class reference the module handed over at initialisation.
        if (javaClass) bridge_.Env()->calls->DisposeGlobalRef(bridge_.Env(), javaClass);
        javaClass_ = nullptr;
    }
    if (pumpTimer_) KillTimer(pageWindow_, kPumpTimerId);
    pumpTimer_ = 0;
    for (auto& e : embeds_)
        if (e->window && IsWindow(e->window)) DestroyWindow(e->window);
    if (pageWindow_) DestroyWindow(pageWindow_);
    pageWindow_ = nullptr;
}

bool Browser::RunScript(const std::string& code, const std::string& name) {
    return scripts_ && scripts_->Run(code, name);
}

// ---- streams ----

Browser::Stream* Browser::StreamOf(NPStream* stream) {
    for (auto& s : streams_)
        if (&s->np == stream) return s.get();
    return nullptr;
}

NPError Browser::StartStream(NPP npp, const std::string& url, bool notify, void* notifyData) {
    std::string resolved = host::ResolveUrl(pageUrl_, url);
    if (resolved.empty()) {
        Report("cannot load " + url + ": not a URL");
        return NPERR_GENERIC_ERROR;
    }
    // The stream is owned by streams_ before Fetch starts, so the handlers' raw pointer has an
    // owner from the start.
    auto s = std::make_unique<Stream>();
    Stream* raw = s.get();
    raw->npp = npp;
    raw->url = resolved;
    raw->notify = notify;
    raw->notifyData = notifyData;
    streams_.push_back(std::move(s));
    host::FetchHandlers h;
    h.start = [this, raw](int64_t length, const std::string& type) { StreamStarted(raw, length, type); };
    h.data = [this, raw](const char* data, size_t size) { StreamData(raw, data, size); };
    h.done = [this, raw](bool ok, const std::string& error) { StreamDone(raw, ok, error); };
    raw->fetchId = fetcher_->Fetch(resolved, std::move(h));
    return NPERR_NO_ERROR;
}

void Browser::StreamStarted(Stream* s, int64_t length, const std::string& type) {
    s->np.url = s->url.c_str();
    // end is 0 when the length is unknown, zero, or past the 32-bit range of the interface.
    s->np.end = length > 0 && length <= INT32_MAX ? uint32(length) : 0;
    s->np.ndata = s;
    s->np.notifyData = s->notifyData;
    std::string mime = MimeOf(s->url, type);
    uint16 stype = NP_NORMAL;
    NPError err = module_.Funcs().newstream(s->npp, mime.data(), &s->np, 0, &stype);
    if (err != NPERR_NO_ERROR) {
        Report("the plug-in refused the stream " + s->url + " (error " + std::to_string(err) + ")");
        // A refused stream ends with a network error; a notifying stream is still told through
        // urlnotify.
        FinishStream(s, NPRES_NETWORK_ERR);
        return;
    }
    s->opened = true;
}

void Browser::StreamData(Stream* s, const char* data, size_t size) {
    s->pending.append(data, size);
    // The unconsumed part over 1 MiB pauses the fetch; Pump resumes it.
    if (!s->paused && s->pending.size() - s->taken > kPauseAbove) {
        s->paused = true;
        fetcher_->Pause(s->fetchId, true);
    }
    Pump(s);
}

void Browser::StreamDone(Stream* s, bool ok, const std::string& error) {
    s->fetched = true;
    s->ok = ok;
    if (!ok) Report("cannot load " + s->url + ": " + error);
    // The download ended before the plug-in accepted the stream: it ends here with a network
    // error.
    if (!s->opened) {
        FinishStream(s, NPRES_NETWORK_ERR);
        return;
    }
    Pump(s);
}

// Hands the plug-in what it says it can take; what it cannot take yet waits for the next round.
void Browser::Pump(Stream* s) {
    while (s->opened && s->taken < s->pending.size()) {
        int32 ready = module_.Funcs().writeready(s->npp, &s->np);
        // Inside writeready or write the plug-in may end the stream, which erases it; StreamOf
        // tells whether it is still listed.
        if (!StreamOf(&s->np)) return;  // the plug-in ended it
        // A plug-in that takes nothing now is asked again by the timer.
        if (ready <= 0) break;
        size_t avail = s->pending.size() - s->taken;
        int32 len = int32(std::min<size_t>(avail, size_t(ready)));
        // The interface's offset is 32 bits: an endless source stays at its largest past 2 GiB.
        const int32 at = int32(std::min<uint64_t>(s->offset, INT32_MAX));
        int32 written = module_.Funcs().write(s->npp, &s->np, at, len, s->pending.data() + s->taken);
        if (!StreamOf(&s->np)) return;
        if (written < 0) {
            FinishStream(s, NPRES_USER_BREAK);
            return;
        }
        if (written == 0) break;
        // A plug-in claiming more than it was offered counts as taking len.
        written = std::min(written, len);
        s->taken += size_t(written);
        s->offset += uint64_t(written);
    }
    // Fully taken: cleared. Otherwise the consumed prefix is cut only once it passes 256 KiB, so
    // small writes do not move the buffer each time.
    if (s->taken == s->pending.size()) {
        s->pending.clear();
        s->taken = 0;
    } else if (s->taken > kResumeBelow) {
        s->pending.erase(0, s->taken);
        s->taken = 0;
    }
    if (s->paused && s->pending.size() - s->taken < kResumeBelow) {
        s->paused = false;
        fetcher_->Pause(s->fetchId, false);
    }
    // The download has ended and every byte has reached the plug-in: the stream ends with its
    // result.
    if (s->fetched && s->pending.empty()) {
        FinishStream(s, s->ok ? NPRES_DONE : NPRES_NETWORK_ERR);
        return;
    }
    // Data still waits: the timer offers it again in 10 ms.
    if (!s->pending.empty() && !pumpTimer_ && pageWindow_) pumpTimer_ = SetTimer(pageWindow_, kPumpTimerId, kPumpMs, OnPumpTimer);
}

// One-shot timer: killed first, then each stream with waiting data is pumped. The pointers are
// gathered first because Pump can erase streams, and StreamOf skips those an earlier Pump ended.
void Browser::OnPumpTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    Browser* b = Current();
    if (!b) return;
    KillTimer(hwnd, id);
    b->pumpTimer_ = 0;
    std::vector<Stream*> waiting;
    for (auto& s : b->streams_)
        if (!s->pending.empty()) waiting.push_back(s.get());
    for (Stream* s : waiting)
        if (b->StreamOf(&s->np)) b->Pump(s);
}

void Browser::FinishStream(Stream* s, NPReason reason) {
    // Its fields are copied because erasing the stream destroys it, and urlnotify runs after that.
    NPP npp = s->npp;
    std::string url = s->url;
    bool notify = s->notify;
    void* notifyData = s->notifyData;
    bool opened = s->opened;
    // A download still running is cancelled.
    if (!s->fetched && fetcher_) fetcher_->Cancel(s->fetchId);
    // opened is cleared first, so an NPN_DestroyStream from inside destroystream does not call
    // destroystream again.
    s->opened = false;
    if (opened) module_.Funcs().destroystream(npp, &s->np, reason);
    for (auto it = streams_.begin(); it != streams_.end(); ++it)
        if (it->get() == s) {
            streams_.erase(it);
            break;
        }
    if (notify && module_.Funcs().urlnotify) module_.Funcs().urlnotify(npp, url.c_str(), reason, notifyData);
}

void Browser::DestroyStreamsOf(NPP npp) {
    // Gathered first, and each checked before finishing, as finishing one can end others through
    // the plug-in's calls.
    std::vector<Stream*> mine;
    for (auto& s : streams_)
        if (s->npp == npp) mine.push_back(s.get());
    for (Stream* s : mine)
        if (StreamOf(&s->np)) FinishStream(s, NPRES_USER_BREAK);
}

// ---- the browser's functions ----

NPError Browser::NGetURL(NPP npp, const char* url, const char* target) {
    Browser* b = Current();
    if (!b || !npp || !b->EmbedOf(npp) || !url) return NPERR_INVALID_INSTANCE_ERROR;
    // Only streams into the plug-in are served; a target frame is refused.
    if (target) {
        b->Report(std::string("the page cannot show ") + url + " in the frame " + target);
        return NPERR_GENERIC_ERROR;
    }
    return b->StartStream(npp, url, false, nullptr);
}

NPError Browser::NGetURLNotify(NPP npp, const char* url, const char* target, void* notifyData) {
    Browser* b = Current();
    if (!b || !npp || !b->EmbedOf(npp) || !url) return NPERR_INVALID_INSTANCE_ERROR;
    if (target) {
        b->Report(std::string("the page cannot show ") + url + " in the frame " + target);
        return NPERR_GENERIC_ERROR;
    }
    return b->StartStream(npp, url, true, notifyData);
}

// Posting is not offered; any post fails.
NPError Browser::NPostURL(NPP, const char*, const char*, uint32, const char*, NPBool) { return NPERR_GENERIC_ERROR; }

NPError Browser::NPostURLNotify(NPP, const char*, const char*, uint32, const char*, NPBool, void*) {
    return NPERR_GENERIC_ERROR;
}

NPError Browser::NRequestRead(NPStream*, NPByteRange*) { return NPERR_GENERIC_ERROR; }

// Streams from the plug-in to the browser are not offered; writes to them return -1.
NPError Browser::NNewStream(NPP, NPMIMEType, const char*, NPStream**) { return NPERR_GENERIC_ERROR; }

int32 Browser::NWrite(NPP, NPStream*, int32, void*) { return -1; }

NPError Browser::NDestroyStream(NPP npp, NPStream* stream, NPReason reason) {
    Browser* b = Current();
    Stream* s = b ? b->StreamOf(stream) : nullptr;
    // The stream must be listed and belong to the calling instance.
    if (!s || s->npp != npp) return NPERR_INVALID_INSTANCE_ERROR;
    b->FinishStream(s, reason);
    return NPERR_NO_ERROR;
}

void Browser::NStatus(NPP npp, const char* message) {
    Browser* b = Current();
    if (b && npp && b->EmbedOf(npp)) b->ShowStatus(message ? message : "");
}

const char* Browser::NUserAgent(NPP) { return kUserAgent; }

// blocks_ counts the blocks handed out and not yet freed.
void* Browser::NMemAlloc(uint32 size) {
    auto* h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!h) return nullptr;
    h->magic = kBlockMagic;
    h->size = size;
    if (Browser* b = Current()) ++b->blocks_;
    return h + 1;
}

void Browser::NMemFree(void* ptr) {
    if (!ptr) return;
    BlockHeader* h = static_cast<BlockHeader*>(ptr) - 1;
    // A pointer without the mark aborts the process, with a message to stderr.
    if (h->magic != kBlockMagic) {
        std::fprintf(stderr, "browser: the plug-in freed a block it did not get from NPN_MemAlloc\n");
        std::abort();
    }
    // The mark is cleared before the block is freed.
    h->magic = 0;
    std::free(h);
    if (Browser* b = Current()) --b->blocks_;
}

void Browser::NReloadPlugins(NPBool) {}

JRIEnv* Browser::NGetJavaEnv() {
    Browser* b = Current();
    return b ? b->bridge_.Env() : nullptr;
}

jref Browser::NGetJavaPeer(NPP npp) {
    Browser* b = Current();
    // Null for an unknown instance or one without a Java object.
    Embed* e = b && npp ? b->EmbedOf(npp) : nullptr;
    return e ? e->javaObject : nullptr;
}

// ---- the page window ----

LRESULT Browser::PageWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Browser* b = Current();
    switch (msg) {
        case WM_PAINT:
            if (b && b->pageWindow_ == hwnd) {
                b->PaintStatus();
                return 0;
            }
            break;
        // WM_PAINT paints the background around the plug-in windows itself, so erasing is skipped.
        case WM_ERASEBKGND:
            return 1;
        case kLayoutMessage:
            if (b && b->pageWindow_ == hwnd) b->Layout();
            return 0;
        // Closing the page window ends the message loop.
        case WM_CLOSE:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Browser::PaintStatus() {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(pageWindow_, &ps);
    if (dc) {
        RECT client{};
        GetClientRect(pageWindow_, &client);
        RECT page = client;
        page.bottom -= kStatusLineHeight;
        // The page's background around the plug-in windows, which paint themselves.
        std::vector<RECT> background{page};
        for (auto& e : embeds_) {
            RECT r = PlaceOf(*e);
            if (IsRectEmpty(&r)) continue;
            std::vector<RECT> next;
            for (const RECT& part : background) Subtract(part, r, &next);
            background.swap(next);
        }
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        for (const RECT& part : background) FillRect(dc, &part, white);
        DeleteObject(white);
        RECT line{0, client.bottom - kStatusLineHeight, client.right, client.bottom};
        HBRUSH gray = CreateSolidBrush(RGB(224, 224, 224));
        FillRect(dc, &line, gray);
        DeleteObject(gray);
        // A 14-pixel Arial font, created and deleted on each paint; the text sits 4 pixels in and
        // 3 below the strip's top.
        HFONT font = CreateFontA(14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutA(dc, 4, line.top + 3, status_.c_str(), int(status_.size()));
        SelectObject(dc, old);
        DeleteObject(font);
    }
    EndPaint(pageWindow_, &ps);
}

}  // namespace browser
