// The page-script engine of the hosts: Duktape with what every page expects of
// its window (setTimeout, setInterval, clearTimeout, clearInterval, alert,
// console.log). Timers run on the platform's window timers, so they fire from
// the host's message loop; script errors are reported with file and line, and a
// script that runs too long is interrupted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "duktape.h"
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
};

// Raises a script error from a C function, blamed on the script line that called
// it. It does not return (it unwinds like longjmp, so no C++ object with a
// destructor may be alive in the calling frame).
duk_ret_t ThrowScriptError(duk_context* ctx, duk_errcode_t code, const char* message);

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

    // Timers not yet fired or cleared.
    size_t PendingTimers() const { return timers_.size(); }
    // Errors reported so far.
    int ErrorCount() const { return errors_; }

    // Reports the error value at the top of the stack and pops it.
    void ReportError(const std::string& where);
    // Reports a host-side message as a script error.
    void ReportMessage(const std::string& text);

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
    static LRESULT TimerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    duk_ret_t AddTimer(duk_context* ctx, bool repeat);
    void FireTimer(UINT_PTR id);
    bool Overrun() const;
    void Enter();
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
