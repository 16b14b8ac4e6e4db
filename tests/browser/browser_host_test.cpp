/*
 * Tests one in-process browser host per test through BrowserFixture. Each test opens a page with
 * plug-in elements, then checks the status lines and reports the fixture collected, the page
 * window's pixels, or what the host gives back on close. Streams and timers are finished on other
 * threads and only delivered when the message loop is pumped, so tests that depend on them poll
 * through WaitFor, which is bounded at ten seconds. PageShows checks the page area against a list
 * of coloured rectangles, and the last namespace covers key delivery and the parsing of
 * ScriptedDesktop answer files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "browser.h"
#include "browser_fixture.h"
#include "gdi/gdi.h"
#include "loopback_http.h"
#include "desktop/desktop.h"
#include "presenter.h"
#include "scripted_desktop.h"
#include "status_line_picture.h"
#include "win/loop_seam.h"

namespace {

// Whether the page above its status line shows each window's colour where it stands
// and the page's white everywhere else.
testing::AssertionResult PageShows(const qplatform::Pixels& px, const std::vector<std::pair<RECT, uint32_t>>& windows) {
    // Rows from height minus status_line::kHeight down belong to the status line, which
    // status_line::Shows checks separately, so they are left out here.
    for (int y = 0; y < px.height - status_line::kHeight; ++y)
        for (int x = 0; x < px.width; ++x) {
            // Where rectangles overlap, the last one in the list that contains the point sets the
            // expected colour; a point in none of them must be white.
            uint32_t want = 0xFFFFFF;
            // PtInRect leaves out the right and bottom edges, so RECT{8, 8, 58, 28} covers x 8 to
            // 57 and y 8 to 27.
            for (const auto& [r, colour] : windows)
                if (PtInRect(&r, POINT{x, y})) want = colour;
            // Only the low 24 bits are compared, so whatever the pixel holds in its top byte does
            // not count.
            if ((px.At(x, y) & 0xFFFFFF) != want) {
                char text[64];
                std::snprintf(text, sizeof text, "at (%d, %d): %06x instead of %06x", x, y, px.At(x, y) & 0xFFFFFF, want);
                // Stops at the first wrong pixel, so one failure message names one point rather
                // than thousands.
                return testing::AssertionFailure() << text;
            }
        }
    return testing::AssertionSuccess();
}

class BrowserHostTest : public BrowserFixture {
protected:
    // Every test here uses the tests' own plug-in, with both the test classes and the browser's
    // classes on the class path. Version 9 is the default, and the older-browser test passes
    // 0x0008.
    browser::Browser& Open(const std::string& html, uint16 version = 9) {
        return BrowserFixture::Open(html, TEST_PLUGIN_PATH, {TEST_CLASS_PATH, BROWSER_CLASS_PATH}, version);
    }

    // Streams come from the download thread; the loop delivers them.
    bool WaitFor(const std::function<bool()>& done) {
        // On timeout WaitFor returns false, so callers wrap it in ASSERT_TRUE. The 1 ms sleep
        // after each pump stops the poll from spinning.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            qplatform::PumpPendingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(BrowserHostTest, EachPluginElementGetsItsAttributesInPageOrderAndAWindowInTheLayout) {
    // Of three elements, the plug-in gets two. The video/other element is skipped, and the element
    // with only a src of frames.qlx is still created as application/x-quelix.
    Open("<html><body>\n"
         "<embed type=\"application/x-quelix\" name=one color=ff0000 width=40 height=30 Extra=\"x y\">\n"
         "<embed type=\"video/other\" width=10 height=10>\n"
         "<embed src=\"frames.qlx?n=1\" id=two color=00ff00 width=50 height=20>\n"
         "</body></html>");
    ASSERT_EQ(b->Embeds().size(), 2u);
    // Attributes come in page order with their case kept (Extra) and their quotes removed.
    EXPECT_TRUE(Saw("new application/x-quelix mode 1 type=application/x-quelix name=one color=ff0000 width=40 "
                    "height=30 Extra=x y"));
    EXPECT_TRUE(Saw("window 8,8 40x30"));
    EXPECT_TRUE(Saw("new application/x-quelix mode 1 src=frames.qlx?n=1 id=two color=00ff00 width=50 height=20"));
    // Windows go on one row: 8 for the margin, plus 40 for the first window, plus 8 for the gap
    // puts the second at x 56.
    EXPECT_TRUE(Saw("window 56,8 50x20"));
    // The missing SRC file is reported, and no stream is opened for it.
    ASSERT_TRUE(WaitFor([&] { return !reports.empty(); }));
    EXPECT_NE(reports[0].find("frames.qlx"), std::string::npos) << reports[0];
    EXPECT_FALSE(SawPrefix("stream "));

    // Pumps so both windows have painted before their pixels are read.
    qplatform::PumpPendingMessages();
    qplatform::Pixels px;
    ASSERT_TRUE(qplatform::ReadWindowPixels(b->PageWindow(), &px));
    EXPECT_EQ(px.At(9, 9), 0xFF0000u);
    // Checks the last pixel inside the second 50x20 window: (56 + 49, 8 + 19).
    EXPECT_EQ(px.At(56 + 49, 8 + 19), 0x00FF00u);
    EXPECT_EQ(px.At(2, 2), 0xFFFFFFu);  // the page around them
    // Height is the 8 margin, plus the tallest window at 30, plus the 8 margin, plus the status
    // line.
    EXPECT_EQ(px.height, 8 + 30 + 8 + browser::kStatusLineHeight);
}

// As a browser reads a page: each element and script in document order, a script
// seeing only the elements before it, the windows once the page is read, onload last.
TEST_F(BrowserHostTest, ScriptsSeeTheElementsBeforeThemAndWindowsComeOnceThePageIsRead) {
    // Ties the status-line picture helper to the browser's own height, so pixel checks split the
    // window at the same row.
    static_assert(status_line::kHeight == browser::kStatusLineHeight);
    Open("<html><head><script>\n"
         "var early = [typeof document.one, document.embeds.length, document.getElementById('first')];\n"
         "</script></head>\n"
         "<body onload=\"document.two.Say('onload', document.embeds.length)\">\n"
         "<embed type=application/x-quelix name=one id=first width=40 height=30>\n"
         "<script>document.one.Say('script', document.embeds.length + ' ' + typeof document.two);\n"
         "Object.defineProperty(document, 'two', {set: function () { document.one.Say('setter', ''); }});\n"
         "Object.defineProperty(Object.prototype, 'width', {set: function () { for (;;) {} }});\n"
         "Object.freeze(document.embeds);</script>\n"
         "<embed type=application/x-quelix name=two width=50 height=20>\n"
         "</body></html>");
    // The first script runs in the head before any element exists. The body script sees one
    // element and no document.two yet. Windows come only after both elements are created, and
    // onload comes last.
    std::vector<std::string> want{"new application/x-quelix mode 1 type=application/x-quelix name=one id=first "
                                  "width=40 height=30",
                                  "say script 1 undefined",
                                  "new application/x-quelix mode 1 type=application/x-quelix name=two width=50 "
                                  "height=20",
                                  "window 8,8 40x30",
                                  "window 56,8 50x20",
                                  "say onload 2"};
    // Exact equality: no other status line may slip in between.
    EXPECT_EQ(statuses, want);
    // What the page did to document before the second element neither ran nor hid it.
    EXPECT_TRUE(reports.empty()) << reports[0];
    statuses.clear();
    // early was captured in the head as undefined, 0 and null. The second call shows that the
    // setter placed on document.two and the width setter on Object.prototype ran for neither the
    // element nor its width of 50.
    b->RunScript("document.one.Say(early[0], early[1] + ' ' + early[2]);"
                 "document.embeds[1].Say(document.getElementById('first') === document.one, document.two.width);",
                 "t");
    EXPECT_EQ(statuses, (std::vector<std::string>{"say undefined 0 null", "say true 50"}));
}

// A plug-in that resizes its own window: the page is laid out again from the windows'
// real sizes, the status line moves below them, and what a shrinking window uncovers
// is the page again.
TEST_F(BrowserHostTest, ThePageFollowsAPluginWindowThatGrowsAndShrinks) {
    Open("<embed type=application/x-quelix name=one color=ff0000 width=100 height=50>"
         "<embed type=application/x-quelix name=two color=00ff00 width=60 height=40>");
    struct Step {
        const char* width;
        const char* height;
        RECT one, two;  // where each window then stands
        int pageWidth, pageHeight;
    } steps[] = {{"300", "200", {8, 8, 308, 208}, {316, 8, 376, 48}, 384, 8 + 200 + 8 + 20},
                 {"50", "20", {8, 8, 58, 28}, {66, 8, 126, 48}, 320, 8 + 40 + 8 + 20},
                 {"40", "10", {8, 8, 48, 18}, {56, 8, 116, 48}, 320, 8 + 40 + 8 + 20}};  // the page keeps its size
    for (const Step& step : steps) {
        // Labels any failure with the step's width.
        SCOPED_TRACE(step.width);
        statuses.clear();
        b->RunScript(std::string("document.one.Resize('") + step.width + "', '" + step.height + "');", "t");
        qplatform::PumpPendingMessages();
        // The second window keeps its 60x40 and only moves left or right.
        std::string two = "window " + std::to_string(step.two.left) + ",8 60x40";
        EXPECT_EQ(statuses, (std::vector<std::string>{std::string("window 8,8 ") + step.width + "x" + step.height, two}));
        qplatform::Pixels px;
        ASSERT_TRUE(qplatform::ReadWindowPixels(b->PageWindow(), &px));
        ASSERT_EQ(px.width, step.pageWidth);
        ASSERT_EQ(px.height, step.pageHeight);
        // The status line shows the latest status, which is the second window's line.
        EXPECT_TRUE(status_line::Shows(px, two));
        EXPECT_TRUE(PageShows(px, {{step.one, 0xFF0000}, {step.two, 0x00FF00}}));
    }
}

// Nothing else repaints the page here: the plug-ins write no status line.
TEST_F(BrowserHostTest, WhatAShrinkingWindowUncoversIsRepaintedWhenThePageKeepsItsSize) {
    // The second window is 60 tall, so the page height is set by it and does not change when the
    // first window shrinks.
    Open("<embed type=application/x-quelix name=one quiet=1 color=ff0000 width=100 height=50>"
         "<embed type=application/x-quelix name=two quiet=1 color=00ff00 width=60 height=60>");
    // Lets the first paint and any status lines settle before the resize is watched.
    qplatform::PumpPendingMessages();
    statuses.clear();
    b->RunScript("document.one.Resize('40', '10');", "t");
    qplatform::PumpPendingMessages();
    EXPECT_TRUE(statuses.empty()) << statuses[0];
    qplatform::Pixels px;
    ASSERT_TRUE(qplatform::ReadWindowPixels(b->PageWindow(), &px));
    ASSERT_EQ(px.width, 320);
    // Expected height is 8 + 60 + 8 plus the status line, the same as before the resize.
    ASSERT_EQ(px.height, 8 + 60 + 8 + status_line::kHeight);
    EXPECT_TRUE(PageShows(px, {{RECT{8, 8, 48, 18}, 0xFF0000}, {RECT{56, 8, 116, 68}, 0x00FF00}}));
}

TEST_F(BrowserHostTest, StreamsArriveWholeInOrderAndNeverMoreThanThePluginIsReadyFor) {
    LoopbackHttp http;
    http.Set("/src", {200, std::string(1000, 's'), "image/bmp"});
    http.Set("/pulled", {200, std::string(250, 'p'), "application/x-quelix"});
    std::ofstream(dir / "local.qlx", std::ios::binary) << std::string(333, 'f');
    // writeready=100 limits each write to element a to 100 bytes, both for its src and for the URL
    // it pulls with geturl. Element b has no such limit, so its 333-byte file arrives in a single
    // write.
    Open("<embed type=application/x-quelix name=a writeready=100 src=\"" + http.Url("/src") + "\" geturl=\"" +
         http.Url("/pulled") + "\" width=10 height=10>"
         "<embed type=application/x-quelix name=b src=local.qlx width=10 height=10>"
         "<embed type=application/x-quelix name=c src=\"" + http.Url("/gone") + "\" width=10 height=10>");
    std::string src = http.Url("/src"), pulled = http.Url("/pulled");
    std::string local = "file://" + (dir / "local.qlx").string();
    // OpenStreams is also zero before any stream starts, so the count of status lines keeps the
    // wait from ending early.
    ASSERT_TRUE(WaitFor([&] { return b->OpenStreams() == 0 && statuses.size() >= 9; }));
    EXPECT_TRUE(Saw("stream " + src + " image/bmp end 1000"));
    EXPECT_TRUE(Saw("done " + src + " reason 0 bytes 1000 largest 100 in order"));
    EXPECT_TRUE(Saw("stream " + pulled + " application/x-quelix end 250"));
    EXPECT_TRUE(Saw("done " + pulled + " reason 0 bytes 250 largest 100 in order"));
    EXPECT_TRUE(Saw("stream " + local + " application/x-quelix end 333"));
    EXPECT_TRUE(Saw("done " + local + " reason 0 bytes 333 largest 333 in order"));
    EXPECT_FALSE(SawPrefix("stream " + http.Url("/gone")));  // a 404 opens no stream
    // Only the 404 is reported; both served streams ended with reason 0.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("/gone"), std::string::npos);
}

TEST_F(BrowserHostTest, ScriptsReachTheNativesWithStringArgumentsAndErrorsNameTheirLine) {
    Open("<embed type=application/x-quelix name=one id=first width=10 height=10>\n"
         "<embed type=application/x-quelix id=second width=10 height=10>\n"
         "<script>\n"
         "document.one.Say(8839, null);\n"
         "document.embeds[1].Say(1.5, true);\n"
         "document.getElementById('first').Say('by', 'id');\n"
         "if (document.one.Ready('yes') === true && document.one.Ready('no') === false) document.one.Say('ready', '');\n"
         "</script>\n"
         "<script>\n"
         "\n"
         "document.one.Say('only one');\n"
         "</script>\n"
         "<body onload=\"document.second.Say(document.getElementById('none'), document.embeds.length)\">");
    // A null argument reaches the native as "(null)", and numbers arrive as their text.
    EXPECT_TRUE(Saw("say 8839 (null)"));
    EXPECT_TRUE(Saw("say 1.5 true"));
    EXPECT_TRUE(Saw("say by id"));
    EXPECT_TRUE(Saw("say ready "));
    EXPECT_TRUE(Saw("say (null) 2"));  // the onload handler ran after the failed script
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("page.html:11:"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("Say"), std::string::npos) << reports[0];
}

// Errors whose fileName and lineNumber throw, an argument whose toString throws and
// an onkeydown getter that throws: each a script error, and the host goes on.
TEST_F(BrowserHostTest, ScriptsThatThrowFromTheirOwnGettersAreReportedAndTheHostGoesOn) {
    Open("<embed type=application/x-quelix name=one width=10 height=10>\n"
         "<script>\n"
         "function Bad() { var e = new Error('bad');\n"
         "  Object.defineProperty(e, 'fileName', {get: function () { throw e; }});\n"
         "  Object.defineProperty(e, 'lineNumber', {get: function () { throw 2; }});\n"
         "  return e; }\n"
         "var evil = { toString: function () { throw new Error('no text'); } };\n"
         "setTimeout(function () { throw Bad(); }, 1);\n"
         "document.one.Say('before', '');\n"
         "document.one.Say(evil, 'x');\n"
         "</script>\n"
         "<script>document.one.Say('next', ''); throw Bad();</script>\n"
         "<script>Object.defineProperty(document, 'onkeydown', {get: function () { throw new Error('no key'); }});\n"
         "document.one.Say('last', '');</script>\n");
    EXPECT_TRUE(Saw("say before "));
    EXPECT_TRUE(Saw("say next "));
    EXPECT_TRUE(Saw("say last "));
    EXPECT_FALSE(SawPrefix("say Error"));  // the failed toString's text is no argument
    EXPECT_FALSE(SawPrefix("say x"));
    // At this point only the failed toString and the top-level throw are reported; the timer has
    // not yet been delivered.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("page.html:7: Error: no text"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("page.html: Error: bad"), std::string::npos) << reports[1];
    EXPECT_TRUE(b->DeliverKey('a'));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[2].find("page.html:13: Error: no key"), std::string::npos) << reports[2];
    // The setTimeout error arrives only once the loop is pumped.
    ASSERT_TRUE(WaitFor([&] { return reports.size() == 4; }));
    EXPECT_NE(reports[3].find("timer: Error: bad"), std::string::npos) << reports[3];
    b->RunScript("document.one.Say('alive', '');", "t");
    EXPECT_TRUE(Saw("say alive "));
}

TEST_F(BrowserHostTest, ANativeOnAnObjectWithoutAPeerDoesNothing) {
    Open("<embed type=application/x-quelix name=one width=10 height=10>");
    JRIEnv* env = b->Java().Env();
    jref obj = b->Embeds()[0]->javaObject;
    ASSERT_NE(obj, nullptr);
    // peer is an int field ("I") on netscape/plugin/Plugin that links the Java object to its
    // instance. While it is zero, Say writes nothing and Ready does not return true.
    JRIFieldID peer = env->calls->GetFieldID(env, b->Java().FindClass("netscape/plugin/Plugin"), "peer", "I");
    jint saved = env->calls->GetFieldInt(env, obj, peer);
    EXPECT_NE(saved, 0);
    env->calls->SetFieldInt(env, obj, peer, 0);
    statuses.clear();
    b->RunScript("document.one.Say('a', 'b'); if (document.one.Ready('yes')) document.one.Say('x', 'y');", "t");
    EXPECT_TRUE(statuses.empty());
    // Restores the peer so the native works again and closing finds its instance.
    env->calls->SetFieldInt(env, obj, peer, saved);
    b->RunScript("document.one.Say('a', 'b');", "t");
    EXPECT_TRUE(Saw("say a b"));
}

TEST_F(BrowserHostTest, AnOlderBrowserHasNoJavaClassForThePlugin) {
    Open("<embed type=application/x-quelix name=one width=10 height=10>"
         "<script>document.one.Say('a', 'b');</script>",
         0x0008);
    EXPECT_EQ(b->Embeds()[0]->javaObject, nullptr);
    EXPECT_FALSE(SawPrefix("say"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("TypeError"), std::string::npos) << reports[0];
}

TEST_F(BrowserHostTest, ClosingGivesEverythingBack) {
    LoopbackHttp http;
    http.Set("/slow", {200, std::string(100000, 'z'), "image/bmp"});
    // writeready=0 accepts no bytes, so the stream stays open until Close.
    Open("<embed type=application/x-quelix name=one writeready=0 src=\"" + http.Url("/slow") +
         "\" width=10 height=10>");
    ASSERT_TRUE(WaitFor([&] { return SawPrefix("stream "); }));
    b->Close();
    // The open stream ended as a user break before the instance went.
    EXPECT_TRUE(SawPrefix("done " + http.Url("/slow") + " reason 2 bytes 0"));
    EXPECT_EQ(b->OpenStreams(), 0u);
    EXPECT_EQ(b->LiveBlocks(), 0u);
    EXPECT_EQ(b->Java().GlobalReferences(), 0);
    EXPECT_EQ(b->Java().LiveObjects(), 0u);
    EXPECT_FALSE(b->Module().Loaded());
}

}  // namespace

namespace {

TEST_F(BrowserHostTest, KeysGoToTheDocumentsKeyHandler) {
    Open("<embed type=application/x-quelix name=one width=10 height=10>"
         "<script>document.onkeydown = function (e) { document.one.Say(e.key, e.keyCode); };</script>");
    // DeliverKey returns true while a handler is set. Below, 'a' gives keyCode 65, '+' gives 43,
    // and the arrows give 37 and 40.
    EXPECT_TRUE(b->DeliverKey('a'));
    EXPECT_TRUE(b->DeliverKey('+'));
    EXPECT_TRUE(b->DeliverKey(host::KEY_LEFT));
    EXPECT_TRUE(b->DeliverKey(host::KEY_DOWN));
    EXPECT_TRUE(Saw("say a 65"));
    EXPECT_TRUE(Saw("say + 43"));
    EXPECT_TRUE(Saw("say ArrowLeft 37"));
    EXPECT_TRUE(Saw("say ArrowDown 40"));
    b->RunScript("document.onkeydown = null;", "t");
    // With the handler set to null, no one takes the key and DeliverKey returns false.
    EXPECT_FALSE(b->DeliverKey('a'));
}

TEST(ScriptedDesktop, AnswersFromAFileAndTheLineThatIsWrong) {
    host::ScriptedDesktop desktop;
    std::string error;
    // Lines starting with # and blank lines are skipped, and a trailing # comment is dropped.
    // Answers are used in order: CANCEL, then 7.
    EXPECT_TRUE(desktop.LoadAnswers("# answers\nmessagebox CANCEL\nmessagebox 7  # no\n\nmenu 32775\nsave out.bmp\n"
                                    "save-cancel\ndialog type:1234 press:1\nmodeless type:42 press:2\n",
                                    &error))
        << error;
    EXPECT_EQ(desktop.MessageBox(nullptr, "first", "c", MB_OKCANCEL), IDCANCEL);
    // 7 is the Win32 value of IDNO.
    EXPECT_EQ(desktop.MessageBox(nullptr, "second", "c", MB_YESNO), IDNO);
    for (const char* bad : {"messagebox MAYBE", "menu x", "dialog", "dialog click:3", "save", "launch rockets"}) {
        host::ScriptedDesktop d;
        EXPECT_FALSE(d.LoadAnswers(std::string("menu 1\n") + bad + "\n", &error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

}  // namespace
