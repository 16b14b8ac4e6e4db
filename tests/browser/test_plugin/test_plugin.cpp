// A tiny plug-in for the browser host's tests. It says what happens to it on
// the status line ("new", "window" unless `quiet`, "stream", ...), fills its window with the
// colour its `color` attribute gives, takes at most `writeready` bytes a round
// of each stream, fetches the URL its `geturl` attribute names, refuses an element
// with a `refuse` attribute, and has a Java
// class TestPlugin whose natives say their arguments and resize its window (as
// a plug-in does that sizes its window to its picture).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gdi/gdi.h"
#include "jri/jri.h"
#include "npapi/npapi.h"

// Gives the entry points C linkage and default visibility, so the host can find them by name in
// the shared library.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The host's function table, saved by NP_Initialize and cleared by NP_Shutdown; every status
// report and URL fetch goes through it.
NPNetscapeFuncs* g_browser = nullptr;
// Kept from NP_GetEntryPoints so NP_Initialize can add urlnotify and javaClass once it knows the
// host's version; NP_Initialize therefore relies on NP_GetEntryPoints having run first.
NPPluginFuncs* g_funcs = nullptr;
// Global reference to the TestPlugin class; InstanceOf looks up getPeer on it, and NP_Shutdown
// unregisters the natives only when it is set.
jref g_class = nullptr;

// Per-instance state, created in New, kept in npp->pdata and deleted in Destroy.
struct Instance {
    // Hex RRGGBB, parsed again on every Fill; the default is black.
    std::string color = "000000";
    // Returned unchanged by WriteReady for every stream of the instance; the default 1 << 20 is
    // 1048576 bytes.
    int writeReady = 1 << 20;
    // Empty means nothing is fetched.
    std::string geturl;
    // The last NPWindow the host gave; null until the first SetWindow, which is how SetWindow
    // spots its first call and NativeResize knows it has nothing to size.
    NPWindow* window = nullptr;
    bool quiet = false;  // says nothing of its windows
};

// What arrived on one stream.
struct Received {
    // Longest single chunk that Write was handed.
    int largest = 0;
    long bytes = 0;
    // Cleared for good once any chunk arrives at an offset other than the byte count so far.
    bool offsetsInOrder = true;
};

// Every report goes to the status line of the given instance.
void Say(NPP npp, const std::string& text) { g_browser->status(npp, text.c_str()); }

// Case-insensitive lookup of an attribute; the first match wins, and a missing name gives null.
const char* Attr(int16 argc, char* argn[], char* argv[], const char* name) {
    for (int i = 0; i < argc; ++i)
        if (!strcasecmp(argn[i], name)) return argv[i];
    return nullptr;
}

NPError New(NPMIMEType type, NPP npp, uint16 mode, int16 argc, char* argn[], char* argv[], NPSavedData*) {
    // Checked before anything is allocated, so a refused element leaves pdata untouched.
    if (Attr(argc, argn, argv, "refuse")) return NPERR_GENERIC_ERROR;  // as a plug-in refuses a bad element
    auto* in = new Instance;
    npp->pdata = in;
    // The report names the type and mode, then every attribute in the order given, including ones
    // the plug-in ignores.
    std::string text = std::string("new ") + type + " mode " + std::to_string(mode);
    for (int i = 0; i < argc; ++i) text += std::string(" ") + argn[i] + "=" + argv[i];
    if (const char* c = Attr(argc, argn, argv, "color")) in->color = c;
    // atoi turns a non-numeric value into 0.
    if (const char* w = Attr(argc, argn, argv, "writeready")) in->writeReady = std::atoi(w);
    if (const char* u = Attr(argc, argn, argv, "geturl")) in->geturl = u;
    // Only the presence of the attribute matters, not its value.
    in->quiet = Attr(argc, argn, argv, "quiet") != nullptr;
    Say(npp, text);
    return NPERR_NO_ERROR;
}

NPError Destroy(NPP npp, NPSavedData**) {
    delete static_cast<Instance*>(npp->pdata);
    npp->pdata = nullptr;
    return NPERR_NO_ERROR;
}

void Fill(const Instance& in, HWND window) {
    // Base 16: "ff8000" gives 0xFF8000, so red 255, green 128, blue 0; text that does not parse
    // gives 0, black.
    unsigned long rgb = std::strtoul(in.color.c_str(), nullptr, 16);
    HDC dc = GetDC(window);
    RECT r{};
    GetClientRect(window, &r);
    HBRUSH brush = CreateSolidBrush(RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

NPError SetWindow(NPP npp, NPWindow* w) {
    auto* in = static_cast<Instance*>(npp->pdata);
    if (!in->quiet)
        Say(npp, "window " + std::to_string(w->x) + "," + std::to_string(w->y) + " " + std::to_string(w->width) + "x" +
                 std::to_string(w->height));
    // Worked out before the window is stored, so only the first SetWindow starts the geturl fetch
    // and later moves or resizes do not fetch again.
    bool first = !in->window;
    in->window = w;
    // The window is repainted on every SetWindow, first or not.
    Fill(*in, w->window);
    if (first && !in->geturl.empty()) g_browser->geturl(npp, in->geturl.c_str(), nullptr);
    return NPERR_NO_ERROR;
}

NPError NewStream(NPP npp, NPMIMEType type, NPStream* s, NPBool, uint16*) {
    Say(npp, std::string("stream ") + s->url + " " + type + " end " + std::to_string(s->end));
    // Each stream gets its own tally in s->pdata, freed in DestroyStream.
    s->pdata = new Received;
    return NPERR_NO_ERROR;
}

int32 WriteReady(NPP npp, NPStream*) { return static_cast<Instance*>(npp->pdata)->writeReady; }

int32 Write(NPP, NPStream* s, int32 offset, int32 len, void*) {
    auto* r = static_cast<Received*>(s->pdata);
    // The offset is compared before the length is added: chunks of 100 at offsets 0 and 100 stay
    // in order, while a chunk at 50 after 100 bytes marks the stream out of order.
    if (offset != r->bytes) r->offsetsInOrder = false;
    if (len > r->largest) r->largest = len;
    r->bytes += len;
    // Returning len tells the host the whole chunk was taken.
    return len;
}

NPError DestroyStream(NPP npp, NPStream* s, NPReason reason) {
    auto* r = static_cast<Received*>(s->pdata);
    // The report gives the host's reason code, the total and largest chunk, and whether the
    // offsets kept in order.
    Say(npp, std::string("done ") + s->url + " reason " + std::to_string(reason) + " bytes " + std::to_string(r->bytes) +
                 " largest " + std::to_string(r->largest) + (r->offsetsInOrder ? " in order" : " out of order"));
    delete r;
    s->pdata = nullptr;
    return NPERR_NO_ERROR;
}

void URLNotify(NPP npp, const char* url, NPReason reason, void*) {
    Say(npp, std::string("notify ") + url + " " + std::to_string(reason));
}

// Asks the Java object for its int peer through getPeer and turns it into the instance with
// qplatform::PeerAddress.
NPP InstanceOf(JRIEnv* env, jref self) {
    JRIMethodID getPeer = env->calls->GetMethodID(env, g_class, "getPeer", "()I");
    jint peer = env->calls->CallMethod(env, self, getPeer, nullptr, 0).i;
    return static_cast<NPP>(qplatform::PeerAddress(peer));
}

std::string Text(JRIEnv* env, jref s) {
    // A null string reference, or no characters from it, is reported as "(null)".
    const char* t = s ? env->calls->GetStringUTFChars(env, s) : nullptr;
    return t ? t : "(null)";
}

void NativeSay(JRIEnv* env, jref self, jref a, jref b) {
    // Nothing is said when the Java object has no instance.
    if (NPP npp = InstanceOf(env, self)) Say(npp, "say " + Text(env, a) + " " + Text(env, b));
}

// Sizes the window at its place and paints it at once, before the browser knows.
void NativeResize(JRIEnv* env, jref self, jref width, jref height) {
    NPP npp = InstanceOf(env, self);
    auto* in = npp ? static_cast<Instance*>(npp->pdata) : nullptr;
    // Returns before touching the window when there is no instance or no SetWindow has come yet.
    if (!in || !in->window) return;
    // Keeps the x and y of the last NPWindow and takes the width and height from the two strings
    // through atoi; the NPWindow's own fields are left as they were.
    SetWindowPos(in->window->window, HWND_TOP, in->window->x, in->window->y,
                 std::atoi(Text(env, width).c_str()), std::atoi(Text(env, height).c_str()), SWP_SHOWWINDOW);
    Fill(*in, in->window->window);
}

jbool NativeReady(JRIEnv* env, jref self, jref text) {
    NPP npp = InstanceOf(env, self);
    // True only with an instance and text exactly "yes".
    return npp && Text(env, text) == "yes";
}

}  // namespace

EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* f) {
    // urlnotify is left out here; NP_Initialize adds it only for a new enough host.
    f->version = 9;
    f->newp = New;
    f->destroy = Destroy;
    f->setwindow = SetWindow;
    f->newstream = NewStream;
    f->writeready = WriteReady;
    f->write = Write;
    f->destroystream = DestroyStream;
    g_funcs = f;
    return NPERR_NO_ERROR;
}

EXPORT NPError NP_Initialize(NPNetscapeFuncs* b) {
    g_browser = b;
    // Only when the low byte of the host's version is at least 9 are URLNotify and the Java class
    // set up.
    if ((b->version & 0xff) >= 9) {
        g_funcs->urlnotify = URLNotify;
        JRIEnv* env = b->getJavaEnv();
        jref clazz = env ? env->calls->FindClass(env, "TestPlugin") : nullptr;
        if (clazz) {
            // Names and implementations pair up by index and end with null; both arrays are
            // static, so they outlive this call.
            static char* names[] = {const_cast<char*>("Say(Ljava/lang/String;Ljava/lang/String;)V"),
                                    const_cast<char*>("Ready(Ljava/lang/String;)Z"),
                                    const_cast<char*>("Resize(Ljava/lang/String;Ljava/lang/String;)V"), nullptr};
            static void* impls[] = {reinterpret_cast<void*>(&NativeSay), reinterpret_cast<void*>(&NativeReady),
                                    reinterpret_cast<void*>(&NativeResize), nullptr};
            env->calls->RegisterNatives(env, clazz, names, impls);
            g_class = env->calls->NewGlobalRef(env, clazz);
            // A second global reference goes to the host's table, so g_class and javaClass are two
            // separate references.
            g_funcs->javaClass = env->calls->NewGlobalRef(env, clazz);
        }
    }
    return NPERR_NO_ERROR;
}

EXPORT NPError NP_Shutdown() {
    if (g_class) {
        JRIEnv* env = g_browser->getJavaEnv();
        // Runs only when the class was found, since g_class stays null otherwise.
        env->calls->UnregisterNatives(env, g_class);
        env->calls->DisposeGlobalRef(env, g_class);
        g_class = nullptr;
    }
    // Printed to standard output on every shutdown.
    std::printf("test plug-in: shut down\n");
    g_browser = nullptr;
    return NPERR_NO_ERROR;
}
