// quelix-browser run as a program: its command line, its exit statuses and what a
// page's scripts print, against the tests' own plug-in.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "status_line_picture.h"
#include "png_pixels.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

class BrowserProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              (std::string("browser_program_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Page(const std::string& html) {
        std::string path = (dir / "page.html").string();
        std::ofstream(path) << html;
        return path;
    }

    // The plug-in may be a copy with its Java class in the java folder beside it, where the host looks.
    Outcome Browser(const std::string& args, const std::string& plugin = TEST_PLUGIN_PATH) {
        std::string errFile = (dir / "stderr.txt").string();
        std::string cmd = std::string(BROWSER_PATH) + " --headless --plugin " + plugin + " " + args + " 2>" +
                          errFile + " </dev/null";
        Outcome r;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        std::ifstream e(errFile);
        r.err.assign(std::istreambuf_iterator<char>(e), {});
        return r;
    }

    std::filesystem::path dir;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char kEmbed[] = "<embed type=application/x-quelix name=one width=20 height=20>\n";

TEST_F(BrowserProgramTest, TheCommandLineComesFromTheOptionTable) {
    Outcome r = Browser("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--snapshot FILE.png", "--snapshot-every MS", "--seconds N", "--answers FILE",
                               "--headless", "--plugin PATH", "--help"})
        EXPECT_TRUE(Has(r.out, "  " + std::string(option))) << option << "\n" << r.out;
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {{"", "no page given"},
                 {"--bogus page.html", "unknown option --bogus"},
                 {"--seconds", "--seconds needs N"},
                 {"--seconds -1 page.html", "--seconds needs a positive number"},
                 {"--snapshot-every 100 page.html", "--snapshot-every needs --snapshot"},
                 {"a.html b.html", "only one page at a time"}};
    for (const Case& c : cases) {
        r = Browser(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_TRUE(Has(r.err, std::string("quelix-browser: ") + c.message)) << c.args << "\n" << r.err;
        EXPECT_TRUE(Has(r.err, "usage: quelix-browser")) << c.args;
    }
}

TEST_F(BrowserProgramTest, PagesThatCannotBeShownAndUnwritableSnapshotsExitNonZero) {
    Outcome r = Browser("--seconds 0.1 " + Page("<p>no plug-in here</p>"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "has no plug-in element")) << r.err;

    r = Browser("--seconds 0.1 " + dir.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "it is a folder")) << r.err;

    r = Browser("--seconds 0.1 " + (dir / "none.html").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "cannot read")) << r.err;

    r = Browser("--seconds 0.1 --snapshot " + (dir / "no/such/folder/shot.png").string() + " " + Page(kEmbed));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Has(r.err, "shot.png")) << r.err;

    r = Browser("--seconds 0.1 --snapshot " + (dir / "shot.png").string() + " " + Page(kEmbed));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "shot.png"));
}

// Errors whose fileName and lineNumber throw, at the top and in a timer: reported,
// what the page printed before is kept, and the host stops as usual.
TEST_F(BrowserProgramTest, AScriptThrowingFromItsErrorsGettersLeavesTheHostRunning) {
    std::string page = Page(std::string(kEmbed) +
                            "<script>\n"
                            "console.log('printed first');\n"
                            "function Bad() { var e = new Error('bad');\n"
                            "  Object.defineProperty(e, 'fileName', {get: function () { throw e; }});\n"
                            "  Object.defineProperty(e, 'lineNumber', {get: function () { throw e; }});\n"
                            "  return e; }\n"
                            "setTimeout(function () { console.log('timer ran'); throw Bad(); }, 1);\n"
                            "throw Bad();\n"
                            "</script>\n");
    Outcome r = Browser("--seconds 0.3 " + page);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "printed first")) << r.out;
    EXPECT_TRUE(Has(r.out, "timer ran")) << r.out;
    EXPECT_TRUE(Has(r.out, "quelix-browser: stopped")) << r.out;
    EXPECT_TRUE(Has(r.err, "page.html: Error: bad")) << r.err;
    EXPECT_TRUE(Has(r.err, "timer: Error: bad")) << r.err;
}

// The plug-in grows its window over the status line and shrinks it again: the
// snapshot shows the page laid out around the small window, its status line whole.
TEST_F(BrowserProgramTest, TheSnapshotAfterAPluginWindowGrewAndShrankShowsThePageAndItsStatusLine) {
    std::string shot = (dir / "shot.png").string();
    std::string page = Page("<body onload=\"document.one.Resize('300', '200');\n"
                            "setTimeout(function () { document.one.Resize('50', '20'); }, 50)\">\n"
                            "<embed type=application/x-quelix name=one color=ff0000 width=100 height=50>\n");
    std::filesystem::create_directories(dir / "plugin" / "java");
    std::filesystem::copy_file(TEST_PLUGIN_PATH, dir / "plugin" / "libNPTestPlugin.so");
    std::filesystem::copy_file(std::string(TEST_CLASS_PATH) + "/TestPlugin.class", dir / "plugin" / "java" / "TestPlugin.class");
    Outcome r = Browser("--seconds 0.5 --snapshot " + shot + " " + page, (dir / "plugin" / "libNPTestPlugin.so").string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "status: window 8,8 300x200")) << r.out;
    qplatform::Pixels px = ReadPng(shot);
    ASSERT_EQ(px.width, 320);
    ASSERT_EQ(px.height, 8 + 20 + 8 + status_line::kHeight);
    EXPECT_TRUE(status_line::Shows(px, "window 8,8 50x20"));
    const RECT one{8, 8, 58, 28};
    int wrong = 0;
    for (int y = 0; y < px.height - status_line::kHeight; ++y)
        for (int x = 0; x < px.width; ++x)
            if (px.At(x, y) != (PtInRect(&one, POINT{x, y}) ? 0xFF0000u : 0xFFFFFFu) && wrong++ == 0)
                ADD_FAILURE() << "at (" << x << ", " << y << "): " << std::hex << px.At(x, y);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
