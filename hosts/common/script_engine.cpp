#include "script_engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "desktop/desktop.h"

namespace {

// The runaway guard reads real time: a script that never returns also stops the
// message loop, so the platform clock (manual in tests) would never move.
uint64_t SteadyMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

const char kTimerClass[] = "QuelixScriptTimers";
const char kTimersKey[] = "timers";

std::map<HWND, host::ScriptEngine*>& TimerWindows() {
    static std::map<HWND, host::ScriptEngine*> windows;
    return windows;
}

void Fatal(void*, const char* msg) {
    std::fprintf(stderr, "script engine: fatal error: %s\n", msg ? msg : "(none)");
    std::abort();
}

}  // namespace

extern "C" int quelix_duk_exec_timeout(void* udata) {
    auto* engine = static_cast<host::ScriptEngine*>(udata);
    return engine && engine->Overrun() ? 1 : 0;
}

namespace host {

duk_ret_t ThrowScriptError(duk_context* ctx, duk_errcode_t code, const char* message) {
    // No C file and line: Duktape then blames the innermost script function.
    duk_error_raw(ctx, code, nullptr, 0, "%s", message);
    return 0;
}

ScriptEngine::ScriptEngine(ScriptOptions options) : options_(std::move(options)) {
    ctx_ = duk_create_heap(nullptr, nullptr, nullptr, this, Fatal);

    WNDCLASSA wc{};
    wc.lpfnWndProc = TimerWindowProc;
    wc.lpszClassName = kTimerClass;
    RegisterClassA(&wc);  // already registered by an earlier engine: fine
    timerWindow_ = CreateWindowExA(0, kTimerClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    TimerWindows()[timerWindow_] = this;

    // Back-pointer for the C functions.
    duk_push_global_stash(ctx_);
    duk_push_pointer(ctx_, this);
    duk_put_prop_string(ctx_, -2, "engine");
    duk_push_object(ctx_);
    duk_put_prop_string(ctx_, -2, kTimersKey);
    duk_pop(ctx_);

    duk_push_global_object(ctx_);
    // The page's window is the global object, as in a browser.
    duk_dup(ctx_, -1);
    duk_put_prop_string(ctx_, -2, "window");
    const duk_function_list_entry functions[] = {
        {"setTimeout", SetTimeout, DUK_VARARGS},
        {"setInterval", SetInterval, DUK_VARARGS},
        {"clearTimeout", ClearTimer, 1},
        {"clearInterval", ClearTimer, 1},
        {"alert", Alert, 1},
        {nullptr, nullptr, 0}};
    duk_put_function_list(ctx_, -1, functions);
    duk_push_object(ctx_);
    duk_push_c_function(ctx_, ConsoleLog, DUK_VARARGS);
    duk_put_prop_string(ctx_, -2, "log");
    duk_push_c_function(ctx_, ConsoleLog, DUK_VARARGS);
    duk_put_prop_string(ctx_, -2, "error");
    duk_put_prop_string(ctx_, -2, "console");
    duk_pop(ctx_);
}

ScriptEngine::~ScriptEngine() {
    for (auto& [id, timer] : timers_) KillTimer(timerWindow_, id);
    timers_.clear();
    TimerWindows().erase(timerWindow_);
    DestroyWindow(timerWindow_);
    duk_destroy_heap(ctx_);
}

ScriptEngine* ScriptEngine::From(duk_context* ctx) {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "engine");
    auto* engine = static_cast<ScriptEngine*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    return engine;
}

bool ScriptEngine::Overrun() const {
    return depth_ > 0 && SteadyMs() > deadline_;
}

void ScriptEngine::Enter() {
    if (depth_++ == 0) deadline_ = SteadyMs() + options_.runawayMs;
}

void ScriptEngine::Leave() { --depth_; }

bool ScriptEngine::Run(const std::string& code, const std::string& file, int line) {
    // Blank lines in front put the code at its own line of the page.
    std::string placed(line > 1 ? size_t(line - 1) : 0, '\n');
    placed += code;
    duk_push_string(ctx_, file.c_str());
    if (duk_pcompile_lstring_filename(ctx_, 0, placed.data(), placed.size()) != 0) {
        ReportError(file);
        return false;
    }
    return Call(0, file);
}

bool ScriptEngine::Call(int nargs, const std::string& where) {
    Enter();
    bool ok = duk_pcall(ctx_, nargs) == DUK_EXEC_SUCCESS;
    Leave();
    if (!ok) {
        ReportError(where);
        return false;
    }
    duk_pop(ctx_);
    return true;
}

void ScriptEngine::ReportError(const std::string& where) {
    std::string file = where;
    long line = 0;
    if (duk_is_error(ctx_, -1)) {
        if (duk_get_prop_string(ctx_, -1, "fileName") && duk_is_string(ctx_, -1)) file = duk_get_string(ctx_, -1);
        duk_pop(ctx_);
        if (duk_get_prop_string(ctx_, -1, "lineNumber")) line = long(duk_to_number(ctx_, -1));
        duk_pop(ctx_);
    }
    std::string text = file;
    if (line > 0) text += ":" + std::to_string(line);
    text += ": ";
    text += duk_safe_to_string(ctx_, -1);
    duk_pop(ctx_);
    ReportMessage(text);
}

void ScriptEngine::ReportMessage(const std::string& text) {
    ++errors_;
    if (options_.error)
        options_.error(text);
    else
        std::fprintf(stderr, "script error: %s\n", text.c_str());
}

duk_ret_t ScriptEngine::SetTimeout(duk_context* ctx) { return From(ctx)->AddTimer(ctx, false); }

duk_ret_t ScriptEngine::SetInterval(duk_context* ctx) { return From(ctx)->AddTimer(ctx, true); }

duk_ret_t ScriptEngine::AddTimer(duk_context* ctx, bool repeat) {
    if (!duk_is_function(ctx, 0) && !duk_is_string(ctx, 0)) return ThrowScriptError(ctx, DUK_ERR_TYPE_ERROR, "timer handler must be a function or a text");
    double delay = duk_get_top(ctx) > 1 ? duk_to_number(ctx, 1) : 0;
    if (!(delay >= 1)) delay = 1;  // NaN and negatives too
    if (delay > 0x7fffffff) delay = 0x7fffffff;
    UINT_PTR id = nextTimer_++;
    if (!SetTimer(timerWindow_, id, UINT(delay), nullptr)) return ThrowScriptError(ctx, DUK_ERR_ERROR, "no timer available");
    timers_[id] = Timer{repeat};
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kTimersKey);
    duk_dup(ctx, 0);
    duk_put_prop_index(ctx, -2, duk_uarridx_t(id));
    duk_pop_2(ctx);
    duk_push_number(ctx, double(id));
    return 1;
}

duk_ret_t ScriptEngine::ClearTimer(duk_context* ctx) {
    ScriptEngine* self = From(ctx);
    double n = duk_to_number(ctx, 0);
    if (!(n >= 1)) return 0;
    auto id = UINT_PTR(n);
    auto it = self->timers_.find(id);
    if (it == self->timers_.end()) return 0;
    KillTimer(self->timerWindow_, id);
    self->timers_.erase(it);
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kTimersKey);
    duk_del_prop_index(ctx, -1, duk_uarridx_t(id));
    duk_pop_2(ctx);
    return 0;
}

void ScriptEngine::FireTimer(UINT_PTR id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        KillTimer(timerWindow_, id);
        return;
    }
    bool repeat = it->second.repeat;
    duk_push_global_stash(ctx_);
    duk_get_prop_string(ctx_, -1, kTimersKey);
    duk_get_prop_index(ctx_, -1, duk_uarridx_t(id));
    if (!repeat) {
        KillTimer(timerWindow_, id);
        timers_.erase(it);
        duk_del_prop_index(ctx_, -2, duk_uarridx_t(id));
    }
    // stash, timers, handler
    duk_remove(ctx_, -2);
    duk_remove(ctx_, -2);
    if (duk_is_string(ctx_, -1)) {
        std::string code = duk_get_string(ctx_, -1);
        duk_pop(ctx_);
        Run(code, "timer");
    } else {
        Call(0, "timer");
    }
}

LRESULT ScriptEngine::TimerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        auto it = TimerWindows().find(hwnd);
        if (it != TimerWindows().end()) it->second->FireTimer(UINT_PTR(wParam));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

duk_ret_t ScriptEngine::Alert(duk_context* ctx) {
    ScriptEngine* self = From(ctx);
    std::string text = duk_get_top(ctx) > 0 ? duk_safe_to_string(ctx, 0) : "";
    MessageBoxA(self->options_.owner, text.c_str(), self->options_.alertCaption.c_str(), MB_OK);
    return 0;
}

duk_ret_t ScriptEngine::ConsoleLog(duk_context* ctx) {
    ScriptEngine* self = From(ctx);
    std::string line;
    for (duk_idx_t i = 0, n = duk_get_top(ctx); i < n; ++i) {
        if (i) line += ' ';
        line += duk_safe_to_string(ctx, i);
    }
    if (self->options_.console)
        self->options_.console(line);
    else
        std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace host
