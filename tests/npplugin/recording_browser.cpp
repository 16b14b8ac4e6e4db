/*
 * Implements the recording browser: each entry of its function table is a static function that
 * reaches the one instance through Get(), logs its arguments as text into calls and returns
 * whatever result field a test has set. Memory entries are counted rather than logged; they
 * consult refuse and keep every live block in m_blocks. BrowserTest resets and installs the table
 * before each test and checks for leaks after it.
 */
#include "recording_browser.h"

#include <cstdio>
#include <cstdlib>

#include "browserfuncs.h"

// Pointers are logged by value with a p prefix, so a test can build the expected entry by calling
// Ptr on the same pointer; a null pointer gives the word null.
std::string Ptr(const void* p) {
    if (!p) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "p%p", p);
    return text;
}

namespace {
// Quotes a string argument, so a null pointer (bare null) stays distinct from any quoted string.
std::string Text(const char* s) { return s ? std::string("\"") + s + "\"" : "null"; }
}  // namespace

// A function-local static, built on first use; the table's entries carry no context, so each
// callback finds the recorder only through this.
RecordingBrowser& RecordingBrowser::Get() {
    static RecordingBrowser browser;
    return browser;
}

void RecordingBrowser::Install(uint16 version) {
    // Value-initialising the table first leaves every entry that is not set below null.
    m_funcs = NPNetscapeFuncs{};
    m_funcs.size = sizeof m_funcs;
    m_funcs.version = version;
    m_funcs.geturl = GetURL;
    m_funcs.posturl = PostURL;
    m_funcs.requestread = RequestRead;
    m_funcs.newstream = NewStream;
    m_funcs.write = Write;
    m_funcs.destroystream = DestroyStream;
    m_funcs.status = Status;
    m_funcs.uagent = UserAgent;
    m_funcs.memalloc = MemAlloc;
    m_funcs.memfree = MemFree;
    m_funcs.reloadplugins = ReloadPlugins;
    m_funcs.getJavaEnv = GetJavaEnv;
    m_funcs.getJavaPeer = GetJavaPeer;
    m_funcs.geturlnotify = GetURLNotify;
    m_funcs.posturlnotify = PostURLNotify;
    // The module receives the address of a member of the static instance, so it stays valid until
    // Remove; a second Install rewrites the same table in place.
    KeepBrowserFuncs(&m_funcs);
}

void RecordingBrowser::Remove() { ForgetBrowserFuncs(); }

void RecordingBrowser::Reset() {
    // Blocks the module never freed are released here and then forgotten, so one test's leak does
    // not carry into the next.
    for (auto& block : m_blocks) std::free(block.first);
    m_blocks.clear();
    calls.clear();
    errorResult = NPERR_NO_ERROR;
    writeResult = 0;
    userAgent = "RecordingBrowser/1.0";
    javaEnv = nullptr;
    javaPeer = nullptr;
    refuse = nullptr;
    allocations = refused = frees = badFrees = 0;
}

NPError RecordingBrowser::GetURL(NPP npp, const char* url, const char* target) {
    Get().Log("GetURL " + Ptr(npp) + " " + Text(url) + " " + Text(target));
    return Get().errorResult;
}

NPError RecordingBrowser::PostURL(NPP npp, const char* url, const char* target, uint32 len,
                                  const char* buf, NPBool file) {
    Get().Log("PostURL " + Ptr(npp) + " " + Text(url) + " " + Text(target) + " " +
              std::to_string(len) + " " + Ptr(buf) + " " + std::to_string(file));
    return Get().errorResult;
}

NPError RecordingBrowser::RequestRead(NPStream* stream, NPByteRange* ranges) {
    Get().Log("RequestRead " + Ptr(stream) + " " + Ptr(ranges));
    return Get().errorResult;
}

NPError RecordingBrowser::NewStream(NPP npp, NPMIMEType type, const char* target,
                                    NPStream** stream) {
    Get().Log("NewStream " + Ptr(npp) + " " + Text(type) + " " + Text(target) + " " + Ptr(stream));
    return Get().errorResult;
}

int32 RecordingBrowser::Write(NPP npp, NPStream* stream, int32 len, void* buffer) {
    Get().Log("Write " + Ptr(npp) + " " + Ptr(stream) + " " + std::to_string(len) + " " +
              Ptr(buffer));
    return Get().writeResult;
}

NPError RecordingBrowser::DestroyStream(NPP npp, NPStream* stream, NPReason reason) {
    Get().Log("DestroyStream " + Ptr(npp) + " " + Ptr(stream) + " " + std::to_string(reason));
    return Get().errorResult;
}

void RecordingBrowser::Status(NPP npp, const char* message) {
    Get().Log("Status " + Ptr(npp) + " " + Text(message));
}

const char* RecordingBrowser::UserAgent(NPP npp) {
    Get().Log("UserAgent " + Ptr(npp));
    return Get().userAgent;
}

void* RecordingBrowser::MemAlloc(uint32 size) {
    RecordingBrowser& self = Get();
    // The number is taken before the refusal check, so refused attempts use up an index too: with
    // RefuseAllocation(1) the second attempt gets null and the third succeeds as number 2.
    int index = self.allocations++;
    if (self.refuse && self.refuse(index, size)) {
        ++self.refused;
        return nullptr;
    }
    // A zero-byte request still gets a one-byte block with its own non-null address that can be
    // tracked; a failed malloc returns null without being recorded.
    void* block = std::malloc(size ? size : 1);
    if (block) self.m_blocks[block] = size;
    return block;
}

void RecordingBrowser::MemFree(void* block) {
    RecordingBrowser& self = Get();
    // Every call is counted; a pointer not in m_blocks, including one already freed, only raises
    // badFrees and is never passed to free.
    ++self.frees;
    auto it = self.m_blocks.find(block);
    if (it == self.m_blocks.end()) {
        ++self.badFrees;
        return;
    }
    self.m_blocks.erase(it);
    std::free(block);
}

void RecordingBrowser::ReloadPlugins(NPBool reloadPages) {
    Get().Log("ReloadPlugins " + std::to_string(reloadPages));
}

JRIEnv* RecordingBrowser::GetJavaEnv() {
    Get().Log("GetJavaEnv");
    return Get().javaEnv;
}

jref RecordingBrowser::GetJavaPeer(NPP npp) {
    Get().Log("GetJavaPeer " + Ptr(npp));
    return Get().javaPeer;
}

NPError RecordingBrowser::GetURLNotify(NPP npp, const char* url, const char* target,
                                       void* notifyData) {
    Get().Log("GetURLNotify " + Ptr(npp) + " " + Text(url) + " " + Text(target) + " " +
              Ptr(notifyData));
    return Get().errorResult;
}

NPError RecordingBrowser::PostURLNotify(NPP npp, const char* url, const char* target, uint32 len,
                                        const char* buf, NPBool file, void* notifyData) {
    Get().Log("PostURLNotify " + Ptr(npp) + " " + Text(url) + " " + Text(target) + " " +
              std::to_string(len) + " " + Ptr(buf) + " " + std::to_string(file) + " " +
              Ptr(notifyData));
    return Get().errorResult;
}

// Reset comes first so settings, refusal rules and records left by an earlier test do not apply
// here.
void BrowserTest::SetUp() {
    browser.Reset();
    browser.Install(m_version);
}

void BrowserTest::TearDown() {
    // These checks run before Reset, which frees and forgets live blocks and would hide a leak.
    EXPECT_EQ(browser.LiveBlocks(), 0u) << "blocks the module did not give back";
    EXPECT_EQ(browser.badFrees, 0) << "blocks freed twice or never handed out";
    browser.Remove();
    browser.Reset();
}
