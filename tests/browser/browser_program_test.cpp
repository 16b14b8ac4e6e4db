// quelix-browser run as a program: its command line, its exit statuses and what a
// page's scripts print, against the tests' own plug-in.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_process.h"
#include "hostile_pages.h"
#include "status_line_picture.h"
#include "png_pixels.h"
#include "temp_folder.h"

namespace {

const char kEmbed[] = "<embed type=application/x-quelix name=one width=20 height=20>\n";

class BrowserProgramTest : public ::testing::Test {
protected:

    std::string Page(const std::string& html) {
        std::string path = (dir / "page.html").string();
        std::ofstream(path) << html;
        return path;
    }

    // The plug-in may be a copy with its Java class in the java folder beside it, where the host looks.
    CommandRun Browser(const std::string& args, const std::string& plugin = TEST_PLUGIN_PATH) {
        return RunCommandLine(std::string(BROWSER_PATH) + " --headless --plugin " + plugin + " " + args,
                              (dir / "stderr.txt").string());
    }

    // The tests' plug-in copied with its Java class into the java folder beside it, where the host looks.
    std::string PluginWithClass() {
        std::filesystem::create_directories(dir / "plugin" / "java");
        std::filesystem::copy_file(TEST_PLUGIN_PATH, dir / "plugin" / "libNPTestPlugin.so");
        std::filesystem::copy_file(std::string(TEST_CLASS_PATH) + "/TestPlugin.class",
                                   dir / "plugin" / "java" / "TestPlugin.class");
        return (dir / "plugin" / "libNPTestPlugin.so").string();
    }

    HostRun Run(const std::vector<std::string>& args, std::function<bool(pid_t)> whileRunning = nullptr,
                const std::string& plugin = TEST_PLUGIN_PATH) {
        HostRunOptions o;
        o.boundSeconds = 20;
        o.args = {BROWSER_PATH, "--headless", "--plugin", plugin};
        o.args.insert(o.args.end(), args.begin(), args.end());
        o.outFile = (dir / "stdout.txt").string();
        o.errFile = (dir / "stderr.txt").string();
        o.whileRunning = std::move(whileRunning);
        return RunHost(o);
    }

    // The host as the shared hostile pages run it.
    hostile_pages::Host Hostile() {
        return {kEmbed, dir.string(), [this](const std::string& html) { return Page(html); },
                [this](const std::vector<std::string>& args, std::function<bool(pid_t)> whileRunning) {
                    return Run(args, std::move(whileRunning));
                },
                [](const std::string& src) { return "cannot load the script " + src + ": "; }};
    }

    const TempFolder folder_{"browser_program"};
    const std::filesystem::path dir = folder_.path();
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(BrowserProgramTest, TheCommandLineComesFromTheOptionTable) {
    CommandRun r = Browser("--help");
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
                 {"-x page.html", "unknown option -x"},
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
    CommandRun r = Browser("--seconds 0.1 " + Page("<p>no plug-in here</p>"));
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

    r = Browser("--seconds 0.1 --frame-trace " + (dir / "no/such/folder/trace.txt").string() + " " + Page(kEmbed));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Has(r.err, "trace.txt")) << r.err;

    // Plug-in elements there are, but the plug-in takes none of them.
    r = Browser("--seconds 0.1 " + Page("<embed type=application/x-quelix name=a refuse=1>\n"
                                        "<embed type=application/x-quelix name=b refuse=1>\n"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Has(r.err, "the plug-in refused the element on line 1")) << r.err;
    EXPECT_TRUE(Has(r.err, "the plug-in took none of the 2 plug-in elements")) << r.err;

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
    CommandRun r = Browser("--seconds 0.3 " + page);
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
    CommandRun r = Browser("--seconds 0.5 --snapshot " + shot + " " + page, PluginWithClass());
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

TEST_F(BrowserProgramTest, EndlessAndDeepPagesAndScriptsAreRefusedWithinTimeAndMemory) {
    hostile_pages::CheckEndlessAndDeepPagesAreRefusedWithinTimeAndMemory(Hostile());
}

TEST_F(BrowserProgramTest, SigtermStopsAHostReadingAFifoThatSendsNothing) {
    hostile_pages::CheckSigtermStopsAHostReadingAFifoThatSendsNothing(Hostile());
}

// A page saved as UTF-16 with its mark (an editor's "Unicode"), and one declaring
// Shift_JIS: each runs, its title and strings as written.
TEST_F(BrowserProgramTest, PagesInUtf16OrShiftJisAreReadAsABrowserReadsThem) {
    const std::string camera = "\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9", cameraSjis = "\x83\x4A\x83\x81\x83\x89";
    std::string ascii = std::string("<title>T</title>") + kEmbed + "<script>console.log('title ' + document.title);</script>";
    std::string utf16 = "\xFF\xFE";
    for (char c : ascii) utf16 += c == 'T' && utf16.size() < 20 ? std::string("\xE9\x30", 2) : std::string{c, '\0'};
    std::string sjis = "<meta charset=\"shift_jis\"><title>" + cameraSjis + "</title>" + kEmbed +
                       "<script>console.log('title ' + document.title + ', ' + '" + cameraSjis + "\\\\');</script>";
    struct Case {
        const char* name;
        std::string bytes, printed;
    } cases[] = {{"UTF-16", utf16, "title \xE3\x83\xA9"}, {"Shift_JIS", sjis, "title " + camera + ", " + camera + "\\"}};
    for (const Case& c : cases) {
        std::string page = (dir / "page.html").string();
        std::ofstream(page, std::ios::binary) << c.bytes;
        HostRun r = Run({"--seconds", "0.2", page});
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_TRUE(Has(r.out, c.printed + "\n")) << c.name << "\n" << r.out;
    }
}

// The plug-in takes its element's texts in the system's code page, whatever the page's:
// a Shift_JIS page's bytes as they stand on a Japanese system, '?' where a text has no place.
TEST_F(BrowserProgramTest, ThePluginTakesItsElementsTextsInTheSystemsCodePage) {
    const std::string camera = "\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9", cameraSjis = "\x83\x4A\x83\x81\x83\x89";
    auto page = [](const std::string& charset, const std::string& title) {
        return "<meta charset=\"" + charset + "\"><embed type=application/x-quelix name=one title=\"" + title +
               "\" width=20 height=20>\n";
    };
    struct Case {
        const char* locale;
        std::string bytes, given;
    } cases[] = {{"ja_JP.UTF-8", page("shift_jis", cameraSjis), cameraSjis},
                 {"ja_JP.UTF-8", page("utf-8", camera), cameraSjis},
                 {"en_US.UTF-8", page("utf-8", "caf\xC3\xA9 " + camera), "caf\xE9 ???"},
                 {"C.UTF-8", page("windows-1252", "caf\xE9"), "caf\xE9"}};
    const char* outer = getenv("LC_ALL");
    const std::string before = outer ? outer : "";
    for (const Case& c : cases) {
        std::string path = (dir / "page.html").string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        setenv("LC_ALL", c.locale, 1);
        HostRun r = Run({"--seconds", "0.2", path});
        EXPECT_EQ(r.status, 0) << c.locale << "\n" << r.err;
        EXPECT_TRUE(Has(r.out, " title=" + c.given + " ")) << c.locale << "\n" << r.out;
    }
    if (outer)
        setenv("LC_ALL", before.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// A page that starts its plug-in the usual ways: window.onload, load and
// DOMContentLoaded listeners run in a browser's order, once the plug-in has its window.
TEST_F(BrowserProgramTest, WindowOnloadAndLoadListenersRunInABrowsersOrderOnceThePluginHasItsWindow) {
    std::string page = Page(std::string(kEmbed) +
                            "<script>\n"
                            "window.addEventListener('load', function () { console.log('load listener'); });\n"
                            "document.addEventListener('DOMContentLoaded', function () { console.log('ready'); });\n"
                            "window.onload = function () { console.log('onload'); document.one.Resize('60', '30'); };\n"
                            "</script>\n");
    HostRun r = Run({"--seconds", "0.5", page}, nullptr, PluginWithClass());
    EXPECT_EQ(r.status, 0) << r.err;
    size_t at = 0;
    for (const char* line : {"ready\n", "onload\n", "load listener\n"}) {
        size_t found = r.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << r.out;
        at = found;
    }
    EXPECT_TRUE(Has(r.out, "status: window 8,8 60x30")) << r.out;
}

// A display of its own: an X server on a display number it picks.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xwininfo", X_OK) != 0 || pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its number once it listens, then a newline in a write of its own:
        // the pipe stays open until that newline, or the second write fails and the server
        // exits, leaving its number to another test's server.
        std::string number;
        char c = 0;
        while (number.size() < 16) {
            const ssize_t n = read(fds[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (c == '\n' && !number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return name_; }
    // The names of its windows, as an outside tool lists them.
    std::string WindowNames() const {
        std::string out;
        FILE* p = popen(("/usr/bin/xwininfo -display " + name_ + " -root -tree 2>/dev/null").c_str(), "r");
        if (!p) return out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
        return out;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// In a window, the browser's title is the page's <title>, not the path of the page
// (which may be a temporary copy); a page without one keeps the path.
TEST_F(BrowserProgramTest, TheWindowShowsThePagesTitle) {
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "no Xvfb and xwininfo here";
    struct Case {
        std::string html, title;
    } cases[] = {{"<title>Camera 7 at the gate</title>" + std::string(kEmbed), "\"Camera 7 at the gate\""},
                 {kEmbed, "\"Quelix browser: " + (dir / "page.html").string() + "\""}};
    const char* outer = getenv("DISPLAY");
    const std::string before = outer ? outer : "";
    setenv("DISPLAY", display.Name().c_str(), 1);
    for (const Case& c : cases) {
        std::string page = Page(c.html);
        HostRunOptions o;
        o.args = {BROWSER_PATH, "--plugin", TEST_PLUGIN_PATH, "--seconds", "60", page};
        o.outFile = (dir / "stdout.txt").string();
        o.errFile = (dir / "stderr.txt").string();
        o.boundSeconds = 90;
        std::string names;
        o.whileRunning = [&](pid_t) {
            // Once the host says its window is shown, the window is on the server: its
            // names are read then, a few times, not in a loop that loads the machine.
            for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(50);
                 std::chrono::steady_clock::now() < end && !Has(names, c.title);) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                std::ifstream out(o.outFile);
                const std::string said((std::istreambuf_iterator<char>(out)), {});
                if (Has(said, "headless")) break;
                if (Has(said, "shown in a window")) names = display.WindowNames();
            }
            return true;  // then stopped
        };
        HostRun r = RunHost(o);
        EXPECT_TRUE(Has(r.out, "shown in a window")) << r.out << r.err;
        EXPECT_TRUE(Has(names, c.title)) << c.title << "\n" << names;
    }
    if (outer)
        setenv("DISPLAY", before.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// A display that cannot be reached is said once, and the page still runs.
TEST_F(BrowserProgramTest, ADisplayThatCannotBeOpenedIsSaidAndThePageRunsHeadless) {
    HostRunOptions o;
    o.args = {BROWSER_PATH, "--plugin", TEST_PLUGIN_PATH, "--seconds", "0.2", Page(kEmbed)};
    o.outFile = (dir / "stdout.txt").string();
    o.errFile = (dir / "stderr.txt").string();
    const char* outer = getenv("DISPLAY");
    const std::string before = outer ? outer : "";
    setenv("DISPLAY", (dir / "no-such-display").c_str(), 1);
    HostRun r = RunHost(o);
    if (outer)
        setenv("DISPLAY", before.c_str(), 1);
    else
        unsetenv("DISPLAY");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "headless")) << r.out;
    EXPECT_TRUE(Has(r.err, "no window could be opened on the display (")) << r.err;
    EXPECT_TRUE(Has(r.err, "): the page runs headless\n")) << r.err;
}

}  // namespace
