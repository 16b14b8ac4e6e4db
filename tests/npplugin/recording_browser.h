// A browser function table for tests: records every NPN_ call that reaches
// it, answers with set results, tracks the blocks it hands out and can refuse
// allocations, so failure paths and leaks show.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "npapi/npapi.h"

class RecordingBrowser {
public:
    // The one table the module keeps; tests reach it through Get().
    static RecordingBrowser& Get();

    // Fills the table with the given version and hands it to the module.
    void Install(uint16 version);
    // Takes the table away from the module again.
    void Remove();
    NPNetscapeFuncs* Table() { return &m_funcs; }

    // Calls as "name arg arg ..." in arrival order (MemAlloc and MemFree are
    // counted, not logged).
    std::vector<std::string> calls;

    // Results the recorded calls give.
    NPError errorResult = NPERR_NO_ERROR;
    int32 writeResult = 0;
    const char* userAgent = "RecordingBrowser/1.0";
    JRIEnv* javaEnv = nullptr;
    jref javaPeer = nullptr;

    // Asked for every allocation (its number from 0 and its size): true refuses it.
    std::function<bool(int index, uint32 size)> refuse;
    void RefuseAllocation(int index) {
        refuse = [index](int i, uint32) { return i == index; };
    }
    void RefuseFrom(int index) {
        refuse = [index](int i, uint32) { return i >= index; };
    }
    int allocations = 0;  // attempts so far, refused ones included
    int refused = 0;
    int frees = 0;
    int badFrees = 0;  // blocks freed that this browser did not hand out (or twice)
    size_t LiveBlocks() const { return m_blocks.size(); }
    bool IsLive(const void* block) const { return m_blocks.count(const_cast<void*>(block)) != 0; }

    // Frees what is still live, forgets every setting and record.
    void Reset();

private:
    static NPError GetURL(NPP, const char*, const char*);
    static NPError PostURL(NPP, const char*, const char*, uint32, const char*, NPBool);
    static NPError RequestRead(NPStream*, NPByteRange*);
    static NPError NewStream(NPP, NPMIMEType, const char*, NPStream**);
    static int32 Write(NPP, NPStream*, int32, void*);
    static NPError DestroyStream(NPP, NPStream*, NPReason);
    static void Status(NPP, const char*);
    static const char* UserAgent(NPP);
    static void* MemAlloc(uint32);
    static void MemFree(void*);
    static void ReloadPlugins(NPBool);
    static JRIEnv* GetJavaEnv();
    static jref GetJavaPeer(NPP);
    static NPError GetURLNotify(NPP, const char*, const char*, void*);
    static NPError PostURLNotify(NPP, const char*, const char*, uint32, const char*, NPBool, void*);

    void Log(std::string entry) { calls.push_back(std::move(entry)); }

    NPNetscapeFuncs m_funcs{};
    std::map<void*, uint32> m_blocks;
};

// Text of a pointer for the call log: "null" or "p" with its value.
std::string Ptr(const void* p);

// A test with the recording browser installed; at the end every block the
// module took must be back and no block freed twice.
class BrowserTest : public ::testing::Test {
protected:
    explicit BrowserTest(uint16 version = 0x0009) : m_version(version) {}
    void SetUp() override;
    void TearDown() override;
    RecordingBrowser& browser = RecordingBrowser::Get();

private:
    uint16 m_version;
};
