// quelix-browser run as a program: its command line, its exit statuses and what a
// page's scripts print, against the tests' own plug-in.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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

    Outcome Browser(const std::string& args) {
        std::string errFile = (dir / "stderr.txt").string();
        std::string cmd = std::string(BROWSER_PATH) + " --headless --plugin " + TEST_PLUGIN_PATH + " " + args +
                          " 2>" + errFile + " </dev/null";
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

}  // namespace
