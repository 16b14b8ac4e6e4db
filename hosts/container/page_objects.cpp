/*
 * Exposes hosted controls to Duktape page scripts. Bind puts a Proxy under the control's id, and
 * the proxy's get and set traps forward reads, writes and method calls to HostedControl by name,
 * converting values through Push and Take. AddHandler compiles a page's event code into a function
 * stored under "id.event" in a global handler table, and Fire calls that function and any global
 * id_event function with the event's arguments. The control pointer travels as a hidden property
 * on the proxy target and on each method function, and ControlOf reads it back. Errors are copied
 * into a fixed buffer and thrown only after the C++ work returns.
 */
#include "page_objects.h"

#include <cstdio>

namespace container {

namespace {

const char kControlKey[] = DUK_HIDDEN_SYMBOL("control");
const char kNameKey[] = DUK_HIDDEN_SYMBOL("member");
const char kHandlers[] = "__quelixHandlers";

// Any kind other than number, text or boolean reaches the script as undefined.
void Push(duk_context* ctx, const Value& v) {
    switch (v.kind) {
        case Value::Number: duk_push_number(ctx, v.number); break;
        case Value::Text: duk_push_lstring(ctx, v.text.data(), v.text.size()); break;
        case Value::Boolean: duk_push_boolean(ctx, v.boolean); break;
        default: duk_push_undefined(ctx); break;
    }
}

// Undefined and null leave the Value default-constructed; anything else that is neither number nor
// boolean goes through its string form, so an object argument arrives as text.
Value Take(duk_context* ctx, duk_idx_t i) {
    Value v;
    if (duk_is_number(ctx, i)) {
        v.kind = Value::Number;
        v.number = duk_get_number(ctx, i);
    } else if (duk_is_boolean(ctx, i)) {
        v.kind = Value::Boolean;
        v.boolean = duk_get_boolean(ctx, i);
    } else if (!duk_is_undefined(ctx, i) && !duk_is_null(ctx, i)) {
        v.kind = Value::Text;
        v.text = host::ScriptText(ctx, i);  // a throwing toString refuses the call
    }
    return v;
}

// Reads the hidden pointer from the object at index obj; an object without it gives null.
HostedControl* ControlOf(duk_context* ctx, duk_idx_t obj) {
    duk_get_prop_string(ctx, obj, kControlKey);
    auto* c = static_cast<HostedControl*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    return c;
}

// The C++ work runs in functions of its own and the error is raised after, blamed
// on the page's line that made the call.
void CopyMessage(const std::string& text, char* out, size_t size) {
    // The "%s" format keeps a percent sign in the error text literal, and snprintf cuts the text
    // to size-1 bytes, which is 511 with the 512-byte buffers used here.
    snprintf(out, size, "%s", text.c_str());
}

bool CallMemberImpl(duk_context* ctx, char* msg, size_t size) {
    // The count is taken before the current function is pushed, so indexes 0 to n-1 are exactly
    // the script's arguments.
    duk_idx_t n = duk_get_top(ctx);
    duk_push_current_function(ctx);
    HostedControl* c = ControlOf(ctx, -1);
    duk_get_prop_string(ctx, -1, kNameKey);
    std::string name = duk_get_string(ctx, -1);
    duk_pop_2(ctx);
    std::vector<Value> args;
    for (duk_idx_t i = 0; i < n; ++i) args.push_back(Take(ctx, i));
    Value result;
    std::string error;
    // A null control and a failed CallMethod both end here; only a failed call has an error text
    // of the control's own.
    if (!c || !c->CallMethod(name, args, &result, &error)) {
        CopyMessage(c ? error : "the control is gone", msg, size);
        return false;
    }
    Push(ctx, result);
    return true;
}

duk_ret_t CallMember(duk_context* ctx) {
    char msg[512];
    // On success the Push above left the result on top of the stack, and returning 1 hands it to
    // the script.
    if (!CallMemberImpl(ctx, msg, sizeof msg)) host::ThrowScriptError(ctx, DUK_ERR_ERROR, msg);
    return 1;
}

// get(target, key, receiver): pushes the member, or nothing for a name the control lacks.
int ProxyGetImpl(duk_context* ctx, char* msg, size_t size) {
    // A non-string key gives undefined, as a missing member does.
    if (!duk_is_string(ctx, 1)) return 0;
    std::string key = duk_get_string(ctx, 1);
    HostedControl* c = ControlOf(ctx, 0);
    if (!c) return 0;
    switch (c->Kind(key)) {
        case HostedControl::MemberKind::Property: {
            Value v;
            std::string error;
            if (!c->GetProperty(key, &v, &error)) {
                CopyMessage(error, msg, size);
                return -1;
            }
            Push(ctx, v);
            return 1;
        }
        case HostedControl::MemberKind::Method:
            // Each read of a method builds a fresh function that carries the control pointer and
            // member name, so two reads of the same method give different function objects.
            duk_push_c_function(ctx, CallMember, DUK_VARARGS);
            duk_push_pointer(ctx, c);
            duk_put_prop_string(ctx, -2, kControlKey);
            duk_push_string(ctx, key.c_str());
            duk_put_prop_string(ctx, -2, kNameKey);
            return 1;
        default: return 0;  // undefined, as for any missing property
    }
}

duk_ret_t ProxyGet(duk_context* ctx) {
    char msg[512];
    int r = ProxyGetImpl(ctx, msg, sizeof msg);
    // Zero pushes nothing and the read gives undefined; one returns the value pushed.
    if (r < 0) host::ThrowScriptError(ctx, DUK_ERR_ERROR, msg);
    return r;
}

// set(target, key, value, receiver)
bool ProxySetImpl(duk_context* ctx, char* msg, size_t size) {
    HostedControl* c = ControlOf(ctx, 0);
    // A missing control and a non-string key both fail with the same message.
    if (!c || !duk_is_string(ctx, 1)) {
        CopyMessage("not a control property", msg, size);
        return false;
    }
    std::string error;
    if (!c->SetProperty(duk_get_string(ctx, 1), Take(ctx, 2), &error)) {
        CopyMessage(error, msg, size);
        return false;
    }
    return true;
}

duk_ret_t ProxySet(duk_context* ctx) {
    char msg[512];
    if (!ProxySetImpl(ctx, msg, sizeof msg)) host::ThrowScriptError(ctx, DUK_ERR_ERROR, msg);
    // Reached only on success, since the throw above does not return; true tells the proxy that
    // the assignment was accepted.
    duk_push_true(ctx);
    return 1;
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\';
        // Carriage returns and newlines are dropped so the key stays on the handler's single line;
        // for example, id a"b with event x gives "a\"b.x".
        if (ch == '\n' || ch == '\r') continue;
        out += ch;
    }
    return out + "\"";
}

}  // namespace

void PageObjects::Bind(HostedControl* control, const std::string& id) {
    // An empty id binds nothing.
    if (id.empty()) return;
    duk_context* ctx = engine_->Context();
    duk_push_global_object(ctx);
    if (!control) {
        // A control that could not be created still gets its global, holding null.
        duk_push_null(ctx);
    } else {
        duk_push_object(ctx);  // target
        duk_push_pointer(ctx, control);
        duk_put_prop_string(ctx, -2, kControlKey);
        duk_push_object(ctx);  // handler
        duk_push_c_function(ctx, ProxyGet, 3);
        duk_put_prop_string(ctx, -2, "get");
        duk_push_c_function(ctx, ProxySet, 4);
        duk_put_prop_string(ctx, -2, "set");
        // duk_push_proxy takes the target and handler off the stack and leaves the proxy, which
        // the next line stores on the global object under the id.
        duk_push_proxy(ctx, 0);
    }
    duk_put_prop_lstring(ctx, -2, id.data(), id.size());
    // Pops the global object, leaving the stack as it was on entry.
    duk_pop(ctx);
}

bool PageObjects::AddHandler(const std::string& id, const std::string& event, const std::string& code,
                             const std::string& file, int line) {
    std::string name = event, params;
    // For example, "onConnect(a, b)" gives name "onConnect" and params "a, b"; with no ')' the
    // params run to the end of the text.
    size_t open = event.find('(');
    if (open != std::string::npos) {
        name = event.substr(0, open);
        size_t close = event.find(')', open);
        params = event.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    while (!name.empty() && isspace((unsigned char)name.back())) name.pop_back();
    while (!name.empty() && isspace((unsigned char)name.front())) name.erase(0, 1);
    // Only identifier characters, commas and spaces pass, because params is pasted straight into
    // the function's parameter list.
    for (char ch : params)
        if (!(isalnum((unsigned char)ch) || ch == '_' || ch == '$' || ch == ',' || ch == ' ')) {
            engine_->ReportMessage(file + ":" + std::to_string(line) + ": bad event parameters: " + event);
            return false;
        }
    // On one line with the code's first line, so errors name the page's lines.
    std::string wrapped = "if (!this." + std::string(kHandlers) + ") this." + kHandlers + " = {}; this." + kHandlers +
                          "[" + Quoted(id + "." + name) + "] = function(" + params + ") {" + code + "\n};";
    // The table is created on first use, and a later handler for the same id and name replaces the
    // earlier one.
    return engine_->Run(wrapped, file, line);
}

void PageObjects::Fire(const std::string& id, const std::string& event, const std::vector<Value>& args) {
    duk_context* ctx = engine_->Context();
    // Each handler is looked up in a protected read: the page may have put getters there.
    auto call = [&](const std::vector<std::string>& path, const std::string& where) {
        if (!engine_->GetGlobal(path, where)) return;
        // A value found there that is not a function is popped and ignored.
        if (!duk_is_function(ctx, -1)) {
            duk_pop(ctx);
            return;
        }
        for (const Value& v : args) Push(ctx, v);
        engine_->Call((int)args.size(), where);
    };
    // The key matches only when event is the bare name AddHandler stored, without parentheses;
    // both lookups run, so a page with both forms gets the event twice.
    call({kHandlers, id + "." + event}, id + " " + event);
    call({id + "_" + event}, id + "_" + event);
}

}  // namespace container
