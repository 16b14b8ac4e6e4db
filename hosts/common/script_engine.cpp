/*
 * Runs page scripts in a Duktape heap with a small browser-like global: timers on platform timers
 * of a hidden window, alert as a message box, console output, and window and document listeners
 * for the load events. The engine's back-pointer, the handlers of live timers and the listener
 * arrays live in the heap's global stash. Run, Call and GetGlobal bracket every entry into script
 * with Enter and Leave, which keep the nesting depth and a deadline. quelix_duk_exec_timeout reads
 * that deadline and the host's stop to cut a script short. Errors become one line with a file and
 * line, given to the options' error callback or stderr.
 */
#include "script_engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "desktop/desktop.h"
#include "stop_request.h"

namespace {

// The runaway guard reads real time: a script that never returns also stops the
// message loop, so the platform clock (manual in tests) would never move.
uint64_t SteadyMs() {
    using namespace std::chrono;
    // The steady clock does not jump when the wall clock is set.
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Registered once per process and shared by every engine; TimerWindows tells their windows apart.
const char kTimerClass[] = "QuelixScriptTimers";
// In the stash: each live timer's id, as an index, to its handler, a function or a text.
const char kTimersKey[] = "timers";
const char kListenersKey[] = "listeners";  // {window: {TYPE: [listener...]}, document: {...}}
// The index is the C functions' magic: 0 is window and 1 is document.
const char* const kTargets[] = {"window", "document"};  // by the functions' magic

// The listeners of one type on one target, created when asked to. Pushes the array.
void PushListeners(duk_context* ctx, const char* target, const std::string& type) {
    // The stack grows by stash, listeners and target; a missing type's undefined is replaced by a
    // new array, which is stored under the type. `target` must be "window" or "document", the only
    // objects the constructor puts under listeners.
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kListenersKey);
    duk_get_prop_string(ctx, -1, target);
    if (!duk_get_prop_lstring(ctx, -1, type.data(), type.size())) {
        duk_pop(ctx);
        duk_push_array(ctx);
        duk_dup(ctx, -1);
        duk_put_prop_lstring(ctx, -3, type.data(), type.size());
    }
    // stash, listeners, target, array
    duk_swap(ctx, -1, -4);
    duk_pop_3(ctx);
}

// Where `listener` stands in the array at -1, or -1.
duk_int_t IndexOfListener(duk_context* ctx, duk_idx_t listener) {
    // The comparison is ===, so only the same function object matches. `listener` must be an
    // absolute index, because the temporary push would shift a negative one.
    duk_size_t n = duk_get_length(ctx, -1);
    for (duk_size_t i = 0; i < n; ++i) {
        duk_get_prop_index(ctx, -1, duk_uarridx_t(i));
        bool same = duk_strict_equals(ctx, -1, listener);
        duk_pop(ctx);
        if (same) return duk_int_t(i);
    }
    return -1;
}

// Each engine's timer window maps to its engine, so TimerWindowProc can find the engine a WM_TIMER
// belongs to; removed in the destructor.
std::map<HWND, host::ScriptEngine*>& TimerWindows() {
    static std::map<HWND, host::ScriptEngine*> windows;
    return windows;
}

// The engine cannot go on: what the page printed so far is kept, and the host
// stops with a message rather than a core dump.
[[noreturn]] void Fatal(void*, const char* msg) {
    // stdout is flushed first so what the page printed comes before the message. _Exit runs no
    // destructors or atexit handlers, since the heap can no longer be used.
    std::fflush(stdout);
    std::fprintf(stderr, "script engine: cannot go on (%s); the host stops\n", msg ? msg : "no reason given");
    std::fflush(stderr);
    std::_Exit(host::kScriptEngineFailed);
}

// An error's file and line, read where a getter of theirs may throw. Stack: the error.
struct Place {
    std::string file;
    long line = 0;
};
// With one argument and a return of 0, the safe call's result is undefined; a value that is not an
// error leaves the place as it was.
duk_ret_t ReadPlace(duk_context* ctx, void* udata) {
    auto* place = static_cast<Place*>(udata);
    if (!duk_is_error(ctx, -1)) return 0;
    duk_get_prop_string(ctx, -1, "fileName");
    if (duk_is_string(ctx, -1)) place->file = duk_get_string(ctx, -1);
    duk_pop(ctx);
    duk_get_prop_string(ctx, -1, "lineNumber");
    if (duk_is_number(ctx, -1)) place->line = long(duk_get_number(ctx, -1));
    duk_pop(ctx);
    return 0;
}

// The innermost script activation with a line. Stack: nothing.
duk_ret_t ReadCurrentPlace(duk_context* ctx, void* udata) {
    auto* place = static_cast<Place*>(udata);
    // The search starts at the innermost activation and goes out at most 64 levels. Entries with
    // no line, such as C functions, are skipped, and it stops at undefined, past the outermost.
    for (duk_int_t level = -1; level >= -64; --level) {
        duk_inspect_callstack_entry(ctx, level);
        if (duk_is_undefined(ctx, -1)) return 0;
        duk_get_prop_string(ctx, -1, "lineNumber");
        long line = long(duk_get_number_default(ctx, -1, 0));
        duk_pop(ctx);
        if (line > 0) {
            duk_get_prop_string(ctx, -1, "function");
            duk_get_prop_string(ctx, -1, "fileName");
            if (duk_is_string(ctx, -1)) place->file = duk_get_string(ctx, -1);
            place->line = line;
            return 0;
        }
        duk_pop(ctx);
    }
    return 0;
}

// One step of a global path: the object at -1 is replaced by its property.
duk_ret_t ReadProperty(duk_context* ctx, void* udata) {
    // A step from a value that is not an object gives undefined, so a path through a missing name
    // ends undefined instead of throwing. Example: {"a","b"} with no global a gives undefined.
    const auto* name = static_cast<const std::string*>(udata);
    if (!duk_is_object(ctx, -1)) {
        duk_pop(ctx);
        duk_push_undefined(ctx);
        return 1;
    }
    // This read may run a getter of the page's; what it throws is caught by the surrounding
    // duk_safe_call.
    duk_get_prop_lstring(ctx, -1, name->data(), name->size());
    return 1;
}

}  // namespace

extern "C" int quelix_duk_exec_timeout(void* udata) {
    auto* engine = static_cast<host::ScriptEngine*>(udata);
    // A nonzero answer makes Duktape end the running script with an error, which Call sees as a
    // failed call.
    return engine && (engine->Overrun() || engine->Stopping()) ? 1 : 0;
}

namespace host {

void ThrowScriptError(duk_context* ctx, duk_errcode_t code, const std::string& message) {
    // No C file and line: Duktape then blames the innermost script function.
    duk_push_error_object_raw(ctx, code, nullptr, 0, "%s", message.c_str());
    // duk_throw never returns, so this may only be called from a Duktape C function or a safe
    // call.
    duk_throw(ctx);
    __builtin_unreachable();
}

std::string ScriptText(duk_context* ctx, duk_idx_t index) {
    // A copy is converted so the value at `index` stays as it was; the length keeps embedded NULs.
    // The conversion may run a toString of the page's, which can throw.
    duk_dup(ctx, index);
    duk_size_t n = 0;
    const char* s = duk_to_lstring(ctx, -1, &n);
    std::string text(s, n);
    duk_pop(ctx);
    return text;
}

ScriptEngine::ScriptEngine(ScriptOptions options) : options_(std::move(options)) {
    // `this` is the heap's udata, which Duktape hands to quelix_duk_exec_timeout; Fatal replaces
    // the default fatal handler.
    ctx_ = duk_create_heap(nullptr, nullptr, nullptr, this, Fatal);

    WNDCLASSA wc{};
    wc.lpfnWndProc = TimerWindowProc;
    wc.lpszClassName = kTimerClass;
    RegisterClassA(&wc);  // already registered by an earlier engine: fine
    // A zero-size hidden window whose only job is to receive this engine's WM_TIMER messages.
    timerWindow_ = CreateWindowExA(0, kTimerClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    TimerWindows()[timerWindow_] = this;

    // Back-pointer for the C functions.
    duk_push_global_stash(ctx_);
    duk_push_pointer(ctx_, this);
    duk_put_prop_string(ctx_, -2, "engine");
    // The stash gets an empty timers object and a listeners object with one empty object per
    // target.
    duk_push_object(ctx_);
    duk_put_prop_string(ctx_, -2, kTimersKey);
    duk_push_object(ctx_);
    for (const char* target : kTargets) {
        duk_push_object(ctx_);
        duk_put_prop_string(ctx_, -2, target);
    }
    duk_put_prop_string(ctx_, -2, kListenersKey);
    duk_pop(ctx_);

    duk_push_global_object(ctx_);
    // The page's window is the global object, as in a browser.
    duk_dup(ctx_, -1);
    duk_put_prop_string(ctx_, -2, "window");
    // clearTimeout and clearInterval are one function: all timer ids come from one counter, so
    // either clears either kind.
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
    // window and document take listeners for the page's load events; a host adds
    // the rest of its document to this one.
    duk_push_object(ctx_);
    duk_put_prop_string(ctx_, -2, "document");
    // Pass 0 puts the listener functions on the global (window), pass 1 on document; the magic
    // picks the kTargets entry.
    for (duk_int_t target = 0; target < 2; ++target) {
        if (target == 1) duk_get_prop_string(ctx_, -1, "document");
        duk_push_c_function(ctx_, AddEventListener, DUK_VARARGS);
        duk_set_magic(ctx_, -1, target);
        duk_put_prop_string(ctx_, -2, "addEventListener");
        duk_push_c_function(ctx_, RemoveEventListener, DUK_VARARGS);
        duk_set_magic(ctx_, -1, target);
        duk_put_prop_string(ctx_, -2, "removeEventListener");
        if (target == 1) duk_pop(ctx_);
    }
    duk_pop(ctx_);
}

ScriptEngine::~ScriptEngine() {
    // The timers are killed while their window exists, and the map entry is dropped before
    // DestroyWindow so no later WM_TIMER finds this engine. The heap goes last.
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
    // Only a running script can overrun. The outermost Enter sets the deadline, so nested calls
    // share its budget: with runawayMs 5000, a call nested 4000 ms in has 1000 ms left.
    return depth_ > 0 && SteadyMs() > deadline_;
}

bool ScriptEngine::Enter(const std::string& where) {
    // A call nested this deep is refused and reported at the place of the running script.
    if (depth_ >= kMaxNesting) {
        ReportMessage(CurrentPlace(where) + ": scripts run inside one another more than " + std::to_string(kMaxNesting) +
                      " deep; this one is refused");
        return false;
    }
    // The postfix test sets the deadline only when depth goes from 0 to 1.
    if (depth_++ == 0) deadline_ = SteadyMs() + options_.runawayMs;
    return true;
}

// Each successful Enter must be matched by exactly one Leave.
void ScriptEngine::Leave() { --depth_; }

bool ScriptEngine::Run(const std::string& code, const std::string& file, int line) {
    // Blank lines in front put the code at its own line of the page.
    std::string placed(line > 1 ? size_t(line - 1) : 0, '\n');
    placed += code;
    duk_push_string(ctx_, file.c_str());
    // The file name on the stack top is consumed; on success the compiled function takes its
    // place, and on failure the error does, which ReportError takes off.
    if (duk_pcompile_lstring_filename(ctx_, 0, placed.data(), placed.size()) != 0) {
        ReportError(file);
        return false;
    }
    return Call(0, file);
}

// Call expects a function and `nargs` arguments on the stack. Whether it succeeds, fails or is
// refused, it removes them along with the result and leaves nothing.
bool ScriptEngine::Call(int nargs, const std::string& where) {
    if (!Enter(where)) {
        duk_pop_n(ctx_, nargs + 1);
        return false;
    }
    bool ok = duk_pcall(ctx_, nargs) == DUK_EXEC_SUCCESS;
    Leave();
    if (!ok) {
        // A stop is not the page's error, so it is neither reported nor counted.
        if (Stopping())
            duk_pop(ctx_);  // cut short by the host's stop: no fault of the page's
        else
            ReportError(where);
        return false;
    }
    duk_pop(ctx_);
    return true;
}

// On success exactly the value at the end of the path is left on the stack; on failure nothing is.
// Each step has its own Enter, so a getter that never returns meets the deadline too.
bool ScriptEngine::GetGlobal(const std::vector<std::string>& path, const std::string& where) {
    duk_push_global_object(ctx_);
    for (const std::string& name : path) {
        if (!Enter(where)) {
            duk_pop(ctx_);
            return false;
        }
        // The cast is only for the void* parameter: ReadProperty only reads the name.
        bool ok = duk_safe_call(ctx_, ReadProperty, const_cast<std::string*>(&name), 1, 1) == DUK_EXEC_SUCCESS;
        Leave();
        if (!ok) {
            ReportError(where);
            return false;
        }
    }
    return true;
}

void ScriptEngine::ReportError(const std::string& where) {
    Place place{where, 0};
    duk_dup_top(ctx_);
    // A throwing getter leaves the place as far as it was read.
    if (duk_safe_call(ctx_, ReadPlace, &place, 1, 1) != DUK_EXEC_SUCCESS) place.file = where;
    duk_pop(ctx_);
    if (place.file.empty()) place.file = where;
    std::string text = place.file;
    if (place.line > 0) text += ":" + std::to_string(place.line);
    text += ": ";
    // duk_safe_to_string converts in place without throwing, even when the value's own toString
    // throws.
    text += duk_safe_to_string(ctx_, -1);
    duk_pop(ctx_);
    ReportMessage(text);
}

std::string ScriptEngine::CurrentPlace(const std::string& otherwise) {
    Place place;
    // Gives "file:line" only when both a line and a file were found; otherwise `otherwise`.
    if (duk_safe_call(ctx_, ReadCurrentPlace, &place, 0, 1) == DUK_EXEC_SUCCESS && place.line > 0 && !place.file.empty()) {
        duk_pop(ctx_);
        return place.file + ":" + std::to_string(place.line);
    }
    duk_pop(ctx_);
    return otherwise;
}

void ScriptEngine::ReportMessage(const std::string& text) {
    // Every report counts, refused nesting included.
    ++errors_;
    if (options_.error)
        options_.error(text);
    else
        std::fprintf(stderr, "script error: %s\n", text.c_str());
}

duk_ret_t ScriptEngine::SetTimeout(duk_context* ctx) { return From(ctx)->AddTimer(ctx, false); }

duk_ret_t ScriptEngine::SetInterval(duk_context* ctx) { return From(ctx)->AddTimer(ctx, true); }

duk_ret_t ScriptEngine::AddTimer(duk_context* ctx, bool repeat) {
    if (!duk_is_function(ctx, 0) && !duk_is_string(ctx, 0)) ThrowScriptError(ctx, DUK_ERR_TYPE_ERROR, "timer handler must be a function or a text");
    double delay = duk_get_top(ctx) > 1 ? duk_to_number(ctx, 1) : 0;
    // Examples: "abc" gives NaN and then 1, 0.5 gives 1, and 3e9 gives 0x7fffffff; the cast to
    // UINT drops any fraction.
    if (!(delay >= 1)) delay = 1;  // NaN and negatives too
    if (delay > 0x7fffffff) delay = 0x7fffffff;
    // Ids come from one counter that only grows, so an id is not handed out twice by this engine.
    UINT_PTR id = nextTimer_++;
    // When SetTimer fails, the id is spent but never recorded.
    if (!SetTimer(timerWindow_, id, UINT(delay), nullptr)) ThrowScriptError(ctx, DUK_ERR_ERROR, "no timer available");
    timers_[id] = Timer{repeat};
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kTimersKey);
    duk_dup(ctx, 0);
    // The handler kept in the stash stays reachable while its timer lives.
    duk_put_prop_index(ctx, -2, duk_uarridx_t(id));
    duk_pop_2(ctx);
    duk_push_number(ctx, double(id));
    return 1;
}

duk_ret_t ScriptEngine::ClearTimer(duk_context* ctx) {
    ScriptEngine* self = From(ctx);
    double n = duk_to_number(ctx, 0);
    // NaN, 0, negatives and ids that are unknown or already fired are ignored, as a browser
    // ignores them.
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
    // A WM_TIMER still queued for a cleared id only kills the timer again.
    if (it == timers_.end()) {
        KillTimer(timerWindow_, id);
        return;
    }
    bool repeat = it->second.repeat;
    duk_push_global_stash(ctx_);
    duk_get_prop_string(ctx_, -1, kTimersKey);
    duk_get_prop_index(ctx_, -1, duk_uarridx_t(id));
    // A one-shot timer is forgotten before its handler runs, so clearing it from inside does
    // nothing and a throw leaves nothing behind; the handler is still on the stack.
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
        // A WM_TIMER for a window no engine owns is dropped.
        auto it = TimerWindows().find(hwnd);
        if (it != TimerWindows().end()) it->second->FireTimer(UINT_PTR(wParam));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

duk_ret_t ScriptEngine::Alert(duk_context* ctx) {
    ScriptEngine* self = From(ctx);
    std::string text = duk_get_top(ctx) > 0 ? ScriptText(ctx, 0) : "";
    // This blocks in the platform's message box; with no argument the text is empty.
    MessageBoxA(self->options_.owner, text.c_str(), self->options_.alertCaption.c_str(), MB_OK);
    return 0;
}

duk_ret_t ScriptEngine::AddEventListener(duk_context* ctx) {
    // The type is converted to text, so addEventListener(1, f) registers f under "1"; a third
    // argument is ignored.
    if (duk_get_top(ctx) < 2 || !duk_is_callable(ctx, 1)) return 0;  // a browser ignores what it cannot call
    std::string type = ScriptText(ctx, 0);
    PushListeners(ctx, kTargets[duk_get_current_magic(ctx)], type);
    if (IndexOfListener(ctx, 1) < 0) {  // once per listener, as in a browser
        duk_dup(ctx, 1);
        // Appended at the array's current length, so listeners run in the order they were added.
        duk_put_prop_index(ctx, -2, duk_uarridx_t(duk_get_length(ctx, -2)));
    }
    return 0;
}

duk_ret_t ScriptEngine::RemoveEventListener(duk_context* ctx) {
    if (duk_get_top(ctx) < 2) return 0;
    std::string type = ScriptText(ctx, 0);
    PushListeners(ctx, kTargets[duk_get_current_magic(ctx)], type);
    duk_int_t at = IndexOfListener(ctx, 1);
    if (at < 0) return 0;
    // The array without it: Array.prototype.splice, read from the host's own array.
    duk_get_prop_string(ctx, -1, "splice");
    duk_dup(ctx, -2);
    duk_push_int(ctx, at);
    duk_push_int(ctx, 1);
    // The stack holds array, splice, array, at and 1; the call leaves splice's result, which is
    // dropped when the function returns 0.
    duk_call_method(ctx, 2);
    return 0;
}

bool ScriptEngine::SetBodyOnload(const std::string& code, const std::string& file, int line) {
    // On the line of the attribute, so that errors name the page's line.
    return Run("this.onload = function (event) {" + code + "\n};", file, line);
}

void ScriptEngine::Dispatch(const char* target, const char* type) {
    // A copy: listeners added or removed while they run count from the next event.
    PushListeners(ctx_, target, type);
    duk_size_t n = duk_get_length(ctx_, -1);
    duk_push_array(ctx_);
    for (duk_size_t i = 0; i < n; ++i) {
        duk_get_prop_index(ctx_, -2, duk_uarridx_t(i));
        duk_put_prop_index(ctx_, -2, duk_uarridx_t(i));
    }
    // This drops the live array, leaving the copy.
    duk_remove(ctx_, -2);
    const std::string where = std::string(target) + " " + type;
    // A requested stop ends the loop between listeners. Each listener gets a fresh event object
    // holding only its type, and a listener that throws is reported without stopping the rest.
    for (duk_size_t i = 0; i < n && !StopRequested(); ++i) {
        duk_get_prop_index(ctx_, -1, duk_uarridx_t(i));
        duk_push_object(ctx_);
        duk_push_string(ctx_, type);
        duk_put_prop_string(ctx_, -2, "type");
        Call(1, where);
    }
    duk_pop(ctx_);
}

void ScriptEngine::RunLoadHandlers() {
    // The order is document's and then window's DOMContentLoaded listeners, then onload, then
    // window's load listeners.
    Dispatch("document", "DOMContentLoaded");
    Dispatch("window", "DOMContentLoaded");
    if (StopRequested()) return;
    // The page may have made onload a getter that throws.
    if (GetGlobal({"onload"}, "onload")) {
        if (duk_is_callable(ctx_, -1)) {
            duk_push_object(ctx_);
            duk_push_string(ctx_, "load");
            duk_put_prop_string(ctx_, -2, "type");
            Call(1, "onload");
        } else {
            duk_pop(ctx_);
        }
    }
    // Load listeners still run when onload failed or was not callable; Dispatch checks for a stop
    // before each one.
    Dispatch("window", "load");
}

duk_ret_t ScriptEngine::ConsoleLog(duk_context* ctx) {
    ScriptEngine* self = From(ctx);
    std::string line;
    // Each argument is converted to text and joined by single spaces, so no arguments give an
    // empty line; console.error takes this same path.
    for (duk_idx_t i = 0, n = duk_get_top(ctx); i < n; ++i) {
        if (i) line += ' ';
        line += ScriptText(ctx, i);
    }
    if (self->options_.console)
        self->options_.console(line);
    else
        std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace host
