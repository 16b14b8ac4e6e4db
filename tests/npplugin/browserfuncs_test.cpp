// The module's browser-function layer over the kept table: answers without a
// table, version gates, arguments and results passed through.
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browserfuncs.h"
#include "pluginbase.h"
#include "recording_browser.h"

namespace {

// Shared records passed as arguments; the tests compare their addresses in the browser's call log,
// so they need only a stable address, not any content.
NPP_t g_npp{};
NPStream g_stream{};
char g_buffer[8] = "payload";
int g_notify;  // its address is the notify data

// One entry per call that has a result, so a single loop can check each call against an expected
// answer or against a gate row.
struct Call {
    const char* name;           // the browser entry it should reach, for the log
    std::function<long()> run;  // the call, its result widened
};

// Every NPN_ call with a result, made with fixed arguments.
std::vector<Call> CallsWithResults() {
    // The order here must match the expected list in the no-table test, because that test pairs
    // the two lists by index after checking their sizes.
    return {
        {"GetURL", [] { return long(NPN_GetURL(&g_npp, "u", "t")); }},
        {"GetURLNotify", [] { return long(NPN_GetURLNotify(&g_npp, "u", "t", &g_notify)); }},
        {"PostURL", [] { return long(NPN_PostURL(&g_npp, "u", "t", 7, g_buffer, 0)); }},
        {"PostURLNotify",
         [] { return long(NPN_PostURLNotify(&g_npp, "u", "t", 7, g_buffer, 0, &g_notify)); }},
        {"RequestRead", [] { return long(NPN_RequestRead(&g_stream, nullptr)); }},
        {"NewStream",
         [] {
             // NewStream writes the new stream through this out pointer; only its address reaches
             // the call.
             NPStream* out = nullptr;
             // The MIME type parameter is a non-const char*, hence the cast on the literal.
             return long(NPN_NewStream(&g_npp, const_cast<char*>("m"), "t", &out));
         }},
        {"Write", [] { return long(NPN_Write(&g_npp, &g_stream, 7, g_buffer)); }},
        {"DestroyStream", [] { return long(NPN_DestroyStream(&g_npp, &g_stream, 0)); }},
    };
}

// True when any logged browser call starts with the name followed by a space; the space keeps
// "GetURL" from matching a "GetURLNotify ..." line, and rfind from position 0 only tests for that
// prefix.
bool Reached(const RecordingBrowser& browser, const std::string& name) {
    for (const std::string& call : browser.calls)
        if (call.rfind(name + " ", 0) == 0) return true;
    return false;
}

}  // namespace

// With the table forgotten, every call answers without reaching a browser: results are 6 except
// NPN_Write's 0, pointer results are null, NPN_Version leaves its out-values alone, and nothing is
// logged, allocated or freed.
TEST(BrowserFuncsWithoutTable, AnswerWithoutReachingAnyBrowser) {
    RecordingBrowser& browser = RecordingBrowser::Get();
    browser.Reset();
    // Drops the kept table so every NPN_ call below takes its no-table path.
    ForgetBrowserFuncs();

    const std::vector<std::pair<std::string, long>> expected = {
        {"GetURL", 6},  {"GetURLNotify", 6}, {"PostURL", 6}, {"PostURLNotify", 6},
        {"RequestRead", 6}, {"NewStream", 6},    {"Write", 0},   {"DestroyStream", 6},
    };
    std::vector<Call> calls = CallsWithResults();
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].run(), expected[i].second) << calls[i].name;

    EXPECT_EQ(NPN_UserAgent(&g_npp), nullptr);
    EXPECT_EQ(NPN_MemAlloc(16), nullptr);
    // PluginNew draws on browser memory as NPN_MemAlloc does, so without a table it also gives
    // null.
    EXPECT_EQ(PluginNew(16), nullptr);
    EXPECT_EQ(NPN_GetJavaEnv(), nullptr);
    EXPECT_EQ(NPN_GetJavaPeer(&g_npp), nullptr);
    NPN_Status(&g_npp, "text");
    NPN_ReloadPlugins(1);
    NPN_MemFree(g_buffer);  // must not reach anything
    // Filled with -1 so any write by NPN_Version would show; only the first and last are checked.
    int versions[4] = {-1, -1, -1, -1};
    NPN_Version(&versions[0], &versions[1], &versions[2], &versions[3]);
    EXPECT_EQ(versions[0], -1);
    EXPECT_EQ(versions[3], -1);

    EXPECT_TRUE(browser.calls.empty());
    EXPECT_EQ(browser.allocations, 0);
    EXPECT_EQ(browser.frees, 0);
}

// A table is installed, used once and removed; the second NPN_GetURL answers 6 on the no-table
// path and adds no second log entry.
TEST(BrowserFuncsWithoutTable, ForgottenTableIsNotCalledAgain) {
    RecordingBrowser& browser = RecordingBrowser::Get();
    browser.Reset();
    // 0x0009 is major 0 in the high byte and minor 9 in the low byte, as the version rows at the
    // end show.
    browser.Install(0x0009);
    EXPECT_EQ(NPN_GetURL(&g_npp, "u", nullptr), 0);
    browser.Remove();
    EXPECT_EQ(NPN_GetURL(&g_npp, "u", nullptr), 6);
    EXPECT_EQ(browser.calls.size(), 1u);
    // Reset again so the log and counters do not carry into later tests.
    browser.Reset();
}

// Which calls a browser of each minor version gets; those it is too old for
// answer 8 (-1 for NPN_Write) without reaching it.
struct GateRow {
    // The installed table version: high byte major, low byte minor; the gate rows show only the
    // minor counts, so 0x0109 passes as minor 9 and 0x0107 fails as minor 7.
    int version;
    const char* call;
    bool reached;
    long result;  // the browser answers 1 and writes 77
    bool shortTable = false;  // the table ends before this call's entry (left empty)
};

// gtest prints this for a failing row in place of the struct's raw bytes.
void PrintTo(const GateRow& row, std::ostream* out) {
    *out << row.call << " at version " << row.version << (row.shortTable ? " in a short table" : "");
}

// Empties the entry a gated call would reach, as a table of an older browser lacks it.
void EmptyEntry(NPNetscapeFuncs* table, const std::string& call) {
    // Only the five gated calls have an entry to empty; any other name leaves the table as
    // installed.
    if (call == "GetURLNotify") table->geturlnotify = nullptr;
    if (call == "PostURLNotify") table->posturlnotify = nullptr;
    if (call == "NewStream") table->newstream = nullptr;
    if (call == "Write") table->write = nullptr;
    if (call == "DestroyStream") table->destroystream = nullptr;
}

// Formats the version as "Version" and four upper-case hex digits, for example 0x0107 gives
// "Version0107", so each parameter name is a valid test name.
std::string VersionName(uint16 version) {
    char text[16];
    std::snprintf(text, sizeof text, "Version%04X", version);
    return text;
}

class BrowserFuncsGate : public ::testing::TestWithParam<GateRow> {};

TEST_P(BrowserFuncsGate, OlderBrowsersDoNotGetNewerCalls) {
    const GateRow& row = GetParam();
    RecordingBrowser& browser = RecordingBrowser::Get();
    browser.Reset();
    browser.Install(uint16(row.version));
    // Reached calls then answer 1 and NPN_Write answers 77, so a reached call's result can never
    // be confused with the gated answers 8 and -1.
    browser.errorResult = NPERR_GENERIC_ERROR;
    browser.writeResult = 77;
    // Emptying follows Install so it changes the table in use; the row still expects the version
    // answer rather than any failure from the empty entry.
    if (row.shortTable) EmptyEntry(browser.Table(), row.call);
    // Runs only the call the row names; the others are skipped.
    for (const Call& call : CallsWithResults()) {
        if (std::string(call.name) != row.call) continue;
        EXPECT_EQ(call.run(), row.result);
        EXPECT_EQ(Reached(browser, row.call), row.reached);
    }
    // Remove and Reset leave no table and an empty log for the next row.
    browser.Remove();
    browser.Reset();
}

INSTANTIATE_TEST_SUITE_P(
    Minors, BrowserFuncsGate,
    ::testing::Values(GateRow{0, "GetURL", true, 1}, GateRow{0, "PostURL", true, 1},
                      GateRow{0, "RequestRead", true, 1},
                      GateRow{7, "NewStream", false, 8}, GateRow{8, "NewStream", true, 1},
                      GateRow{7, "Write", false, -1}, GateRow{8, "Write", true, 77},
                      GateRow{7, "DestroyStream", false, 8},
                      GateRow{8, "DestroyStream", true, 1},
                      GateRow{8, "GetURLNotify", false, 8}, GateRow{9, "GetURLNotify", true, 1},
                      GateRow{8, "PostURLNotify", false, 8},
                      GateRow{9, "PostURLNotify", true, 1},
                      // a major version above 0 does not lower the minor's gate
                      GateRow{0x0109, "GetURLNotify", true, 1},
                      GateRow{0x0107, "Write", false, -1},
                      // an older browser's table lacks the later entries: still the version answer
                      GateRow{8, "GetURLNotify", false, 8, true},
                      GateRow{8, "PostURLNotify", false, 8, true},
                      GateRow{7, "NewStream", false, 8, true}, GateRow{7, "Write", false, -1, true},
                      GateRow{7, "DestroyStream", false, 8, true}),
    [](const ::testing::TestParamInfo<GateRow>& info) {
        // Row {8, "GetURLNotify", short table} becomes Version0008_GetURLNotify_ShortTable; the
        // suffix keeps it apart from the full-table row with the same version and call.
        return VersionName(uint16(info.param.version)) + "_" + info.param.call +
               (info.param.shortTable ? "_ShortTable" : "");
    });

class BrowserFuncsTest : public BrowserTest {};

TEST_F(BrowserFuncsTest, ArgumentsReachTheBrowserInOrder) {
    // A null target is logged as the word null, as the expected list shows.
    NPN_GetURL(&g_npp, "http://127.0.0.1/a.qlx", nullptr);
    NPN_GetURLNotify(&g_npp, "u", "_blank", &g_notify);
    NPN_PostURL(&g_npp, "u", "t", 7, g_buffer, 1);
    NPN_Write(&g_npp, &g_stream, 5, g_buffer);
    NPN_DestroyStream(&g_npp, &g_stream, 2);
    NPN_Status(&g_npp, "Played");
    NPN_ReloadPlugins(1);
    EXPECT_STREQ(NPN_UserAgent(&g_npp), "RecordingBrowser/1.0");
    // Ptr gives the text form the log uses for an address, so the expected lines match the logged
    // pointers.
    const std::string npp = Ptr(&g_npp), stream = Ptr(&g_stream), buf = Ptr(g_buffer);
    // Each call reaches the browser at once, in the order made, with its arguments unchanged;
    // UserAgent is logged as well as answered.
    EXPECT_EQ(browser.calls, (std::vector<std::string>{
                                 "GetURL " + npp + " \"http://127.0.0.1/a.qlx\" null",
                                 "GetURLNotify " + npp + " \"u\" \"_blank\" " + Ptr(&g_notify),
                                 "PostURL " + npp + " \"u\" \"t\" 7 " + buf + " 1",
                                 "Write " + npp + " " + stream + " 5 " + buf,
                                 "DestroyStream " + npp + " " + stream + " 2",
                                 "Status " + npp + " \"Played\"",
                                 "ReloadPlugins 1",
                                 "UserAgent " + npp,
                             }));
}

TEST_F(BrowserFuncsTest, MemoryComesFromTheBrowserAndRefusalsGiveNull) {
    void* block = NPN_MemAlloc(40);
    ASSERT_NE(block, nullptr);
    // IsLive shows the block came from the browser's allocator.
    EXPECT_TRUE(browser.IsLive(block));
    // Allocations are numbered from 0 and the block above was index 0, so index 1 is the very next
    // NPN_MemAlloc.
    browser.RefuseAllocation(1);
    EXPECT_EQ(NPN_MemAlloc(40), nullptr);
    void* again = PluginNew(40);  // only the second one was refused
    EXPECT_NE(again, nullptr);
    PluginDelete(again);
    NPN_MemFree(block);
    // Three counted: the first block, the refused attempt and PluginNew's block, so a refused
    // allocation still counts.
    EXPECT_EQ(browser.allocations, 3);
}

struct VersionRow {
    uint16 table;
    // The expected browser major and minor, the high and low byte of table.
    int browserMajor, browserMinor;
};

void PrintTo(const VersionRow& row, std::ostream* out) { *out << "table version " << row.table; }

class BrowserFuncsVersion : public ::testing::TestWithParam<VersionRow> {};

// NPN_Version reports 0 and 9 for the plugin whatever the table, and the table version's two bytes
// for the browser: 0x000B gives 0 and 11, 0xFF00 gives 255 and 0.
TEST_P(BrowserFuncsVersion, ReportsPluginZeroNineAndTheTableBytes) {
    RecordingBrowser& browser = RecordingBrowser::Get();
    browser.Reset();
    browser.Install(GetParam().table);
    int v[4] = {-1, -1, -1, -1};
    NPN_Version(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 9);
    EXPECT_EQ(v[2], GetParam().browserMajor);
    EXPECT_EQ(v[3], GetParam().browserMinor);
    browser.Remove();
}

INSTANTIATE_TEST_SUITE_P(Tables, BrowserFuncsVersion,
                         ::testing::Values(VersionRow{0x0009, 0, 9}, VersionRow{0x000B, 0, 11},
                                           VersionRow{0x0107, 1, 7}, VersionRow{0xFF00, 255, 0}),
                         [](const ::testing::TestParamInfo<VersionRow>& info) {
                             return VersionName(info.param.table);
                         });
