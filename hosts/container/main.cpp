// quelix-container: what an ActiveX host does for the controls. "register MODULE" and
// "unregister MODULE" run a module's self-registration; "PAGE.html" shows a page's
// <object> controls, created through the registry, with the page's scripts.
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "com/olectl.h"
#include "command_line.h"
#include "hosted_control.h"
#include "interactive_desktop.h"
#include "page_loop.h"
#include "page_objects.h"
#include "page_reader.h"
#include "presenter.h"
#include "script_engine.h"
#include "scripted_desktop.h"
#include "snapshot.h"
#include "stop_request.h"
#include "urlmon/url_fetcher.h"
#include "win/system.h"

namespace {

// Usage text, printed before the option table's help both on a bad command line and for help; the
// exit statuses it lists are the ones ShowPage and main return.
const char kIntro[] =
    "usage: quelix-container register MODULE\n"
    "       quelix-container unregister MODULE\n"
    "       quelix-container [options] PAGE.html\n"
    "Runs a module's self-registration, or shows PAGE.html with its <object> controls, created\n"
    "through the registry ($QUELIX_REGISTRY, or ~/.config/quelix/registry.db), and its scripts.\n"
    "Exit status: 0 when the page ran and stopped, 1 when it could not be shown (no <object>, no\n"
    "control created), every call of the page to its controls failed or a snapshot could not be\n"
    "written, 2 for a bad command line, 3 when a module did not unload, 4 when the script engine\n"
    "failed, 130 when stopped by Ctrl-C (SIGINT), 143 by SIGTERM.\n"
    "\n"
    "options:\n";

// Eight hex digits, followed by " (NAME)" only when HResultName gives a non-empty name; for
// example hr 5 with no name prints "0x00000005". snprintf cuts a result that would pass 80 bytes.
std::string HrText(HRESULT hr) {
    char buf[80];
    const char* name = qplatform::HResultName(hr);
    snprintf(buf, sizeof buf, "0x%08X%s%s%s", (unsigned)hr, *name ? " (" : "", name, *name ? ")" : "");
    return buf;
}

// Resolves the module to an absolute path before COM starts, so a missing file fails with no COM
// setup. It then loads the module, finds the entry for the verb, calls it and prints its HRESULT.
// It returns 1 on any failure and 0 when the entry succeeds, and every path after CoInitialize
// ends with CoUninitialize.
int SelfRegister(const char* verb, const char* module) {
    char full[4096];
    if (!realpath(module, full)) {
        fprintf(stderr, "quelix-container: no such module: %s\n", module);
        return 1;
    }
    CoInitialize(nullptr);
    HMODULE h = LoadLibraryA(full);
    if (!h) {
        fprintf(stderr, "quelix-container: cannot load %s%s\n", full,
                GetLastError() == ERROR_DLL_INIT_FAILED ? ": its initialisation failed" : "");
        CoUninitialize();
        return 1;
    }
    // Every verb other than "register" selects DllUnregisterServer; main passes only "register" or
    // "unregister".
    const char* entry = strcmp(verb, "register") == 0 ? "DllRegisterServer" : "DllUnregisterServer";
    auto fn = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(h, entry));
    int rc = 1;
    if (!fn) {
        fprintf(stderr, "quelix-container: %s has no %s\n", full, entry);
    } else {
        HRESULT hr = fn();
        printf("%s: %s\n", entry, HrText(hr).c_str());
        // FAILED tests only the sign bit, so a non-negative success code such as S_FALSE gives 0.
        rc = FAILED(hr) ? 1 : 0;
    }
    // The module is freed before COM is uninitialised.
    FreeLibrary(h);
    CoUninitialize();
    return rc;
}

// Window procedure of the page: WM_PAINT fills the whole client area white, with a brush made and
// deleted on each paint; every other message goes to DefWindowProcA.
LRESULT PageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &r, white);
        DeleteObject(white);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// An element's width or height; more than a window holds is clipped (cut set).
int Dimension(const std::string* text, bool* cut) {
    // An absent attribute gives 0, the control's own extent. strtol stops at the first non-digit,
    // so "300px" gives 300 and "auto" gives 0.
    long v = text ? strtol(text->c_str(), nullptr, 10) : 0;
    if (v > QUELIX_MAX_WINDOW_SIZE) *cut = true;
    // Only the upper bound cuts; INT_MIN just keeps the long-to-int narrowing in range, so
    // negative values pass through. *cut is set but never cleared, so one flag can serve both
    // width and height.
    return int(std::clamp<long>(v, INT_MIN, QUELIX_MAX_WINDOW_SIZE));
}

// Filled by OptionTable's handlers and by main. A seconds value of -1 means no --seconds was
// given: there is no StopAfter, and the loop runs until stopped.
struct Options {
    std::string page;
    double seconds = -1;
    bool refuseResize = false;
    bool headless = false;
    std::string snapshot;
    std::string answers;
};

// The handlers write through pointers into o, so the table must not be used after o is gone; main
// keeps both in one scope. text stores the option's value and flag sets true.
std::vector<host::CommandOption> OptionTable(Options& o) {
    auto text = [](std::string* to) {
        return [to](const std::string& v, std::string*) {
            *to = v;
            return true;
        };
    };
    auto flag = [](bool* to) {
        return [to](const std::string&, std::string*) {
            *to = true;
            return true;
        };
    };
    return {
        {"--seconds", "N", "stop N seconds after the page's scripts began (0: once the page has run)",
         [&o](const std::string& v, std::string* error) {
             if (!host::ParseNumber(v, 0, 1e7, &o.seconds)) {
                 *error = "--seconds wants a number of seconds, not " + v;
                 return false;
             }
             return true;
         }},
        {"--refuse-resize", "", "refuse the controls' size requests", flag(&o.refuseResize)},
        {"--headless", "", "no window even when a display exists", flag(&o.headless)},
        {"--snapshot", "FILE.png", "write the page's picture to FILE.png at exit", text(&o.snapshot)},
        {"--answers", "FILE",
         "answers for the boxes, menus and dialogs the controls show, one a line:\n"
         "  messagebox OK|CANCEL|YES|NO|<id>, menu <command id>, save <path>,\n"
         "  save-cancel, dialog <step>..., modeless <step>...\n"
         "with steps type:TEXT and press:ID (OK 1, Cancel 2)",
         text(&o.answers)},
    };
}

// Writes the error, the intro and the option help to stderr, and returns 2, the status for a bad
// command line.
int Usage(const std::vector<host::CommandOption>& table, const std::string& error) {
    fprintf(stderr, "quelix-container: %s\n%s%s", error.c_str(), kIntro, host::OptionsHelp(table).c_str());
    return 2;
}

// Reads the page and the answers, starts COM and the desktop, lays out the <object> elements and
// makes the page window. It then creates the controls, runs the scripts and the loop, and writes
// the snapshot. After tearing down, it unloads the server modules. It returns the exit status.
int ShowPage(const Options& opt) {
    host::Page page;
    std::string error;
    if (!host::ReadPageFile(opt.page, &page, &error)) {
        fprintf(stderr, "quelix-container: %s\n", error.c_str());
        return 1;
    }
    // Whatever the controls show in message boxes is printed.
    host::ScriptedDesktop desktop;
    if (!opt.answers.empty()) {
        std::string text;
        // Short-circuits: if the file can't be read, LoadAnswers is not called, and error holds
        // whichever step failed.
        if (!host::ReadWholeFile(opt.answers, &text, &error) || !desktop.LoadAnswers(text, &error)) {
            fprintf(stderr, "quelix-container: %s\n", error.c_str());
            return 1;
        }
    }
    CoInitialize(nullptr);
    // The scripted desktop answers first; it is replaced below when a display exists.
    qplatform::SetDesktop(&desktop);
    // The controls' downloads by a relative address read beside the page.
    qplatform::SetDocumentUrl(qplatform::FileUrl(opt.page));
    auto say = [](const std::string& line) {
        printf("%s\n", line.c_str());
        fflush(stdout);
    };
    container::HostOptions hostOptions{opt.refuseResize, say};

    // The page's layout: objects side by side, wrapping at 800 pixels.
    const int kMargin = 8, kWrap = 800;
    std::vector<container::ObjectElement> objectElements;
    std::vector<int> objectLines;
    // objectLines is kept parallel to objectElements by index, for the warnings at control
    // creation.
    for (const host::PageElement& e : page.elements) {
        if (e.tag != "object") continue;
        objectLines.push_back(e.line);
        container::ObjectElement s;
        if (const std::string* id = e.Find("id")) s.id = *id;
        if (const std::string* cls = e.Find("classid")) s.classid = *cls;
        bool cut = false;
        // Width and height share one flag, so an element gets at most one warning.
        s.width = Dimension(e.Find("width"), &cut);
        s.height = Dimension(e.Find("height"), &cut);
        if (cut)
            fprintf(stderr, "quelix-container: warning: %s:%d: the object is larger than a window holds (%d x %d): clipped\n",
                    opt.page.c_str(), e.line, QUELIX_MAX_WINDOW_SIZE, QUELIX_MAX_WINDOW_SIZE);
        s.params = e.params;
        objectElements.push_back(std::move(s));
    }
    if (objectElements.empty()) {
        fprintf(stderr, "quelix-container: %s has no <object> element: no control to show\n", opt.page.c_str());
        qplatform::SetDesktop(nullptr);
        CoUninitialize();
        return 1;
    }
    // Objects without a size take 100 x 50. Three 300-wide objects go at x 8 and 316; the third
    // would end at 624 + 300 = 924 > 800, so it wraps to x 8 at y 8 + rowHeight + 8. The x >
    // kMargin test keeps an object wider than 800 on an empty row instead of wrapping again. The
    // page is at least 320 x 240.
    int x = kMargin, y = kMargin, rowHeight = 0, pageW = 320, pageH = 240;
    std::vector<POINT> places;
    for (const auto& s : objectElements) {
        int w = s.width > 0 ? s.width : 100, hgt = s.height > 0 ? s.height : 50;
        if (x > kMargin && x + w > kWrap) {
            x = kMargin;
            y += rowHeight + kMargin;
            rowHeight = 0;
        }
        places.push_back({x, y});
        x += w + kMargin;
        rowHeight = std::max(rowHeight, hgt);
        pageW = std::max(pageW, x);
        pageH = std::max(pageH, y + rowHeight + kMargin);
    }

    WNDCLASSA wc{};
    wc.lpfnWndProc = PageProc;
    wc.lpszClassName = "QuelixContainerPage";
    RegisterClassA(&wc);
    HWND top = CreateWindowExA(0, wc.lpszClassName, page.title.c_str(), WS_VISIBLE, 0, 0, pageW, pageH, nullptr,
                               nullptr, nullptr, nullptr);
    host::PresenterOptions po;
    po.mode = opt.headless ? host::PresentMode::Headless : host::PresentMode::Auto;
    po.title = page.title.empty() ? "quelix-container" : page.title;
    // Headless when asked; otherwise Auto lets the presenter decide whether to show a window.
    auto presenter = host::Presenter::Create(top, po);
    // In a window, the controls' boxes and dialogs are drawn there.
    std::unique_ptr<host::InteractiveDesktop> interactive;
    // The interactive desktop is given the scripted one, and it replaces that one as the
    // platform's desktop.
    if (presenter->HasDisplay()) {
        interactive = std::make_unique<host::InteractiveDesktop>(top, *presenter, desktop);
        qplatform::SetDesktop(interactive.get());
    }

    int rc = 0;
    {
        // This scope destroys the controls, objects and engine before the desktop is reset and the
        // window destroyed.
        host::ScriptOptions so;
        so.owner = top;
        so.runawayMs = 5000;
        // Line by line also into a file or a pipe, as the controls' own lines.
        so.console = say;
        host::ScriptEngine engine(so);
        container::PageObjects objects(&engine);
        std::vector<std::unique_ptr<container::HostedControl>> controls;
        for (size_t i = 0; i < objectElements.size(); ++i) {
            // places was built from objectElements, so index i matches in both.
            auto c = std::make_unique<container::HostedControl>(objectElements[i], hostOptions);
            std::string id = objectElements[i].id;
            // The handler holds objects by reference; it is cleared before each Teardown below so
            // no event outlives objects.
            c->SetEventHandler([&objects, id](const std::string& name, const std::vector<container::Value>& args) {
                objects.Fire(id, name, args);
            });
            // A control that fails is still torn down to release what it made, and its id is bound
            // to no control.
            if (!c->Create(top, places[i].x, places[i].y)) {
                std::string where = opt.page + ":" + std::to_string(objectLines[i]);
                fprintf(stderr, "quelix-container: warning: %s: %s\n", where.c_str(), c->error().c_str());
                c->Teardown();
                objects.Bind(nullptr, id);
                continue;
            }
            objects.Bind(c.get(), id);
            controls.push_back(std::move(c));
        }
        // A page none of whose controls could be made shows nothing: an error, not a page.
        if (controls.empty()) {
            fprintf(stderr, "quelix-container: %s: none of its %zu controls could be created\n", opt.page.c_str(),
                    objectElements.size());
            // A nonzero rc also skips the scripts, the load handlers, the loop and the snapshot,
            // since all of them test !rc.
            rc = 1;
        }
        // --seconds counts from here, the start of the page's scripts: a script that never
        // ends is cut short at the end too.
        if (opt.seconds > 0) host::StopAfter(opt.seconds);
        // The BODY's onload becomes window.onload where the BODY starts, among the scripts.
        auto reachBody = [&](size_t scriptsBefore) {
            if (scriptsBefore == page.onloadScriptsBefore && !page.onload.empty())
                engine.SetBodyOnload(page.onload, opt.page, page.onloadLine);
        };
        size_t index = 0;
        // When rc is set, the loop walks an empty vector; otherwise it walks a copy of
        // page.scripts.
        for (const host::PageScript& s : rc ? std::vector<host::PageScript>() : page.scripts) {
            if (host::StopRequested()) break;  // the rest of the page is not read
            reachBody(index++);
            std::string code = s.code;
            if (!s.src.empty()) {
                // Everything up to and including the last '/'. A page with no '/' gives npos + 1 =
                // 0, so dir is empty and src is read relative to the current directory.
                std::string dir = opt.page.substr(0, opt.page.find_last_of('/') + 1);
                std::string path = s.src[0] == '/' ? s.src : dir + s.src;
                // An unreadable script is reported through the engine and skipped; the scripts
                // after it still run.
                if (!host::ReadScriptFile(path, page, &code, &error)) {
                    engine.ReportMessage(error);
                    continue;
                }
            }
            // A script with both for and event attributes becomes that object's event handler
            // instead of running now.
            if (!s.forId.empty() && !s.event.empty()) objects.AddHandler(s.forId, s.event, code, opt.page, s.line);
            else engine.Run(code, s.src.empty() ? opt.page : s.src, s.line);
        }
        // index reaches the total only when the loop wasn't broken by a stop.
        if (!rc && index == page.scripts.size()) reachBody(index);
        if (!rc && !host::StopRequested()) engine.RunLoadHandlers();

        // --seconds 0 stops once the page has run; otherwise the loop waits for the next
        // message, timer or socket event, so the host idles with its controls.
        if (!rc && opt.seconds != 0) host::RunUntilStopped(*presenter);
        // Taken after the loop and before teardown, so the picture still holds the controls.
        if (!rc && !opt.snapshot.empty() && !host::WriteWindowPng(top, opt.snapshot, &error)) {
            fprintf(stderr, "quelix-container: %s\n", error.c_str());
            rc = 1;
        }
        // Only controls that were created count.
        int calls = 0, failed = 0;
        for (const auto& c : controls) {
            calls += c->MethodCalls();
            failed += c->FailedMethodCalls();
        }
        // A page none of whose calls reached its controls showed nothing it meant to.
        if (!rc && calls > 0 && failed == calls) {
            fprintf(stderr, "quelix-container: %s: every one of its %d calls to its controls failed\n",
                    opt.page.c_str(), calls);
            rc = 1;
        }
        // Deactivate, close and release every control in page order; no event
        // reaches the page any more.
        for (auto& c : controls) {
            c->SetEventHandler(nullptr);
            c->Teardown();
        }
        controls.clear();
    }
    // The scripted desktop goes back in before the interactive one is freed, so the platform never
    // holds a freed desktop.
    qplatform::SetDesktop(&desktop);
    interactive.reset();
    presenter.reset();
    DestroyWindow(top);
    // Any module whose DllCanUnloadNow answers other than S_OK sets status 3, over an earlier 1.
    for (const auto& m : qplatform::UnloadServerModules()) {
        if (m.canUnloadNow != S_OK) {
            fprintf(stderr, "quelix-container: module %s did not unload: DllCanUnloadNow answered %s\n",
                    m.path.c_str(), HrText(m.canUnloadNow).c_str());
            rc = 3;
        }
    }
    // desktop is local to this function, so the platform's pointer is cleared before return.
    qplatform::SetDesktop(nullptr);
    CoUninitialize();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    const std::vector<host::CommandOption> table = OptionTable(opt);
    // register and unregister are recognised only as the first word, before option parsing, and
    // need exactly one MODULE after them.
    if (argc >= 2 && (strcmp(argv[1], "register") == 0 || strcmp(argv[1], "unregister") == 0)) {
        if (argc == 2) return Usage(table, std::string(argv[1]) + " needs the MODULE to " + argv[1]);
        if (argc > 3) return Usage(table, std::string(argv[1]) + " takes one MODULE");
        return SelfRegister(argv[1], argv[2]);
    }
    host::CommandLine line;
    std::string error;
    if (!host::ParseCommandLine(table, argc, argv, 1, &line, &error)) return Usage(table, error);
    if (line.help) {
        printf("%s%s", kIntro, host::OptionsHelp(table).c_str());
        return 0;
    }
    if (line.words.empty()) return Usage(table, "no page given");
    if (line.words.size() > 1) return Usage(table, "only one page at a time");
    opt.page = line.words[0];
    // Signals are caught only for a page, not for self-registration.
    host::CatchStopSignals();
    const int rc = ShowPage(opt);
    // A nonzero status from ShowPage wins; otherwise the status comes from how the page was
    // stopped.
    return rc ? rc : host::StopStatus();
}
