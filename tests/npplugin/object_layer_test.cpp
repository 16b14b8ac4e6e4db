// The NPP_ callbacks over instance, window and stream objects, through the
// module's browser-function layer and the recording browser.
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "embedparams.h"
#include "npcallbacks.h"
#include "pluginbase.h"
#include "recording_browser.h"
#include "test_hooks.h"

namespace {

class TestInstance;

// What the test objects saw.
struct Seen {
    std::vector<NPWindow*> windows;  // SetWindow arguments in order
    int windowsCreated = 0;
    int windowsDeleted = 0;
    // Set by the window's destructor: true when the attribute list's block was already freed then.
    bool paramsFreedBeforeWindow = false;
    // Also set at window deletion: true while the browser-services block is still live.
    bool browserLiveAtWindow = false;
    int instancesDeleted = 0;
    // The addresses handed to PrintEmbed and PrintFull, compared with the request's members.
    NPEmbedPrint* embedPrinted = nullptr;
    NPFullPrint* fullPrinted = nullptr;
};
// Reset in SetUp and again per row where one test makes several instances.
Seen g_seen;

// Records its creation, each SetWindow argument and, at deletion, what was still live, so tests
// can check when and in what order the instance layer frees things.
class TestWindow : public CPluginWindow {
public:
    TestWindow(CPluginInstanceBase* instance, NPError result, const void* params,
               const void* browserObject)
        : CPluginWindow(instance), m_result(result), m_params(params), m_browser(browserObject) {
        ++g_seen.windowsCreated;
    }
    ~TestWindow() override {
        ++g_seen.windowsDeleted;
        RecordingBrowser& browser = RecordingBrowser::Get();
        // A null pointer counts as not freed, so the check passes only when there was a list and
        // its block is gone.
        g_seen.paramsFreedBeforeWindow = m_params && !browser.IsLive(m_params);
        g_seen.browserLiveAtWindow = m_browser && browser.IsLive(m_browser);
    }
    NPError SetWindow(NPWindow* window) override {
        g_seen.windows.push_back(window);
        // Returns whatever the test set, to show NPP_SetWindow passes the result through.
        return m_result;
    }

private:
    NPError m_result;
    const void* m_params;
    const void* m_browser;
};

// An instance whose destroy result, window-creation failures and full-print answer a test can set
// after NPP_New.
class TestInstance : public CPluginInstanceBase {
public:
    TestInstance(NPP npp, uint16 mode, CEmbedParams* params) : CPluginInstanceBase(npp, mode, params) {}
    ~TestInstance() override { ++g_seen.instancesDeleted; }

    NPError Destroy(NPSavedData**) override { return destroyResult; }
    CPluginWindowBase* CreateWindowObject() override {
        // Each refused creation uses up one failure, so windowFailures = 2 makes the first two
        // attempts fail and the third succeed.
        if (windowFailures > 0) {
            --windowFailures;
            return nullptr;
        }
        // Hands over the instance's list and browser-services pointers so the window can check at
        // deletion whether they are still live.
        return new TestWindow(this, windowResult, m_pParams, m_pBrowser);
    }
    NPBool PrintFull(NPFullPrint* print) override {
        g_seen.fullPrinted = print;
        return printFullResult;
    }
    void PrintEmbed(NPEmbedPrint* print) override { g_seen.embedPrinted = print; }

    NPError destroyResult = NPERR_NO_ERROR;
    NPError windowResult = NPERR_NO_ERROR;
    int windowFailures = 0;
    NPBool printFullResult = false;
};

// pdata holds a CPluginInstanceBase pointer; casting to the base first and then down lets the
// compiler adjust the address for the derived type.
TestInstance* AsTest(NPP npp) { return static_cast<TestInstance*>(static_cast<CPluginInstanceBase*>(npp->pdata)); }

// Two attributes, as a page with <embed WIDTH=100 SRC=...> gives them.
struct Page {
    // Writable arrays because argn and argv are char*; each is sized for its text and terminator.
    char n0[6] = "WIDTH", n1[4] = "SRC", v0[4] = "100", v1[12] = "http://x/y";
    char* argn[2] = {n0, n1};
    char* argv[2] = {v0, v1};
};

class ObjectLayerTest : public BrowserTest {
protected:
    // g_hooks and g_seen are globals, so each test starts and ends with them reset.
    void SetUp() override {
        BrowserTest::SetUp();
        g_hooks.Reset();
        g_seen = Seen{};
    }
    void TearDown() override {
        g_hooks.Reset();
        BrowserTest::TearDown();
    }
    void UseTestInstances() {
        // Makes NPP_New build TestInstance objects in place of what the reset hooks build.
        g_hooks.create = [](NPP npp, uint16 mode, CEmbedParams* params, NPSavedData*) {
            return new TestInstance(npp, mode, params);
        };
    }
    // Always passes the two Page attributes and no saved data; the mode defaults to embedded.
    NPError New(NPP npp, uint16 mode = NP_EMBED) {
        return NPP_New(const_cast<char*>("application/x-quelix"), npp, mode, 2, page.argn,
                       page.argv, nullptr);
    }

    Page page;
    NPP_t npp{};
    NPStream stream{};
};

}  // namespace

// With no NPP, callbacks with a result refuse with the invalid-instance error or -1, the void ones
// just return, and none allocates or touches the stream record or stype.
TEST_F(ObjectLayerTest, NullNppIsRefusedAndCreatesNothing) {
    NPWindow window{};
    NPPrint print{};
    uint16 stype = NP_NORMAL;
    char data[4] = "abc";
    struct Row {
        const char* callback;
        std::function<long()> run;
        long expected;
    };
    const Row rows[] = {
        {"NPP_New", [&] { return long(New(nullptr)); }, NPERR_INVALID_INSTANCE_ERROR},
        {"NPP_Destroy", [&] { return long(NPP_Destroy(nullptr, nullptr)); }, NPERR_INVALID_INSTANCE_ERROR},
        {"NPP_SetWindow", [&] { return long(NPP_SetWindow(nullptr, &window)); }, NPERR_INVALID_INSTANCE_ERROR},
        {"NPP_NewStream",
         [&] { return long(NPP_NewStream(nullptr, const_cast<char*>("m"), &stream, 0, &stype)); },
         NPERR_INVALID_INSTANCE_ERROR},
        {"NPP_WriteReady", [&] { return long(NPP_WriteReady(nullptr, &stream)); }, -1},
        {"NPP_Write", [&] { return long(NPP_Write(nullptr, &stream, 0, 3, data)); }, -1},
        {"NPP_DestroyStream", [&] { return long(NPP_DestroyStream(nullptr, &stream, 0)); },
         NPERR_INVALID_INSTANCE_ERROR},
        {"NPP_StreamAsFile", [&] { NPP_StreamAsFile(nullptr, &stream, "f"); return 0L; }, 0},
        {"NPP_Print", [&] { NPP_Print(nullptr, &print); return 0L; }, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(row.run(), row.expected) << row.callback;
    EXPECT_EQ(browser.allocations, 0);
    EXPECT_EQ(stream.pdata, nullptr);
    EXPECT_EQ(stype, NP_NORMAL);
}

// empty has a null pdata and so tests a missing instance; npp has a real instance, but stream was
// never opened on it.
TEST_F(ObjectLayerTest, CallsWithoutAnInstanceOrStreamObjectAreRefused) {
    NPWindow window{};
    NPPrint print{};
    print.mode = NP_FULL;
    // Preset to true so the print row shows the request is left alone when there is no instance.
    print.print.fullPrint.pluginPrinted = true;
    uint16 stype = NP_NORMAL;
    char data[4] = "abc";
    NPP_t empty{};  // the browser's record, but no instance in it
    ASSERT_EQ(New(&npp), NPERR_NO_ERROR);
    // Allocations after NPP_New; the refused calls below must add none.
    const int allocations = browser.allocations;
    struct Row {
        const char* callback;
        std::function<long()> run;
        long expected;
    };
    const Row rows[] = {
        {"NPP_Destroy", [&] { return long(NPP_Destroy(&empty, nullptr)); }, NPERR_INVALID_PLUGIN_ERROR},
        {"NPP_SetWindow", [&] { return long(NPP_SetWindow(&empty, &window)); }, NPERR_INVALID_PLUGIN_ERROR},
        {"NPP_NewStream",
         [&] { return long(NPP_NewStream(&empty, const_cast<char*>("m"), &stream, 0, &stype)); },
         NPERR_INVALID_PLUGIN_ERROR},
        {"NPP_Print", [&] { NPP_Print(&empty, &print); return long(print.print.fullPrint.pluginPrinted); }, 1},
        {"NPP_Print null request", [&] { NPP_Print(&npp, nullptr); return 0L; }, 0},
        // a stream the instance has no object for
        {"NPP_WriteReady", [&] { return long(NPP_WriteReady(&npp, &stream)); }, -1},
        {"NPP_Write", [&] { return long(NPP_Write(&npp, &stream, 0, 3, data)); }, -1},
        {"NPP_DestroyStream", [&] { return long(NPP_DestroyStream(&npp, &stream, 0)); }, NPERR_GENERIC_ERROR},
        {"NPP_StreamAsFile", [&] { NPP_StreamAsFile(&npp, &stream, "f"); return 0L; }, 0},
        {"NPP_WriteReady null stream", [&] { return long(NPP_WriteReady(&npp, nullptr)); }, -1},
        {"NPP_DestroyStream null stream", [&] { return long(NPP_DestroyStream(&npp, nullptr, 0)); },
         NPERR_GENERIC_ERROR},
        // records the browser never passes: refused, not dereferenced
        {"NPP_NewStream null stream",
         [&] { return long(NPP_NewStream(&npp, const_cast<char*>("m"), nullptr, 0, &stype)); },
         NPERR_GENERIC_ERROR},
        {"NPP_NewStream null type",
         [&] { return long(NPP_NewStream(&npp, const_cast<char*>("m"), &stream, 0, nullptr)); },
         NPERR_GENERIC_ERROR},
    };
    for (const Row& row : rows) EXPECT_EQ(row.run(), row.expected) << row.callback;
    EXPECT_EQ(browser.allocations, allocations) << "nothing was created";
    EXPECT_EQ(stream.pdata, nullptr);
    EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPERR_NO_ERROR);
}

TEST_F(ObjectLayerTest, NewBuildsTheAttributeListAndTheInstance) {
    NPSavedData saved{};
    uint16 seenMode = 0;
    NPSavedData* seenSaved = nullptr;
    g_hooks.create = [&](NPP p, uint16 mode, CEmbedParams* params, NPSavedData* s) {
        seenMode = mode;
        seenSaved = s;
        return new CPluginInstanceBase(p, mode, params);
    };
    // A null MIME type is accepted, and the mode and saved-data pointer reach the create hook as
    // passed.
    ASSERT_EQ(NPP_New(nullptr, &npp, NP_FULL, 2, page.argn, page.argv, &saved), NPERR_NO_ERROR);
    EXPECT_EQ(seenMode, NP_FULL);
    EXPECT_EQ(seenSaved, &saved);
    auto* instance = static_cast<CPluginInstanceBase*>(npp.pdata);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->GetParams(), nullptr);
    // The instance's list is the one built from the page, so lookups ignore letter case.
    EXPECT_EQ(instance->GetParams()->GetInt("width", 0), 100);
    EXPECT_STREQ(instance->GetParams()->GetString("Src"), "http://x/y");
    EXPECT_TRUE(browser.IsLive(instance)) << "instances live in browser memory";
    EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(npp.pdata, nullptr);
}

// NPP_New with one allocation refused: the list (first), the instance (after
// the attribute texts) or its browser-services object (last).
TEST_F(ObjectLayerTest, NewUnderAllocationFailuresAndTheRetry) {
    ASSERT_EQ(New(&npp), NPERR_NO_ERROR);
    const int needed = browser.allocations;
    // Nine: the list, three for each of the two attributes, the instance, then its
    // browser-services object.
    ASSERT_EQ(needed, 1 + 2 * 3 + 2);
    NPP_Destroy(&npp, nullptr);

    struct Row {
        const char* what;
        int refused;
        NPError result;
        bool withParams;
    };
    // Index 0 loses only the list, so the instance is made without one; index 7 is the instance
    // and fails the call; index 8 is the services object, whose loss still gives a usable
    // instance.
    const Row rows[] = {
        {"attribute list", 0, NPERR_NO_ERROR, false},
        {"instance", needed - 2, NPERR_OUT_OF_MEMORY_ERROR, false},
        {"browser services", needed - 1, NPERR_NO_ERROR, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Restarts numbering so row.refused is an index within this NPP_New.
        browser.allocations = 0;
        browser.RefuseAllocation(row.refused);
        NPP_t record{};
        EXPECT_EQ(New(&record), row.result);
        if (row.result == NPERR_NO_ERROR) {
            auto* instance = static_cast<CPluginInstanceBase*>(record.pdata);
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(instance->GetParams() != nullptr, row.withParams);
            NPWindow window{};
            // SetWindow and Destroy still work for an instance built with a part missing.
            EXPECT_EQ(NPP_SetWindow(&record, &window), NPERR_NO_ERROR);
            EXPECT_EQ(NPP_Destroy(&record, nullptr), NPERR_NO_ERROR);
        } else {
            EXPECT_EQ(record.pdata, nullptr);
            EXPECT_EQ(browser.LiveBlocks(), 0u) << "the unused list is given back";
            // Clears the refusal before the retry.
            browser.refuse = nullptr;
            EXPECT_EQ(New(&record), NPERR_NO_ERROR) << "a later NPP_New succeeds";
            EXPECT_EQ(NPP_Destroy(&record, nullptr), NPERR_NO_ERROR);
        }
        EXPECT_EQ(browser.LiveBlocks(), 0u);
    }
    browser.refuse = nullptr;

    // A product hook that gives no instance also answers 5 and keeps nothing.
    g_hooks.create = [](NPP, uint16, CEmbedParams*, NPSavedData*) -> CPluginInstanceBase* {
        return nullptr;
    };
    EXPECT_EQ(New(&npp), NPERR_OUT_OF_MEMORY_ERROR);
    EXPECT_EQ(browser.LiveBlocks(), 0u);
}

TEST_F(ObjectLayerTest, FirstSetWindowWithNullCreatesTheWindowObject) {
    UseTestInstances();
    ASSERT_EQ(New(&npp), NPERR_NO_ERROR);
    AsTest(&npp)->windowResult = 42;  // any result passes through
    NPWindow window{};
    // A null window still creates the window object and is passed on as null.
    EXPECT_EQ(NPP_SetWindow(&npp, nullptr), 42);
    EXPECT_EQ(g_seen.windowsCreated, 1);
    EXPECT_EQ(NPP_SetWindow(&npp, &window), 42);
    EXPECT_EQ(NPP_SetWindow(&npp, nullptr), 42);
    EXPECT_EQ(g_seen.windowsCreated, 1) << "later calls go to the same window object";
    EXPECT_EQ(g_seen.windows, (std::vector<NPWindow*>{nullptr, &window, nullptr}));
    EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(g_seen.windowsDeleted, 1);
}

TEST_F(ObjectLayerTest, BaseWindowObjectComesFromTheOrdinaryHeap) {
    ASSERT_EQ(New(&npp), NPERR_NO_ERROR);
    // Allocations before the window exists; they stay the same after two SetWindow calls, so the
    // base window object is not browser memory.
    const int allocations = browser.allocations;
    NPWindow window{};
    EXPECT_EQ(NPP_SetWindow(&npp, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(NPP_SetWindow(&npp, &window), NPERR_NO_ERROR);
    EXPECT_EQ(browser.allocations, allocations);
    EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPERR_NO_ERROR);
}

TEST_F(ObjectLayerTest, WindowObjectFailureGives5AndTheNextCallRetries) {
    UseTestInstances();
    ASSERT_EQ(New(&npp), NPERR_NO_ERROR);
    AsTest(&npp)->windowFailures = 2;
    NPWindow window{};
    // A failed creation neither reaches a window nor keeps anything, so the next call tries to
    // create again.
    EXPECT_EQ(NPP_SetWindow(&npp, &window), NPERR_OUT_OF_MEMORY_ERROR);
    EXPECT_EQ(NPP_SetWindow(&npp, nullptr), NPERR_OUT_OF_MEMORY_ERROR);
    EXPECT_TRUE(g_seen.windows.empty());
    EXPECT_EQ(NPP_SetWindow(&npp, &window), NPERR_NO_ERROR);
    EXPECT_EQ(g_seen.windows, (std::vector<NPWindow*>{&window}));
    EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPERR_NO_ERROR);
}

TEST_F(ObjectLayerTest, DestroyDeletesTheInstanceAndReturnsDestroysResult) {
    struct Row {
        bool withWindow;
        NPError destroyResult;
    };
    // Rows vary window presence and Destroy's answer, including 7, which NPP_Destroy returns
    // unchanged.
    for (const Row& row : {Row{false, NPERR_NO_ERROR}, Row{true, NPERR_NO_ERROR},
                           Row{false, NPERR_GENERIC_ERROR}, Row{true, 7}}) {
        SCOPED_TRACE(testing::Message() << "window " << row.withWindow << " result " << row.destroyResult);
        // Reset per row because each row makes and destroys its own instance.
        g_seen = Seen{};
        UseTestInstances();
        NPP_t record{};
        ASSERT_EQ(New(&record), NPERR_NO_ERROR);
        AsTest(&record)->destroyResult = row.destroyResult;
        if (row.withWindow) NPP_SetWindow(&record, nullptr);
        NPSavedData sentinel{};
        // Points at a sentinel so any write through the saved-data argument would show.
        NPSavedData* saved = &sentinel;
        EXPECT_EQ(NPP_Destroy(&record, &saved), row.destroyResult);
        EXPECT_EQ(saved, &sentinel) << "saved data untouched";
        EXPECT_EQ(g_seen.instancesDeleted, 1);
        EXPECT_EQ(g_seen.windowsDeleted, row.withWindow ? 1 : 0);
        EXPECT_EQ(record.pdata, nullptr);
        EXPECT_EQ(browser.LiveBlocks(), 0u);
        if (row.withWindow) {
            EXPECT_TRUE(g_seen.paramsFreedBeforeWindow) << "attribute list goes before the window";
            EXPECT_TRUE(g_seen.browserLiveAtWindow) << "browser services go after the window";
        }
        // the browser does not pass it again, but a stray call finds no instance
        EXPECT_EQ(NPP_Destroy(&record, nullptr), NPERR_INVALID_PLUGIN_ERROR);
    }
}

TEST_F(ObjectLayerTest, PrintRequests) {
    struct Row {
        const char* what;
        uint16 mode;
        bool testInstance;
        NPBool printFull;  // what the instance's PrintFull answers
        bool full;         // PrintFull rather than PrintEmbed
    };
    const Row rows[] = {
        {"full page, base", NP_FULL, false, false, true},
        {"full page, printing instance", NP_FULL, true, true, true},
        {"full page, declining instance", NP_FULL, true, false, true},
        {"embedded, base", NP_EMBED, false, false, false},
        {"embedded", NP_EMBED, true, false, false},
        {"unknown mode", 0, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        g_seen = Seen{};
        g_hooks.Reset();
        if (row.testInstance) UseTestInstances();
        NPP_t record{};
        ASSERT_EQ(New(&record), NPERR_NO_ERROR);
        if (row.testInstance) AsTest(&record)->printFullResult = row.printFull;
        NPPrint print;
        // Fills the request with a non-zero byte pattern so a write to any field changes it and
        // the memcmp below catches it.
        std::memset(&print, 0xA5, sizeof print);
        print.mode = row.mode;
        NPPrint before = print;
        NPP_Print(&record, &print);
        // Full mode writes PrintFull's answer into pluginPrinted, and the base instance answers
        // false; embedded and unknown modes, 0 here, go to PrintEmbed and leave the request as it
        // was.
        if (row.full) {
            EXPECT_EQ(print.print.fullPrint.pluginPrinted, row.printFull);
            if (row.testInstance) {
                EXPECT_EQ(g_seen.fullPrinted, &print.print.fullPrint);
            }
        } else {
            EXPECT_EQ(std::memcmp(&print, &before, sizeof print), 0) << "the request is unchanged";
            if (row.testInstance) {
                EXPECT_EQ(g_seen.embedPrinted, &print.print.embedPrint);
            }
        }
        NPP_Destroy(&record, nullptr);
    }
}

// Streams are taken in the type the browser proposes; the stream record
// holds the object until NPP_DestroyStream empties it.
TEST_F(ObjectLayerTest, StreamLifecycle) {
    ASSERT_EQ(New(&npp), NPERR_NO_ERROR);
    char data[10] = "123456789";
    // Each proposed type from NP_NORMAL up to 4 is kept as proposed.
    for (uint16 proposed : {uint16(NP_NORMAL), uint16(2), uint16(3), uint16(4)}) {
        SCOPED_TRACE(proposed);
        NPStream record{};
        // Live blocks before the stream, so the two blocks it adds and the return to this count
        // can be checked.
        const size_t live = browser.LiveBlocks();
        uint16 stype = proposed;
        ASSERT_EQ(NPP_NewStream(&npp, const_cast<char*>("image/bmp"), &record, 1, &stype),
                  NPERR_NO_ERROR);
        EXPECT_EQ(stype, proposed);
        ASSERT_NE(record.pdata, nullptr);
        EXPECT_EQ(static_cast<CPluginStreamBase*>(record.pdata)->GetStreamType(), proposed);
        EXPECT_EQ(browser.LiveBlocks(), live + 2) << "the object and its copy of the type";
        // WriteReady gives the same fixed count for each type proposed.
        EXPECT_EQ(NPP_WriteReady(&npp, &record), 268435455);
        // Write takes every byte offered, 9 here and 0 for an empty write, whatever the offset.
        EXPECT_EQ(NPP_Write(&npp, &record, 1000, 9, data), 9);
        EXPECT_EQ(NPP_Write(&npp, &record, 0, 0, data), 0);
        NPP_StreamAsFile(&npp, &record, "/tmp/none");
        EXPECT_EQ(NPP_DestroyStream(&npp, &record, 0), NPERR_NO_ERROR);
        EXPECT_EQ(record.pdata, nullptr);
        EXPECT_EQ(browser.LiveBlocks(), live);
        // The record no longer holds an object, so later calls on it are refused.
        EXPECT_EQ(NPP_Write(&npp, &record, 0, 9, data), -1);
        EXPECT_EQ(NPP_WriteReady(&npp, &record), -1);
        EXPECT_EQ(NPP_DestroyStream(&npp, &record, 0), NPERR_GENERIC_ERROR);
    }
    EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPERR_NO_ERROR);
}

TEST_F(ObjectLayerTest, StreamAllocationFailures) {
    ASSERT_EQ(New(&npp), NPERR_NO_ERROR);
    NPStream record{};
    uint16 stype = NP_NORMAL;

    // allocations counts those already made and numbering starts at 0, so this index is the next
    // allocation: the stream object.
    browser.RefuseAllocation(browser.allocations);  // the stream object
    EXPECT_EQ(NPP_NewStream(&npp, const_cast<char*>("image/bmp"), &record, 0, &stype),
              NPERR_OUT_OF_MEMORY_ERROR);
    EXPECT_EQ(record.pdata, nullptr);
    EXPECT_EQ(NPP_Write(&npp, &record, 0, 1, &stype), -1);

    // One past the next: the stream object is made but its copy of the type is refused, and the
    // stream works without it.
    browser.RefuseAllocation(browser.allocations + 1);  // its copy of the type only
    EXPECT_EQ(NPP_NewStream(&npp, const_cast<char*>("image/bmp"), &record, 0, &stype),
              NPERR_NO_ERROR);
    EXPECT_EQ(stype, NP_NORMAL);
    EXPECT_EQ(NPP_Write(&npp, &record, 0, 1, &stype), 1);
    EXPECT_EQ(NPP_DestroyStream(&npp, &record, 0), NPERR_NO_ERROR);
    browser.refuse = nullptr;

    // A null type from the browser makes no copy.
    EXPECT_EQ(NPP_NewStream(&npp, nullptr, &record, 0, &stype), NPERR_NO_ERROR);
    EXPECT_EQ(NPP_DestroyStream(&npp, &record, 0), NPERR_NO_ERROR);
    EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPERR_NO_ERROR);
}

// GetURL and PostURL pick the notifying call for notify data from minor 7 on;
// the browser-function layer turns those away below minor 9.
struct BrowserServicesRow {
    // Installed as the whole table version, so major 0 and this minor.
    int minor;
    bool post;
    bool withNotify;
    const char* reached;  // the browser call, or null
    NPError result;
};

void PrintTo(const BrowserServicesRow& row, std::ostream* out) {
    *out << (row.post ? "PostURL" : "GetURL") << " at minor " << row.minor
         << (row.withNotify ? " with notify data" : "");
}

class BrowserServicesTest : public ::testing::TestWithParam<BrowserServicesRow> {};

TEST_P(BrowserServicesTest, NotifyingCallsByVersion) {
    const BrowserServicesRow& row = GetParam();
    RecordingBrowser& browser = RecordingBrowser::Get();
    browser.Reset();
    browser.Install(uint16(row.minor));
    NPP_t record{};
    int notify = 0;
    CPluginBrowser* services = new CPluginBrowser(&record);
    ASSERT_NE(services, nullptr);
    EXPECT_TRUE(browser.calls.empty()) << "the version comes from the table";
    // Null notify data makes the services use the plain call even at minor 9.
    void* notifyData = row.withNotify ? &notify : nullptr;
    char body[] = "x=1";
    NPError result = row.post ? services->PostURL("http://h/p", nullptr, 3, body, 0, notifyData)
                              : services->GetURL("http://h/g", "_self", notifyData);
    EXPECT_EQ(result, row.result);
    if (row.reached) {
        ASSERT_EQ(browser.calls.size(), 1u);
        // Compares only the call name, the text before the first space.
        EXPECT_EQ(browser.calls[0].substr(0, browser.calls[0].find(' ')), row.reached);
        EXPECT_NE(browser.calls[0].find(Ptr(&record)), std::string::npos) << "the instance's NPP first";
    } else {
        EXPECT_TRUE(browser.calls.empty());
    }
    delete services;
    // Deleting the services object gives back all its browser memory.
    EXPECT_EQ(browser.LiveBlocks(), 0u);
    browser.Remove();
    browser.Reset();
}

INSTANTIATE_TEST_SUITE_P(
    Versions, BrowserServicesTest,
    ::testing::Values(BrowserServicesRow{6, false, true, "GetURL", 0},
                      BrowserServicesRow{7, false, true, nullptr, 8},
                      BrowserServicesRow{8, false, true, nullptr, 8},
                      BrowserServicesRow{9, false, true, "GetURLNotify", 0},
                      BrowserServicesRow{9, false, false, "GetURL", 0},
                      BrowserServicesRow{6, true, true, "PostURL", 0},
                      BrowserServicesRow{8, true, true, nullptr, 8},
                      BrowserServicesRow{9, true, true, "PostURLNotify", 0},
                      BrowserServicesRow{9, true, false, "PostURL", 0}),
    [](const ::testing::TestParamInfo<BrowserServicesRow>& info) {
        // Row {9, post, no notify} becomes PostURL_Minor9_Plain.
        return std::string(info.param.post ? "PostURL" : "GetURL") + "_Minor" +
               std::to_string(info.param.minor) + (info.param.withNotify ? "_Notify" : "_Plain");
    });

TEST_F(ObjectLayerTest, BrowserServicesPassTheirNpp) {
    CPluginBrowser* services = new CPluginBrowser(&npp);
    ASSERT_NE(services, nullptr);
    int peer = 0;
    // Any address serves as the peer; only its value is compared.
    browser.javaPeer = reinterpret_cast<jref>(&peer);
    // NPN_Write then answers 5, matching the five bytes written.
    browser.writeResult = 5;
    char data[6] = "bytes";
    NPStream* out = nullptr;
    services->Status("Connected to 127.0.0.1:8839");
    EXPECT_STREQ(services->UserAgent(), "RecordingBrowser/1.0");
    EXPECT_EQ(services->GetJavaPeer(), reinterpret_cast<jref>(&peer));
    EXPECT_EQ(services->NewStream(const_cast<char*>("text/plain"), "_blank", &out), NPERR_NO_ERROR);
    EXPECT_EQ(services->Write(&stream, 5, data), 5);
    EXPECT_EQ(services->DestroyStream(&stream, 1), NPERR_NO_ERROR);
    const std::string n = Ptr(&npp), s = Ptr(&stream);
    // Each call logs the services' NPP first, then its arguments unchanged, in call order.
    EXPECT_EQ(browser.calls, (std::vector<std::string>{
                                 "Status " + n + " \"Connected to 127.0.0.1:8839\"",
                                 "UserAgent " + n,
                                 "GetJavaPeer " + n,
                                 "NewStream " + n + " \"text/plain\" \"_blank\" " + Ptr(&out),
                                 "Write " + n + " " + s + " 5 " + Ptr(data),
                                 "DestroyStream " + n + " " + s + " 1",
                             }));
    delete services;
}

TEST_F(ObjectLayerTest, ModuleCallbacksReachTheHooks) {
    int javaClass = 0;
    // Any distinct address serves; NPP_GetJavaClass must return the hook's value unchanged.
    g_hooks.javaClass = reinterpret_cast<jref>(&javaClass);
    EXPECT_EQ(NPP_Initialize(), NPERR_NO_ERROR);
    EXPECT_EQ(g_hooks.initializeCalls, 1);
    EXPECT_EQ(NPP_GetJavaClass(), reinterpret_cast<jref>(&javaClass));
    // NPP_URLNotify makes no browser call, as the empty log at the end shows.
    NPP_URLNotify(&npp, "http://h/", 0, nullptr);
    NPP_Shutdown();
    EXPECT_EQ(g_hooks.shutdownCalls, 1);
    EXPECT_TRUE(browser.calls.empty());
}
