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
    void SetUp() override {
        qplatform::UseManualClock(1000);
        qplatform::GetHeadlessDesktop().Clear();
        options.console = [this](const std::string& s) { console.push_back(s); };
        options.error = [this](const std::string& s) { errors.push_back(s); };
    }
    void TearDown() override {
        engine.reset();
        qplatform::PumpPendingMessages();
        qplatform::UseRealClock();
    }
    host::ScriptEngine& Engine() {
        if (!engine) engine = std::make_unique<host::ScriptEngine>(options);
        return *engine;
    }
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
    Advance(10);
    Advance(30);
    Advance(40);
    Advance(20);
    Advance(1000);
    Advance(1000);
    Engine().Run("console.log(log.join(','));", "page.html");
    EXPECT_EQ(console.back(), "text,i,i,t,i");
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
    EXPECT_FALSE(Engine().Run("for (;;) { try { while (true) {} } catch (e) {} }", "page.html", 3));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("timeout"), std::string::npos) << errors[0];
    EXPECT_TRUE(Engine().Run("console.log('alive');", "page.html"));
    EXPECT_EQ(console.back(), "alive");
}

}  // namespace
