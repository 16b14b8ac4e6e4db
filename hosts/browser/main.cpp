// quelix-browser: shows a page with its plug-in elements as a browser does,
// in a window when a display exists, headless otherwise.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "browser.h"
#include "command_line.h"
#include "desktop/desktop.h"
#include "interactive_desktop.h"
#include "page_loop.h"
#include "presenter.h"
#include "scripted_desktop.h"
#include "snapshot.h"
#include "stop_request.h"
#include "win/frame_trace.h"

namespace {

// Printed ahead of the option help both for --help (to standard output, status 0) and after a
// command-line error (to standard error, status 2).
const char kIntro[] =
    "usage: quelix-browser [options] PAGE.html\n"
    "Shows PAGE.html with its plug-in elements (EMBED type=\"application/x-quelix\") as a browser\n"
    "does: the plug-in module gets a window for each, its SRC stream, the status line, and the\n"
    "page's scripts drive it. Status line texts are printed with a time stamp. With a display the\n"
    "page shows in a window (mouse and keys go to the plug-in and to document.onkeydown) and the\n"
    "plug-in's message boxes, menus and dialogs are drawn in it and answered with mouse and keys;\n"
    "without one it runs headless. It stops on Ctrl-C, on closing the window or after --seconds.\n"
    "Exit status: 0 when the page ran and stopped, 1 when it could not be shown or a snapshot could\n"
    "not be written, 2 for a bad command line, 3 when the plug-in left memory or Java objects behind,\n"
    "4 when the script engine failed, 130 when stopped by Ctrl-C (SIGINT), 143 by SIGTERM.\n"
    "\n"
    "options:\n";

// Filled in by the handlers of OptionTable while the command line is parsed; only page is set
// afterwards, from the one word left over.
struct Options {
    std::string page;
    std::string snapshot;
    long snapshotEvery = 0;
    double seconds = 0;
    std::string answers;
    bool headless = false;
    std::string plugin;
    std::string frameTrace;
};

// The handlers keep a reference to o, so the table is only good while o lives; main keeps both in
// the same scope. The text helper makes a handler that stores the value as given and never fails.
std::vector<host::CommandOption> OptionTable(Options& o) {
    auto text = [](std::string* to) {
        return [to](const std::string& v, std::string*) {
            *to = v;
            return true;
        };
    };
    return {
        {"--snapshot", "FILE.png", "write the page's picture to FILE.png at exit (and see --snapshot-every)",
         text(&o.snapshot)},
        {"--snapshot-every", "MS", "also write it every MS milliseconds",
         [&o](const std::string& v, std::string* error) {
             // ParseNumber rejects anything outside 1 to 1e7; the fraction is then dropped, so
             // "2.5" gives a 2 ms period.
             double ms = 0;
             if (!host::ParseNumber(v, 1, 1e7, &ms)) {
                 *error = "--snapshot-every needs a number of milliseconds";
                 return false;
             }
             o.snapshotEvery = long(ms);
             return true;
         }},
        {"--seconds", "N", "stop N seconds after the page's window opened",
         [&o](const std::string& v, std::string* error) {
             // The lower bound of 1e-3 rejects zero and negatives, which leaves seconds at 0 only
             // when the option is absent; 0 means no time limit.
             if (!host::ParseNumber(v, 1e-3, 1e7, &o.seconds)) {
                 *error = "--seconds needs a positive number";
                 return false;
             }
             return true;
         }},
        {"--answers", "FILE",
         "answers for the boxes, menus and dialogs the page shows, one a line:\n"
         "  messagebox OK|CANCEL|YES|NO|<id>, menu <command id>, save <path>,\n"
         "  save-cancel, dialog <step>..., modeless <step>...\n"
         "with steps type:TEXT and press:ID (OK 1, Cancel 2); given, they answer\n"
         "in a window too, and nothing is drawn there",
         text(&o.answers)},
        {"--headless", "", "no window even when a display exists",
         [&o](const std::string&, std::string*) {
             o.headless = true;
             return true;
         }},
        {"--plugin", "PATH", "the plug-in module (default: libNPQuelix.so in the build's lib folder)", text(&o.plugin)},
        {"--frame-trace", "FILE",
         "note when each frame request leaves and when each frame's paint ends\n"
         "(with the process's CPU time), written to FILE at exit; for the\n"
         "latency benchmark",
         text(&o.frameTrace)},
    };
}

// Always returns 2, the exit status for a bad command line.
int Usage(const std::vector<host::CommandOption>& table, const std::string& error) {
    std::fprintf(stderr, "quelix-browser: %s\n%s%s", error.c_str(), kIntro, host::OptionsHelp(table).c_str());
    return 2;
}

// Resolves the running program through /proc/self/exe; when that fails it falls back to ".", so
// the default lib folder becomes ./../lib.
std::string ProgramDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// The host's own timer.
enum : UINT_PTR { kSnapshotTimer = 2 };
// Globals because HostWindowProc is a plain callback with no object to reach; main sets them only
// once the page has opened and clears the page afterwards.
std::string g_snapshot;
HWND g_page = nullptr;

// Never reset, so a failure of any write, periodic or final, makes the exit status 1.
bool g_snapshotFailed = false;

// Does nothing unless both a file and the page window are set, so a timer tick outside the open
// page writes nothing.
void Snapshot() {
    if (g_snapshot.empty() || !g_page) return;
    std::string error;
    if (!host::WriteWindowPng(g_page, g_snapshot, &error)) {
        std::fprintf(stderr, "quelix-browser: %s\n", error.c_str());
        g_snapshotFailed = true;
    }
}

// Every timer message is taken here; only the snapshot timer writes a picture.
LRESULT HostWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        if (wParam == kSnapshotTimer) Snapshot();
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    const std::vector<host::CommandOption> table = OptionTable(o);
    host::CommandLine line;
    std::string parseError;
    // Parsing starts at argument 1, after the program's name.
    if (!host::ParseCommandLine(table, argc, argv, 1, &line, &parseError)) return Usage(table, parseError);
    if (line.help) {
        std::printf("%s%s", kIntro, host::OptionsHelp(table).c_str());
        return 0;
    }
    if (line.words.empty()) return Usage(table, "no page given");
    if (line.words.size() > 1) return Usage(table, "only one page at a time");
    o.page = line.words[0];
    // Checked after parsing rather than in the handler, since the two options may come in either
    // order.
    if (o.snapshotEvery && o.snapshot.empty()) return Usage(table, "--snapshot-every needs --snapshot");
    host::CatchStopSignals();

    // Answers the page's boxes and dialogs from the --answers file; a file that cannot be read or
    // parsed stops with status 1, not 2.
    host::ScriptedDesktop desktop;
    if (!o.answers.empty()) {
        std::string text, error;
        if (!host::ReadWholeFile(o.answers, &text, &error) || !desktop.LoadAnswers(text, &error)) {
            std::fprintf(stderr, "quelix-browser: %s\n", error.c_str());
            return 1;
        }
    }
    qplatform::SetDesktop(&desktop);
    // Room for an hour of frames at the top rate.
    if (!o.frameTrace.empty()) qplatform::StartFrameTrace(size_t(100) * 3600);

    // The lib folder is found next to the program's own folder, e.g. a program in /opt/q/bin gives
    // /opt/q/bin/../lib.
    std::string lib = ProgramDir() + "/../lib";
    browser::BrowserOptions bo;
    bo.needsPlugin = true;
    bo.pluginPath = o.plugin.empty() ? lib + "/libNPQuelix.so" : o.plugin;
    // A bare module file name has an empty parent, so its classes are looked for in "java" under
    // the current folder; the module's own java folder comes before the lib one.
    std::string moduleDir = std::filesystem::path(bo.pluginPath).parent_path().string();
    bo.classPath = {moduleDir.empty() ? "java" : moduleDir + "/java", lib + "/java"};

    // With SIGPIPE ignored, writing to a closed pipe or socket returns an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);

    int status = 0;
    {
        // The window is shown as soon as the page has one, before the plug-in and the
        // scripts run; in it, whatever they show is drawn there, unless answers were given.
        std::unique_ptr<host::Presenter> presenter;
        // shown stays null while the Browser is being built, so the window title and key handler
        // check it before use.
        std::unique_ptr<host::InteractiveDesktop> interactive;
        browser::Browser* shown = nullptr;
        bo.onPageWindow = [&](HWND page) {
            // --seconds counts from here, before the plug-in and the page's scripts run: a
            // script that never ends is cut short at the end too.
            if (o.seconds > 0) host::StopAfter(o.seconds);
            host::PresenterOptions po;
            po.mode = o.headless ? host::PresentMode::Headless : host::PresentMode::Auto;
            po.title = shown && !shown->Title().empty() ? shown->Title() : "Quelix browser: " + o.page;
            // False when there is no browser yet or the page has no document.onkeydown handler.
            po.onKey = [&shown](int key) { return shown && shown->DeliverKey(key); };
            presenter = host::Presenter::Create(page, po);
            // The drawn, interactive desktop replaces the scripted one only with a display and no
            // answers file; answers always win.
            if (presenter->HasDisplay() && o.answers.empty()) {
                interactive = std::make_unique<host::InteractiveDesktop>(page, *presenter, desktop);
                qplatform::SetDesktop(interactive.get());
            }
        };
        // bo's callback refers to locals of this block by reference; b is declared after them, so
        // it is destroyed before they are.
        browser::Browser b(std::move(bo));
        shown = &b;
        std::string error;
        // On failure status becomes 1 and the run loop is skipped; the leak check below still
        // runs.
        const bool opened = b.Open(o.page, &error);
        if (!opened) {
            std::fprintf(stderr, "quelix-browser: %s\n", error.c_str());
            status = 1;
        } else {
            g_page = b.PageWindow();
            g_snapshot = o.snapshot;
            std::printf("quelix-browser: %s, %s\n", o.page.c_str(),
                        presenter->HasDisplay() ? "shown in a window" : "headless");
            std::fflush(stdout);

            WNDCLASSA wc{};
            wc.lpfnWndProc = HostWindowProc;
            wc.lpszClassName = "QuelixBrowserHost";
            RegisterClassA(&wc);
            // A hidden, zero-sized window that exists only to receive the snapshot timer through
            // HostWindowProc.
            HWND host = CreateWindowExA(0, "QuelixBrowserHost", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
            if (o.snapshotEvery) SetTimer(host, kSnapshotTimer, UINT(o.snapshotEvery), nullptr);

            // Returns on Ctrl-C or SIGTERM, on closing the window, or once --seconds have passed.
            host::RunUntilStopped(*presenter);
            // Paint what is still pending, so the last picture is the page as it stands.
            host::FinishPending();
            Snapshot();
            DestroyWindow(host);
            if (g_snapshotFailed) status = 1;
            g_page = nullptr;
        }
        // The scripted desktop is put back before the interactive one and the presenter are freed,
        // so the current desktop never refers to a freed object, and whatever the plug-in shows
        // during Close is answered by it.
        qplatform::SetDesktop(&desktop);
        interactive.reset();
        presenter.reset();
        if (opened) {
            b.Close();
            std::printf("quelix-browser: stopped\n");
        }
        // Checked after Close, so what the plug-in gives back while shutting down is not counted;
        // status 3 applies only when nothing failed earlier.
        if (b.LiveBlocks() || b.Java().GlobalReferences() || b.Java().LiveObjects()) {
            std::fprintf(stderr, "quelix-browser: the plug-in left %zu blocks, %d global references and %zu objects\n",
                         b.LiveBlocks(), b.Java().GlobalReferences(), b.Java().LiveObjects());
            if (!status) status = 3;
        }
    }
    qplatform::SetDesktop(nullptr);
    // The frame trace is written last, after the browser is gone; its failure gives status 1 only
    // when no other status is set.
    if (!o.frameTrace.empty()) {
        std::string error;
        if (!qplatform::WriteFrameTrace(o.frameTrace, &error)) {
            std::fprintf(stderr, "quelix-browser: %s\n", error.c_str());
            if (!status) status = 1;
        }
    }
    std::fflush(stdout);
    // Any failure status takes precedence over how the run was stopped; otherwise the status
    // reflects the stop, which by the intro is 130 for SIGINT, 143 for SIGTERM and 0 else.
    return status ? status : host::StopStatus();
}
