/*
 * Drives host::ScriptEngine on a manual clock and the headless desktop, collecting console and
 * error lines through the callbacks in its options. Timers run only when a test moves the clock
 * and pumps the message loop, so the Advance steps fix their order exactly. Covered here are
 * argument joining, error lines offset by the page line, interruption by the runaway guard and by
 * the host's stop, alert boxes, and the browser order of load handlers.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "desktop/desktop.h"
#include "desktop/headless/headless_desktop.h"
#include "script_engine.h"
#include "win/clock.h"
#include "win/loop_seam.h"

namespace {

class ScriptEngineTest : public ::testing::Test {
protected:
    // The clock starts at 1000 ms, and the headless desktop is emptied so a test sees only the
    // boxes it caused.
    void SetUp() override {
        qplatform::UseManualClock(1000);
        qplatform::GetHeadlessDesktop().Clear();
        options.console = [this](const std::string& s) { console.push_back(s); };
        options.error = [this](const std::string& s) { errors.push_back(s); };
    }
    // The engine goes first, then pending messages are drained, and only then does the real clock
    // come back for the next test.
    void TearDown() override {
        engine.reset();
        qplatform::PumpPendingMessages();
        qplatform::UseRealClock();
    }
    // Built on first use so a test can fill options beforehand; resetting engine makes the next
    // call build a fresh one from the current options.
    host::ScriptEngine& Engine() {
        if (!engine) engine = std::make_unique<host::ScriptEngine>(options);
        return *engine;
    }
    // Timers that became due at the new time are delivered by the pump, not by the clock move
    // alone.
    void Advance(uint64_t ms) {
        qplatform::AdvanceClock(ms);
        qplatform::PumpPendingMessages();
    }

    host::ScriptOptions options;
    std::unique_ptr<host::ScriptEngine> engine;
    std::vector<std::string> console;
    std::vector<std::string> errors;
};

TEST_F(ScriptEngineTest, ConsoleLogJoinsItsArguments) {
    EXPECT_TRUE(Engine().Run("console.log('a', 1, null, {});", "page.html"));
    ASSERT_EQ(console.size(), 1u);
    // The arguments are joined by single spaces, with null printed as null and an object as
    // [object Object].
    EXPECT_EQ(console[0], "a 1 null [object Object]");
}

TEST_F(ScriptEngineTest, ErrorsNameThePageLineAndTheEngineGoesOn) {
    EXPECT_FALSE(Engine().Run("var ok = 1;\nundefinedFunction();", "page.html", 10));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("page.html:11: ReferenceError", 0), 0u) << errors[0];

    EXPECT_FALSE(Engine().Run("var x = ;", "page.html", 4));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].rfind("page.html:4: SyntaxError", 0), 0u) << errors[1];

    // An error raised by the engine's own functions names the script line that called them.
    EXPECT_FALSE(Engine().Run("\nsetTimeout(42, 1);", "page.html", 20));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[2].rfind("page.html:21: TypeError", 0), 0u) << errors[2];

    // The global from the first, failing script is still there, so a failed Run keeps what ran
    // before its error; ErrorCount counts all three failures.
    EXPECT_TRUE(Engine().Run("console.log(ok);", "page.html"));
    EXPECT_EQ(console.back(), "1");
    EXPECT_EQ(Engine().ErrorCount(), 3);
}

TEST_F(ScriptEngineTest, TimeoutsFireOnceIntervalsRepeatAndBothClear) {
    Engine().Run(
        "var log = [];\n"
        "setTimeout(function () { log.push('t'); }, 100);\n"
        "var i = setInterval(function () { log.push('i'); if (log.length > 4) clearInterval(i); }, 40);\n"
        "var never = setTimeout(function () { log.push('never'); }, 50);\n"
        "clearTimeout(never);\n"
        "setTimeout(\"log.push('text')\", 10);\n",
        "page.html");
    // From the start at 0: the text timeout fires at 10, the interval at 40 and 80, the timeout at
    // 100. That leaves four entries, so the interval's run at 120, inside the first 1000 ms step,
    // makes five and clears itself, and the last step adds nothing.
    Advance(10);
    Advance(30);
    Advance(40);
    Advance(20);
    Advance(1000);
    Advance(1000);
    Engine().Run("console.log(log.join(','));", "page.html");
    EXPECT_EQ(console.back(), "text,i,i,t,i");
    // Every timer has fired once or been cleared, so none is left.
    EXPECT_EQ(Engine().PendingTimers(), 0u);
}

TEST_F(ScriptEngineTest, ATimerHandlerErrorIsReportedAndOtherTimersGoOn) {
    Engine().Run("setTimeout(function () {\n  nope();\n}, 5); setTimeout(function () { console.log('after'); }, 6);",
                 "page.html");
    Advance(10);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("page.html:2: ReferenceError", 0), 0u) << errors[0];
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "after");
}

TEST_F(ScriptEngineTest, AlertShowsAMessageBox) {
    // The caption given in the options becomes the message box caption.
    options.alertCaption = "Page";
    Engine().Run("alert('hello ' + 42);", "page.html");
    auto shown = qplatform::GetHeadlessDesktop().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "messagebox");
    EXPECT_EQ(shown[0].text, "hello 42");
    EXPECT_EQ(shown[0].caption, "Page");
}

TEST_F(ScriptEngineTest, ARunawayScriptIsInterruptedAndTheNextRunWorks) {
    options.runawayMs = 50;
    // The script's own catch can't absorb the interruption, or the outer loop would run on; the
    // error mentions a timeout and the engine takes the next Run.
    EXPECT_FALSE(Engine().Run("for (;;) { try { while (true) {} } catch (e) {} }", "page.html", 3));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("timeout"), std::string::npos) << errors[0];
    EXPECT_TRUE(Engine().Run("console.log('alive');", "page.html"));
    EXPECT_EQ(console.back(), "alive");
}

// As a browser runs them: DOMContentLoaded listeners (document's, then window's), then
// window.onload, which the BODY's onload attribute sets where the BODY starts (a later
// script's assignment replaces it, an earlier one is replaced), then load listeners,
// each in the order added, once each, removed ones not at all.
TEST_F(ScriptEngineTest, LoadHandlersRunInABrowsersOrder) {
    struct Case {
        const char* name;
        const char* before;  // scripts before the BODY
        const char* body;    // its onload attribute
        const char* after;   // scripts after it
        const char* ran;
    } cases[] = {
        {"the attribute replaces an earlier onload", "window.onload = function () { log('early'); };", "log('body ' + event.type)",
         "", "body load"},
        {"a later onload replaces the attribute", "", "log('body')", "window.onload = function (e) { log('late ' + e.type); };",
         "late load"},
        {"every kind, in order",
         "window.addEventListener('load', function (e) { log('load1 ' + e.type); });\n"
         "document.addEventListener('DOMContentLoaded', function (e) { log('ready ' + e.type); });",
         "log('body')",
         "window.addEventListener('DOMContentLoaded', function () { log('window ready'); });\n"
         "function twice() { log('load2'); }\n"
         "window.addEventListener('load', twice); window.addEventListener('load', twice);\n"
         "function gone() { log('gone'); }\n"
         "addEventListener('load', gone); removeEventListener('load', gone);\n"
         "window.addEventListener('load', 'not callable');",
         "ready DOMContentLoaded,window ready,body,load1 load,load2"},
        {"a listener added while they run waits for the next event", "",
         "",
         "document.addEventListener('DOMContentLoaded', function () {\n"
         "  log('ready'); document.addEventListener('DOMContentLoaded', function () { log('never'); });\n"
         "  window.onload = function () { log('set in ready'); }; });",
         "ready,set in ready"},
    };
    // Each case starts with a fresh engine and empty output; log collects names into ran, printed
    // once at the end as one console line.
    for (const Case& c : cases) {
        engine.reset();
        console.clear();
        errors.clear();
        ASSERT_TRUE(Engine().Run("var ran = []; function log(s) { ran.push(s); }", "page.html"));
        EXPECT_TRUE(Engine().Run(c.before, "page.html", 1)) << c.name;
        // An empty body means the case sets no onload attribute at all.
        if (*c.body) {
            EXPECT_TRUE(Engine().SetBodyOnload(c.body, "page.html", 5)) << c.name;
        }
        EXPECT_TRUE(Engine().Run(c.after, "page.html", 6)) << c.name;
        Engine().RunLoadHandlers();
        EXPECT_TRUE(Engine().Run("console.log(ran.join());", "check"));
        ASSERT_EQ(console.size(), 1u) << c.name;
        EXPECT_EQ(console[0], c.ran) << c.name;
        EXPECT_TRUE(errors.empty()) << c.name << ": " << errors[0];
    }
}

// A handler's error names its page line, and the others still run.
TEST_F(ScriptEngineTest, AFailingLoadHandlerIsReportedAndTheRestRun) {
    ASSERT_TRUE(Engine().Run("document.addEventListener('DOMContentLoaded', function () {\n  throw new Error('ready failed'); });\n"
                             "window.addEventListener('load', function () { console.log('load ran'); });",
                             "page.html", 3));
    ASSERT_TRUE(Engine().SetBodyOnload("nothing()", "page.html", 9));
    Engine().RunLoadHandlers();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("page.html:4: Error: ready failed", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("page.html:9: ReferenceError", 0), 0u) << errors[1];
    EXPECT_EQ(console, std::vector<std::string>{"load ran"});
}

// The host's stop (a signal, its window closed, the end of --seconds) ends a script that
// would never end itself, at once and as no error of the page's.
bool g_stopping = false;
// Handed to the engine as options.stopping; the flag it reads is set by the console callback
// inside the running script.
bool Stopping() { return g_stopping; }

TEST_F(ScriptEngineTest, TheHostsStopCutsARunningScriptShortWithoutAnError) {
    options.runawayMs = 5000;  // the stop ends it long before the guard
    options.stopping = Stopping;
    g_stopping = false;
    options.console = [](const std::string&) { g_stopping = true; };  // the stop comes while it runs
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(Engine().Run("console.log('stop now');\nfor (;;) { try { while (true) {} } catch (e) {} }", "page.html"));
    // Ending in under half the guard's 5000 ms tells the host's stop apart from the runaway guard.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(options.runawayMs / 2))
        << "the guard ended it, not the stop";
    EXPECT_TRUE(errors.empty()) << errors[0];
    // With the flag cleared, a new Run must succeed, showing the stop left the engine usable.
    g_stopping = false;
    EXPECT_TRUE(Engine().Run("var after = 1;", "page.html"));
}

}  // namespace
