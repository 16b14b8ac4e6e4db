// quelix-container run as a program: registration of the tests' control module, and a
// page whose scripts call the control by name and handle its events.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "host_process.h"
#include "hostile_pages.h"
#include "temp_registry.h"

namespace {

// Joins the host path and args into one command line and sends stderr to dir/stderr.txt; args are
// inserted unquoted, so paths in them must not need quoting.
CommandRun Container(const std::string& args, const std::string& dir) {
    return RunCommandLine(std::string(CONTAINER_PATH) + " " + args, dir + "/stderr.txt");
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// This is the tests' control object, 50 by 50 pixels; a page that holds it can create it only
// after the module is registered.
const char kControl[] =
    "<object id=\"T\" classid=\"clsid:{5A1E0004-1111-4222-8333-444455556601}\" width=\"50\" height=\"50\"></object>\n";

class ContainerTest : public ::testing::Test {
protected:
    TempRegistry reg_;
    // Runs the host headless with stdout and stderr going to files, bounded at 20 seconds, and
    // passes whileRunning the child's pid while the host runs.
    HostRun Run(const std::vector<std::string>& args, std::function<bool(pid_t)> whileRunning = nullptr) {
        HostRunOptions o;
        o.args = {CONTAINER_PATH, "--headless"};
        o.args.insert(o.args.end(), args.begin(), args.end());
        o.outFile = reg_.dir() + "/stdout.txt";
        o.errFile = reg_.dir() + "/stderr.txt";
        o.whileRunning = std::move(whileRunning);
        o.boundSeconds = 20;
        return RunHost(o);
    }
    // Every call writes page.html in the registry folder, so each new page replaces the last one.
    std::string Page(const std::string& body) {
        std::string path = reg_.dir() + "/page.html";
        std::ofstream(path) << "<!DOCTYPE html><html><head><title>Test page</title></head><body>" << body
                            << "</body></html>";
        return path;
    }
    // The host as the shared hostile pages run it (the tests' control registered).
    hostile_pages::Host Hostile() {
        // The fifth member returns an empty string for any argument.
        return {kControl, reg_.dir(), [this](const std::string& html) { return Page(html); },
                [this](const std::vector<std::string>& args, std::function<bool(pid_t)> whileRunning) {
                    return Run(args, std::move(whileRunning));
                },
                [](const std::string&) { return std::string(); }};
    }
};

TEST_F(ContainerTest, RegisterAndUnregisterReportTheirResults) {
    CommandRun r = Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "DllRegisterServer: 0x00000000 (S_OK)\n");
    r = Container(std::string("unregister ") + TEST_CONTROL_PATH, reg_.dir());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "DllUnregisterServer: 0x00000000 (S_OK)\n");
    // Unregistering a second time fails with status 1 and SELFREG_E_TYPELIB.
    r = Container(std::string("unregister ") + TEST_CONTROL_PATH, reg_.dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "DllUnregisterServer: 0x80040200 (SELFREG_E_TYPELIB)\n");
    // A module path that does not exist fails before any registration call is made.
    r = Container("register " + reg_.dir() + "/none.so", reg_.dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "no such module")) << r.err;
}

TEST_F(ContainerTest, PageScriptsCallTheControlAndHandleItsEvents) {
    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    std::string data = reg_.dir() + "/data.bin";
    // This 40000-byte file is what the control downloads through its Path property.
    std::ofstream(data) << std::string(40000, 'x');
    std::string page = Page(
        "<object id=\"Test1\" classid=\"clsid:5A1E0004-1111-4222-8333-444455556601\" width=\"120\" height=\"80\">"
        "<param name=\"Level\" value=\"7\"><param name=\"ShowText\" value=\"1\"></object>"
        "<object id=\"Missing\" classid=\"clsid:{00000000-0000-0000-0000-0000000000AB}\"></object>"
        "<script for=\"Test1\" event=\"onConnect()\">console.log('handler: level ' + Test1.Level);</script>"
        "<script>\n"
        "function Test1_ReadyStateChange(s) { console.log('ready ' + s); }\n"
        "console.log('level ' + Test1.Level);\n"
        "console.log('connect ' + Test1.Connect('127.0.0.1', 8839));\n"
        "console.log('text ' + Test1.GetText());\n"
        "Test1.Path = '" + data + "';\n"
        "console.log('missing ' + Missing);\n"
        "console.log('granted ' + Test1.Resize(200, 100));\n"
        "setTimeout(function () { console.log('timer'); }, 50);\n"
        "</script>");
    // The host runs headless for half a second and saves a snapshot of the page to shot.png.
    CommandRun r = Container("--seconds 0.5 --headless --snapshot " + reg_.dir() + "/shot.png " + page, reg_.dir());
    EXPECT_EQ(r.status, 0) << r.err;
    const char* expected[] = {"level 7",
                              "event Test1.onConnect()",
                              "handler: level 8839",
                              "connect true",
                              "text 127.0.0.1",
                              "missing null",
                              "Test1: size request 200x100 granted",
                              "granted true",
                              "timer"};
    // Each line is searched for from where the previous one was found, so the lines must appear in
    // this order; "handler: level 8839" coming before "connect true" shows the onConnect handler
    // ran before Connect's result was printed.
    size_t at = 0;
    for (const char* line : expected) {
        size_t found = r.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << r.out;
        at = found;
    }
    // The download of Path shows as ready states 3 and then 4.
    size_t three = r.out.find("event Test1.ReadyStateChange(3)"), four = r.out.find("event Test1.ReadyStateChange(4)");
    ASSERT_NE(three, std::string::npos) << r.out;
    ASSERT_NE(four, std::string::npos) << r.out;
    EXPECT_LT(three, four);
    EXPECT_TRUE(Has(r.out, "ready 4")) << r.out;
    EXPECT_TRUE(Has(r.err, "class not registered: {00000000-0000-0000-0000-0000000000AB} (register the module that "
                           "provides it: quelix-container register MODULE)"))
        << r.err;
    EXPECT_FALSE(Has(r.err, "did not unload")) << r.err;
    // The control painted red into its place on the page (an independent reader).
    std::string cmd = "convert " + reg_.dir() + "/shot.png -format '%[pixel:p{20,20}] %[pixel:p{300,200}]' info:";
    FILE* p = popen(cmd.c_str(), "r");
    char pix[128] = "";
    if (fgets(pix, sizeof pix, p) == nullptr) pix[0] = 0;
    pclose(p);
    EXPECT_TRUE(Has(pix, "red") || Has(pix, "(255,0,0)")) << pix;
}

TEST_F(ContainerTest, RefusedSizeRequestsAndScriptErrorsKeepThePageRunning) {
    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    std::string page = Page(
        "<object id=\"T\" classid=\"clsid:{5A1E0004-1111-4222-8333-444455556601}\" width=\"50\" height=\"50\"></object>"
        "<script>console.log('refused ' + T.Resize(90, 90)); T.Level = 'not a number';</script>"
        "<script>console.log('after'); T.NoSuchMember();</script>"
        "<script>console.log('still running');</script>");
    // --refuse-resize makes the host refuse size requests, so Resize returns false.
    CommandRun r = Container("--seconds 0.2 --headless --refuse-resize " + page, reg_.dir());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "T: size request 90x90 refused")) << r.out;
    EXPECT_TRUE(Has(r.out, "refused false")) << r.out;
    EXPECT_TRUE(Has(r.out, "after")) << r.out;
    EXPECT_TRUE(Has(r.out, "still running")) << r.out;
    // Setting Level to a string is reported as DISP_E_TYPEMISMATCH, and the later scripts still
    // run, including after the call to an unknown member.
    EXPECT_TRUE(Has(r.err, "DISP_E_TYPEMISMATCH")) << r.err;
}

// A page whose control has nothing to do: the host waits for events instead of waking
// every few milliseconds (which took 7% of a core and hundreds of wake-ups a second).
TEST_F(ContainerTest, AnIdlePageLeavesTheHostAsleep) {
    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    std::string page = Page(
        "<object id=\"T\" classid=\"clsid:{5A1E0004-1111-4222-8333-444455556601}\" width=\"50\" height=\"50\">"
        "</object><script>console.log('idle');</script>");
    // RUSAGE_CHILDREN counts only children that have been waited for, so the difference covers the
    // host run between the two calls.
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    CommandRun r = Container("--seconds 1 --headless " + page, reg_.dir());
    getrusage(RUSAGE_CHILDREN, &after);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "idle")) << r.out;
    // Voluntary context switches are counted as wake-ups, and fewer than 60 are allowed over a
    // one-second run.
    const long wakeUps = after.ru_nvcsw - before.ru_nvcsw;
    EXPECT_LT(wakeUps, 60) << "a second of an idle page";
}

// Errors whose fileName and lineNumber throw (at the top and in a timer), an argument
// whose toString throws and an event handler behind a throwing getter: each a script
// error naming the page's line, what the page printed is kept, and the host exits 0.
TEST_F(ContainerTest, PageScriptsThatThrowFromTheirOwnGettersCannotTakeTheHostDown) {
    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    std::string page = Page(
        "<object id=\"T\" classid=\"clsid:{5A1E0004-1111-4222-8333-444455556601}\" width=\"50\" height=\"50\">"
        "</object>\n"
        "<script>\n"
        "console.log('first');\n"
        "function Bad() { var e = new Error('bad');\n"
        "  Object.defineProperty(e, 'fileName', {get: function () { throw e; }});\n"
        "  Object.defineProperty(e, 'lineNumber', {get: function () { throw 2; }});\n"
        "  return e; }\n"
        "var evil = { toString: function () { throw new Error('no text'); } };\n"
        "setTimeout(function () { console.log('timer'); throw Bad(); }, 1);\n"
        "</script>\n"
        "<script>T.Level = evil;</script>\n"
        "<script>T.Connect('127.0.0.1', 40000);</script>\n"
        "<script>Object.defineProperty(this, 'T_onConnect', {get: function () { throw new Error('no handler'); }});\n"
        "console.log('connect ' + T.Connect('127.0.0.1', 8839));</script>\n"
        "<script>throw Bad();</script>\n"
        "<script>console.log('second');</script>\n");
    CommandRun r = Container("--seconds 0.3 --headless " + page, reg_.dir());
    // Every one of the errors below is reported, yet the host still exits with status 0.
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : {"first", "connect true", "second", "timer"})
        EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
    EXPECT_TRUE(Has(r.err, "page.html:8: Error: no text")) << r.err;
    EXPECT_TRUE(Has(r.err, "page.html:12: ")) << r.err;  // DISP_E_OVERFLOW, blamed on the page
    EXPECT_TRUE(Has(r.err, "DISP_E_OVERFLOW")) << r.err;
    EXPECT_FALSE(Has(r.err, ".cpp")) << r.err;
    EXPECT_TRUE(Has(r.err, "page.html:13: Error: no handler")) << r.err;
    // Bad() errors have throwing fileName and lineNumber getters, so they are reported with no
    // line number, and the timer's copy carries the prefix "timer".
    EXPECT_TRUE(Has(r.err, "page.html: Error: bad")) << r.err;
    EXPECT_TRUE(Has(r.err, "timer: Error: bad")) << r.err;
    EXPECT_FALSE(Has(r.err, "fatal")) << r.err;
}

TEST_F(ContainerTest, TheCommandLineComesFromTheOptionTable) {
    CommandRun r = Container("--help", reg_.dir());
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--seconds N", "--refuse-resize", "--headless", "--snapshot FILE.png", "--answers FILE",
                               "--help"})
        EXPECT_TRUE(Has(r.out, "  " + std::string(option))) << option << "\n" << r.out;
    // Each case pairs a command line with the message it must produce.
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {{"", "no page given"},
                 {"--bogus page.html", "unknown option --bogus"},
                 {"--seconds", "--seconds needs N"},
                 {"--seconds soon page.html", "--seconds wants a number of seconds, not soon"},
                 {"--seconds -0.5 page.html", "--seconds wants a number of seconds, not -0.5"},
                 {"-x page.html", "unknown option -x"},
                 {"register", "register needs the MODULE to register"},
                 {"unregister", "unregister needs the MODULE to unregister"},
                 {"a.html b.html", "only one page at a time"}};
    for (const Case& c : cases) {
        r = Container(c.args, reg_.dir());
        // Every usage error exits with status 2, a message prefixed "quelix-container: " and the
        // usage text.
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_TRUE(Has(r.err, std::string("quelix-container: ") + c.message)) << c.args << "\n" << r.err;
        EXPECT_TRUE(Has(r.err, "usage: quelix-container")) << c.args;
    }
}

TEST_F(ContainerTest, PagesWithoutAControlToShowAndUnwritableSnapshotsExitNonZero) {
    CommandRun r = Container("--seconds 0.1 --headless " + Page("<p>no control here</p>"), reg_.dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "has no <object> element")) << r.err;

    // A folder given as the page is refused before anything runs.
    r = Container("--seconds 0.1 --headless " + reg_.dir(), reg_.dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "it is a folder")) << r.err;

    // Not registered: the one control cannot be made, so the page is an error.
    std::string control = "<object id=\"T\" classid=\"clsid:{5A1E0004-1111-4222-8333-444455556601}\" width=\"50\" "
                          "height=\"50\"></object>\n<script>console.log('ran');</script>";
    // Without registration, the page's only control cannot be created, so the whole page is an
    // error with status 1 and its script never runs.
    r = Container("--seconds 0.1 --headless " + Page(control), reg_.dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "page.html:1: class not registered")) << r.err;
    EXPECT_TRUE(Has(r.err, "none of its 1 controls could be created")) << r.err;
    EXPECT_FALSE(Has(r.out, "ran")) << r.out;

    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    // A snapshot into a missing folder fails only after the page has run, and it still gives
    // status 1.
    r = Container("--seconds 0.1 --headless --snapshot " + reg_.dir() + "/no/such/folder/shot.png " + Page(control),
                  reg_.dir());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Has(r.err, "shot.png")) << r.err;
    EXPECT_TRUE(Has(r.out, "ran")) << r.out;

    // --seconds 0: the page runs, and the host stops at once.
    r = Container("--seconds 0 --headless " + Page(control), reg_.dir());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "ran")) << r.out;
}

// Counts matches of part in text, overlapping ones included, because each search starts one past
// the last match; for example, "aa" in "aaa" counts 2.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Each control that is not registered is named once, on its own line of the page.
TEST_F(ContainerTest, EachUnregisteredControlIsReportedOnceWithHowToRegisterIt) {
    std::string page = Page(
        "<object id=\"A\" classid=\"clsid:{00000000-0000-0000-0000-0000000000AB}\"></object>\n"
        "<object id=\"B\" classid=\"clsid:{00000000-0000-0000-0000-0000000000CD}\"></object>\n");
    CommandRun r = Container("--seconds 0.1 --headless " + page, reg_.dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Count(r.err, "class not registered"), 2u) << r.err;
    EXPECT_EQ(Count(r.err, "{00000000-0000-0000-0000-0000000000AB}"), 1u) << r.err;
    EXPECT_EQ(Count(r.err, "{00000000-0000-0000-0000-0000000000CD}"), 1u) << r.err;
    EXPECT_EQ(Count(r.err, "quelix-container register MODULE"), 2u) << r.err;
}

// A port above 32767 in a short overflows: the error names the argument, and a page whose
// every call to its controls failed exits non-zero; the same port written as its negative works.
TEST_F(ContainerTest, AnOverflowingArgumentIsNamedAndAPageWhoseCallsAllFailedExitsNonZero) {
    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    struct Case {
        const char* calls;
        int status;
        const char* error;
    } cases[] = {
        {"T.Connect('127.0.0.1', 40000);", 1, "T.Connect(): argument 2 (tcp_port = 40000): 0x8002000A (DISP_E_OVERFLOW)"},
        {"T.Connect('127.0.0.1', -25536);", 0, nullptr},
        {"T.Connect('127.0.0.1', 40000);</script><script>T.GetText();", 0, "argument 2 (tcp_port = 40000)"},
    };
    // 40000 does not fit in a short, whose maximum is 32767; -25536 is 40000 minus 65536, the same
    // 16 bits, and is accepted. In the third case one call fails but GetText succeeds, so the
    // status is 0 while the overflow is still reported.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        std::string page = Page(
            "<object id=\"T\" classid=\"clsid:{5A1E0004-1111-4222-8333-444455556601}\" width=\"50\" height=\"50\">"
            "</object>\n<script>" + std::string(c.calls) + "</script>");
        CommandRun r = Container("--seconds 0.2 --headless " + page, reg_.dir());
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.error) EXPECT_TRUE(Has(r.err, c.error)) << r.err;
        else EXPECT_FALSE(Has(r.err, "DISP_E_OVERFLOW")) << r.err;
        // The "every one of its 1 calls" message must appear exactly when the run fails.
        EXPECT_EQ(Has(r.err, "every one of its 1 calls to its controls failed"), c.status != 0) << r.err;
    }
}

// The page's console lines reach a pipe while the host runs, not at its exit.
TEST_F(ContainerTest, ConsoleLinesReachAPipeWhileTheHostRuns) {
    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    std::string page = Page(
        "<object id=\"T\" classid=\"clsid:{5A1E0004-1111-4222-8333-444455556601}\" width=\"50\" height=\"50\">"
        "</object><script>console.log('early line');</script>");
    // The host's stdout goes to a pipe rather than a file, so lines reach the test only as the
    // host writes them out.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // In the child, the write end becomes stdout and both original ends are closed; exit code 127
    // marks a failed exec.
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(CONTAINER_PATH, CONTAINER_PATH, "--seconds", "120", "--headless", page.c_str(), (char*)nullptr);
        _exit(127);
    }
    // The parent closes its write end so that a read returns 0 once the host has exited.
    close(out[1]);
    std::string got;
    // The loop reads for up to 30 seconds, polling one second at a time, against a 120-second run,
    // so the line has to come well before the host would stop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Has(got, "early line\n") && std::chrono::steady_clock::now() < until) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        char buf[256];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    int status = 0;
    // WNOHANG returning 0 means the host is still running, so the line was written before it
    // exited.
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the host ended before the line came";
    EXPECT_TRUE(Has(got, "early line\n")) << got;
    // SIGTERM stops the host and the blocking waitpid reaps it.
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
    close(out[0]);
}

// Showing a page reads the registry and creates none; the run leaves no -wal or -shm file.
TEST_F(ContainerTest, ShowingAPageCreatesNoRegistryAndLeavesNoJournalBehind) {
    std::string page = Page("<object id=\"T\" classid=\"clsid:{5A1E0004-1111-4222-8333-444455556601}\"></object>");
    CommandRun r = Container("--seconds 0.1 --headless " + page, reg_.dir());
    // With no registry the class cannot be found, so the status is 1, and the registry file must
    // still not exist afterwards.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(access(reg_.path().c_str(), F_OK), 0) << "showing a page made the registry";
    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    r = Container("--seconds 0.1 --headless " + page, reg_.dir());
    EXPECT_EQ(r.status, 0) << r.err;
    // After registering, the registry exists and the page runs, and no -wal or -shm file may
    // remain beside it.
    EXPECT_EQ(access(reg_.path().c_str(), F_OK), 0);
    for (const char* end : {"-wal", "-shm"})
        EXPECT_NE(access((reg_.path() + end).c_str(), F_OK), 0) << end << " stayed";
}

// A control's download by a relative path reads beside the page, not in the working folder.
TEST_F(ContainerTest, ARelativeDataPathIsReadBesideThePage) {
    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    // The data is written beside page.html in the registry folder.
    std::ofstream(reg_.dir() + "/beside.bin") << std::string(3000, 'b');
    ASSERT_FALSE(std::ifstream("beside.bin"));  // the host runs in another folder
    std::string page = Page(
        "<object id=\"T\" classid=\"clsid:{5A1E0004-1111-4222-8333-444455556601}\" width=\"50\" height=\"50\"></object>"
        "<script>function T_ReadyStateChange(s) { console.log('ready ' + s); }\nT.Path = 'beside.bin';</script>");
    CommandRun r = Container("--seconds 0.5 --headless " + page, reg_.dir());
    EXPECT_EQ(r.status, 0) << r.err;
    // "ready 4" shows the download from beside the page finished.
    EXPECT_TRUE(Has(r.out, "ready 4")) << r.out << r.err;
}

TEST_F(ContainerTest, EndlessAndDeepPagesAndScriptsAreRefusedWithinTimeAndMemory) {
    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    // The shared checks need the control registered first.
    hostile_pages::CheckEndlessAndDeepPagesAreRefusedWithinTimeAndMemory(Hostile());
}

TEST_F(ContainerTest, SigtermStopsAHostReadingAFifoThatSendsNothing) {
    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    hostile_pages::CheckSigtermStopsAHostReadingAFifoThatSendsNothing(Hostile());
}

// A page saved as UTF-16 with its mark (an editor's "Unicode"), and one declaring
// Shift_JIS: each runs, its strings as written.
TEST_F(ContainerTest, PagesInUtf16OrShiftJisAreReadAsABrowserReadsThem) {
    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    // The page is expected to print cameraSjis's bytes as camera's UTF-8 bytes.
    const std::string camera = "\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9", cameraSjis = "\x83\x4A\x83\x81\x83\x89";
    std::string ascii = std::string(kControl) + "<script>console.log('said K');</script>";
    // FF FE is the byte-order mark for little-endian UTF-16; each ASCII character becomes itself
    // followed by a zero byte, and K becomes E9 30, which must be printed as the three UTF-8 bytes
    // in the expected line.
    std::string utf16 = "\xFF\xFE";
    for (char c : ascii) utf16 += c == 'K' ? std::string("\xE9\x30", 2) : std::string{c, '\0'};
    // In the C++ source, "\\\\" is two backslashes, which JavaScript reads as an escape printing
    // one, so the expected line ends in a single backslash.
    std::string sjis = std::string("<meta charset=\"shift_jis\">") + kControl + "<script>console.log('said " + cameraSjis +
                       "\\\\');</script>";
    struct Case {
        const char* name;
        std::string bytes, printed;
    } cases[] = {{"UTF-16", utf16, "said \xE3\x83\xA9"}, {"Shift_JIS", sjis, "said " + camera + "\\"}};
    for (const Case& c : cases) {
        std::string page = reg_.dir() + "/page.html";
        // Binary mode writes the bytes unchanged, zero bytes included.
        std::ofstream(page, std::ios::binary) << c.bytes;
        HostRun r = Run({"--seconds", "0.2", page});
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_TRUE(Has(r.out, c.printed + "\n")) << c.name << "\n" << r.out;
    }
}

// A page that starts its control the usual ways: window.onload (set after the BODY's
// attribute, so it replaces it), load and DOMContentLoaded listeners, in a browser's order.
TEST_F(ContainerTest, WindowOnloadAndLoadListenersRunInABrowsersOrder) {
    ASSERT_EQ(Container(std::string("register ") + TEST_CONTROL_PATH, reg_.dir()).status, 0);
    std::string page = Page(std::string(kControl) +
                            "<script>\n"
                            "window.addEventListener('load', function () { console.log('load listener'); });\n"
                            "document.addEventListener('DOMContentLoaded', function () { console.log('ready'); });\n"
                            "window.onload = function () { console.log('onload ' + T.Level); };\n"
                            "</script>\n");
    // The onload attribute is added by rewriting the saved page, replacing the six characters of
    // "<body>".
    std::string body = "<body onload=\"console.log('body attribute')\">";
    std::string html;
    {
        std::ifstream in(page);
        html.assign(std::istreambuf_iterator<char>(in), {});
    }
    html.replace(html.find("<body>"), 6, body);
    std::ofstream(page) << html;
    HostRun r = Run({"--seconds", "0.3", page});
    EXPECT_EQ(r.status, 0) << r.err;
    size_t at = 0;
    // DOMContentLoaded comes first, then window.onload, then the load listener added before it;
    // the attribute's handler never runs because window.onload replaced it.
    for (const char* line : {"ready\n", "onload 0\n", "load listener\n"}) {
        size_t found = r.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << r.out;
        at = found;
    }
    EXPECT_FALSE(Has(r.out, "body attribute")) << r.out;
}

}  // namespace
