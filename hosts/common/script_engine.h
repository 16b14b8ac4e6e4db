// The page-script engine of the hosts: Duktape with what every page expects of
// its window (setTimeout, setInterval, clearTimeout, clearInterval, alert,
// console.log, window.onload, addEventListener on window and document for the
// page's load events). Timers run on the platform's window timers, so they fire from
// the host's message loop; script errors are reported with file and line, and a
// script that runs too long is interrupted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "duktape.h"
#include "stop_request.h"
#include "win/win.h"

namespace host {

struct ScriptOptions {
    HWND owner = nullptr;                     // owner of alert boxes
    std::string alertCaption = "Quelix";      // caption of alert boxes
    // console.log lines; by default written to standard output.
    std::function<void(const std::string&)> console;
    // Script errors as "FILE:LINE: MESSAGE"; by default written to standard error.
    std::function<void(const std::string&)> error;
    // Longest a single script run, timer callback or handler may take.
    uint32_t runawayMs = 10000;
    // Whether the host is stopping: a script running then is cut short, without an error.
    bool (*stopping)() = &StopRequested;
};

// The exit status of a host whose script engine failed beyond recovery.
constexpr int kScriptEngineFailed = 4;

// Raises a script error from a C function, blamed on the script line that called
// it (the engine's errors are C++ exceptions: the calling frame's objects are
// destroyed as it unwinds). It does not return.
[[noreturn]] void ThrowScriptError(duk_context* ctx, duk_errcode_t code, const std::string& message);

// A script value as text for a host call: its toString runs as it would in the
// page, and when that throws, the error goes on to the calling script.
std::string ScriptText(duk_context* ctx, duk_idx_t index);

class ScriptEngine {
public:
    explicit ScriptEngine(ScriptOptions options = {});
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // For defining the host's own objects (document, plug-in objects, ...).
    duk_context* Context() { return ctx_; }
    static ScriptEngine* From(duk_context* ctx);

    // Runs code whose first character stands at `line` of `file`, so errors name
    // the page's own lines. False when it failed (the error is reported).
    bool Run(const std::string& code, const std::string& file, int line = 1);

    // Calls the function at the top of the value stack with `nargs` arguments
    // pushed after it, under the runaway guard; leaves nothing on the stack.
    // False when it threw (the error is reported, naming `where`).
    bool Call(int nargs, const std::string& where);

    // Pushes the value at `path` from the global object (undefined where a step is
    // no object), each step read in a protected call: a getter may throw. False
    // when one did (the error is reported, naming `where`; nothing is pushed).
    bool GetGlobal(const std::vector<std::string>& path, const std::string& where);

    // Makes the BODY's onload text the window's onload handler, as a browser does
    // when it reaches the BODY (a script after it may set window.onload again: the
    // two are one). False when it does not compile (the error is reported).
    bool SetBodyOnload(const std::string& code, const std::string& file, int line);
    // The page is read: runs its load handlers in a browser's order, DOMContentLoaded
    // listeners of document and then of window, window.onload, then window's load
    // listeners, each in the order added. A stop request ends them between two.
    void RunLoadHandlers();

    // How deep script runs may nest (a script calling into a module that runs
    // script again): a run beyond it is refused as a script error.
    static constexpr int kMaxNesting = 64;

    // Timers not yet fired or cleared.
    size_t PendingTimers() const { return timers_.size(); }
    // Errors reported so far.
    int ErrorCount() const { return errors_; }

    // Reports the error value at the top of the stack and pops it.
    void ReportError(const std::string& where);
    // Reports a host-side message as a script error.
    void ReportMessage(const std::string& text);
    // "FILE:LINE" of the script line running now (the innermost with a line), or
    // `otherwise` when no script runs.
    std::string CurrentPlace(const std::string& otherwise);

private:
    struct Timer {
        bool repeat = false;
    };
    friend int ::quelix_duk_exec_timeout(void* udata);
    static duk_ret_t SetTimeout(duk_context* ctx);
    static duk_ret_t SetInterval(duk_context* ctx);
    static duk_ret_t ClearTimer(duk_context* ctx);
    static duk_ret_t Alert(duk_context* ctx);
    static duk_ret_t ConsoleLog(duk_context* ctx);
    static duk_ret_t AddEventListener(duk_context* ctx);
    static duk_ret_t RemoveEventListener(duk_context* ctx);
    // Calls the listeners of `type` on `target` ("window" or "document") as they were when it began.
    void Dispatch(const char* target, const char* type);
    static LRESULT TimerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    duk_ret_t AddTimer(duk_context* ctx, bool repeat);
    void FireTimer(UINT_PTR id);
    bool Overrun() const;
    bool Stopping() const { return options_.stopping && options_.stopping(); }
    // False when runs nest too deep (reported, naming `where`).
    bool Enter(const std::string& where);
    void Leave();

    ScriptOptions options_;
    duk_context* ctx_ = nullptr;
    HWND timerWindow_ = nullptr;
    std::map<UINT_PTR, Timer> timers_;
    UINT_PTR nextTimer_ = 1;
    int depth_ = 0;
    uint64_t deadline_ = 0;  // steady-clock milliseconds
    bool overran_ = false;
    int errors_ = 0;
};

}  // namespace host
