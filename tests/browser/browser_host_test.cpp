#include <gtest/gtest.h>

#include <chrono>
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
#include "win/loop_seam.h"

namespace {

class BrowserHostTest : public BrowserFixture {
protected:
    browser::Browser& Open(const std::string& html, uint16 version = 9) {
        return BrowserFixture::Open(html, TEST_PLUGIN_PATH, {TEST_CLASS_PATH, BROWSER_CLASS_PATH}, version);
    }

    // Streams come from the download thread; the loop delivers them.
    bool WaitFor(const std::function<bool()>& done) {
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
    Open("<html><body>\n"
         "<embed type=\"application/x-quelix\" name=one color=ff0000 width=40 height=30 Extra=\"x y\">\n"
         "<embed type=\"video/other\" width=10 height=10>\n"
         "<embed src=\"frames.qlx?n=1\" id=two color=00ff00 width=50 height=20>\n"
         "</body></html>");
    ASSERT_EQ(b->Embeds().size(), 2u);
    EXPECT_TRUE(Saw("new application/x-quelix mode 1 type=application/x-quelix name=one color=ff0000 width=40 "
                    "height=30 Extra=x y"));
    EXPECT_TRUE(Saw("window 8,8 40x30"));
    EXPECT_TRUE(Saw("new application/x-quelix mode 1 src=frames.qlx?n=1 id=two color=00ff00 width=50 height=20"));
    EXPECT_TRUE(Saw("window 56,8 50x20"));
    // The missing SRC file is reported, and no stream is opened for it.
    ASSERT_TRUE(WaitFor([&] { return !reports.empty(); }));
    EXPECT_NE(reports[0].find("frames.qlx"), std::string::npos) << reports[0];
    EXPECT_FALSE(SawPrefix("stream "));

    qplatform::PumpPendingMessages();
    qplatform::Pixels px;
    ASSERT_TRUE(qplatform::ReadWindowPixels(b->PageWindow(), &px));
    EXPECT_EQ(px.At(9, 9), 0xFF0000u);
    EXPECT_EQ(px.At(56 + 49, 8 + 19), 0x00FF00u);
    EXPECT_EQ(px.At(2, 2), 0xFFFFFFu);  // the page around them
    EXPECT_EQ(px.height, 8 + 30 + 8 + browser::kStatusLineHeight);
}

TEST_F(BrowserHostTest, StreamsArriveWholeInOrderAndNeverMoreThanThePluginIsReadyFor) {
    LoopbackHttp http;
    http.Set("/src", {200, std::string(1000, 's'), "image/bmp"});
    http.Set("/pulled", {200, std::string(250, 'p'), "application/x-quelix"});
    std::ofstream(dir / "local.qlx", std::ios::binary) << std::string(333, 'f');
    Open("<embed type=application/x-quelix name=a writeready=100 src=\"" + http.Url("/src") + "\" geturl=\"" +
         http.Url("/pulled") + "\" width=10 height=10>"
         "<embed type=application/x-quelix name=b src=local.qlx width=10 height=10>"
         "<embed type=application/x-quelix name=c src=\"" + http.Url("/gone") + "\" width=10 height=10>");
    std::string src = http.Url("/src"), pulled = http.Url("/pulled");
    std::string local = "file://" + (dir / "local.qlx").string();
    ASSERT_TRUE(WaitFor([&] { return b->OpenStreams() == 0 && statuses.size() >= 9; }));
    EXPECT_TRUE(Saw("stream " + src + " image/bmp end 1000"));
    EXPECT_TRUE(Saw("done " + src + " reason 0 bytes 1000 largest 100 in order"));
    EXPECT_TRUE(Saw("stream " + pulled + " application/x-quelix end 250"));
    EXPECT_TRUE(Saw("done " + pulled + " reason 0 bytes 250 largest 100 in order"));
    EXPECT_TRUE(Saw("stream " + local + " application/x-quelix end 333"));
    EXPECT_TRUE(Saw("done " + local + " reason 0 bytes 333 largest 333 in order"));
    EXPECT_FALSE(SawPrefix("stream " + http.Url("/gone")));  // a 404 opens no stream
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
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("page.html:7: Error: no text"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("page.html: Error: bad"), std::string::npos) << reports[1];
    EXPECT_TRUE(b->DeliverKey('a'));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[2].find("page.html:13: Error: no key"), std::string::npos) << reports[2];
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
    JRIFieldID peer = env->calls->GetFieldID(env, b->Java().FindClass("netscape/plugin/Plugin"), "peer", "I");
    jint saved = env->calls->GetFieldInt(env, obj, peer);
    EXPECT_NE(saved, 0);
    env->calls->SetFieldInt(env, obj, peer, 0);
    statuses.clear();
    b->RunScript("document.one.Say('a', 'b'); if (document.one.Ready('yes')) document.one.Say('x', 'y');", "t");
    EXPECT_TRUE(statuses.empty());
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
    EXPECT_TRUE(b->DeliverKey('a'));
    EXPECT_TRUE(b->DeliverKey('+'));
    EXPECT_TRUE(b->DeliverKey(host::KEY_LEFT));
    EXPECT_TRUE(b->DeliverKey(host::KEY_DOWN));
    EXPECT_TRUE(Saw("say a 65"));
    EXPECT_TRUE(Saw("say + 43"));
    EXPECT_TRUE(Saw("say ArrowLeft 37"));
    EXPECT_TRUE(Saw("say ArrowDown 40"));
    b->RunScript("document.onkeydown = null;", "t");
    EXPECT_FALSE(b->DeliverKey('a'));
}

TEST(ScriptedDesktop, AnswersFromAFileAndTheLineThatIsWrong) {
    host::ScriptedDesktop desktop;
    std::string error;
    EXPECT_TRUE(desktop.LoadAnswers("# answers\nmessagebox CANCEL\nmessagebox 7  # no\n\nmenu 32775\nsave out.bmp\n"
                                    "save-cancel\ndialog type:1234 press:1\nmodeless type:42 press:2\n",
                                    &error))
        << error;
    EXPECT_EQ(desktop.MessageBox(nullptr, "first", "c", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(desktop.MessageBox(nullptr, "second", "c", MB_YESNO), IDNO);
    for (const char* bad : {"messagebox MAYBE", "menu x", "dialog", "dialog click:3", "save", "launch rockets"}) {
        host::ScriptedDesktop d;
        EXPECT_FALSE(d.LoadAnswers(std::string("menu 1\n") + bad + "\n", &error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

}  // namespace
