// The page's script objects: `document` with its plug-in elements, each of
// which offers the methods of the plug-in's Java class. A call converts every
// argument to a String, as the browser's Java bridge does for String
// parameters, and goes through the bridge to the registered native.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "browser.h"

namespace browser {

namespace {

const char kEmbedIndex[] = "\xff" "embed";
const char kMethodName[] = "\xff" "method";

// Does the call; false with the error's text.
bool CallJava(duk_context* ctx, Browser* b, int* pushed, std::string* failure) {
    *pushed = 0;
    duk_push_this(ctx);
    duk_get_prop_string(ctx, -1, kEmbedIndex);
    double index = duk_get_number_default(ctx, -1, -1);
    duk_pop_2(ctx);
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, kMethodName);
    std::string method = duk_get_string_default(ctx, -1, "");
    duk_pop_2(ctx);
    const auto& embeds = b->Embeds();
    if (index < 0 || size_t(index) >= embeds.size() || !embeds[size_t(index)]->javaObject) {
        *failure = method + ": the plug-in object is not there";
        return false;
    }
    // An argument whose toString throws ends the call here, with that error.
    std::vector<std::optional<std::string>> args;
    for (duk_idx_t i = 0, n = duk_get_top(ctx); i < n; ++i) {
        if (duk_is_null(ctx, i))
            args.emplace_back(std::nullopt);
        else
            args.emplace_back(host::ScriptText(ctx, i));
    }
    JRIValue result{};
    char type = 'V';
    std::string error;
    if (!b->Java().CallFromScript(embeds[size_t(index)]->javaObject, method, args, &result, &type, &error)) {
        *failure = method + ": " + error;
        return false;
    }
    switch (type) {
        case 'Z':
            duk_push_boolean(ctx, result.z != 0);
            *pushed = 1;
            break;
        case 'I':
        case 'B':
        case 'S':
        case 'C':
            duk_push_int(ctx, result.i);
            *pushed = 1;
            break;
        default:
            break;
    }
    return true;
}

Browser* BrowserOf(duk_context* ctx) {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "browser");
    auto* b = static_cast<Browser*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    return b;
}

duk_ret_t JavaMethod(duk_context* ctx) {
    int pushed = 0;
    std::string failure;
    if (!CallJava(ctx, BrowserOf(ctx), &pushed, &failure)) host::ThrowScriptError(ctx, DUK_ERR_ERROR, failure);
    return pushed;
}

// The host's own handles on document and its tables, out of the page's reach.
const char kDocument[] = "document";
const char kEmbeds[] = "embeds";
const char kIds[] = "ids";

void PushStashed(duk_context* ctx, const char* name) {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, name);
    duk_remove(ctx, -2);
}

duk_ret_t GetElementById(duk_context* ctx) {
    std::string id = host::ScriptText(ctx, 0);
    PushStashed(ctx, kIds);
    duk_get_prop_lstring(ctx, -1, id.data(), id.size());
    if (duk_is_undefined(ctx, -1)) duk_push_null(ctx);
    return 1;
}

// Defines obj[key] = the value on top (popped), as the host's own property: no
// setter or frozen object of the page's stands in the way or runs.
void Define(duk_context* ctx, duk_idx_t obj, const char* key) {
    obj = duk_normalize_index(ctx, obj);
    duk_push_string(ctx, key);
    duk_insert(ctx, -2);
    duk_def_prop(ctx, obj,
                 DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_ENUMERABLE |
                     DUK_DEFPROP_SET_CONFIGURABLE | DUK_DEFPROP_FORCE);
}

// Defines table[key] = the value on top (kept there), table one of the host's stashed objects.
void DefineIn(duk_context* ctx, const char* table, const char* key) {
    PushStashed(ctx, table);
    duk_dup(ctx, -2);
    Define(ctx, -2, key);
    duk_pop(ctx);
}

}  // namespace

void Browser::BindDocument() {
    duk_context* ctx = scripts_->Context();
    duk_push_global_stash(ctx);
    duk_push_pointer(ctx, this);
    duk_put_prop_string(ctx, -2, "browser");
    duk_get_global_string(ctx, "document");  // the engine's, which takes the page's listeners
    duk_push_string(ctx, page_.title.c_str());
    duk_put_prop_string(ctx, -2, "title");
    duk_push_c_function(ctx, GetElementById, 1);
    duk_put_prop_string(ctx, -2, "getElementById");
    duk_push_array(ctx);
    duk_dup(ctx, -1);
    duk_put_prop_string(ctx, -4, kEmbeds);
    duk_put_prop_string(ctx, -2, "embeds");
    duk_dup(ctx, -1);
    duk_put_prop_string(ctx, -3, kDocument);
    duk_put_global_string(ctx, "document");
    duk_push_object(ctx);
    duk_put_prop_string(ctx, -2, kIds);
    duk_pop(ctx);
}

void Browser::AddToDocument(size_t i) {
    duk_context* ctx = scripts_->Context();
    // The scripts before may have frozen or reshaped document: that is theirs to report.
    if (duk_safe_call(ctx, DefineElement, &i, 0, 1) != DUK_EXEC_SUCCESS)
        scripts_->ReportMessage(pagePath_ + ":" + std::to_string(embeds_[i]->element.line) +
                                ": the element is not reachable from the page: " + duk_safe_to_string(ctx, -1));
    duk_pop(ctx);
}

duk_ret_t Browser::DefineElement(duk_context* ctx, void* embedIndex) {
    const size_t i = *static_cast<size_t*>(embedIndex);
    Browser* b = BrowserOf(ctx);
    Embed& e = *b->embeds_[i];
    duk_push_object(ctx);
    duk_push_number(ctx, double(i));
    duk_put_prop_string(ctx, -2, kEmbedIndex);
    for (const auto& [name, value] : e.element.attributes) {
        // The element's attributes, as lower-case properties (width, height, src, ...).
        std::string key = name;
        for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (key.empty() || key[0] == '\xff') continue;
        duk_push_string(ctx, value.c_str());
        Define(ctx, -2, key.c_str());
    }
    if (e.javaObject)
        for (const std::string& method : b->bridge_.MethodNames(e.javaObject)) {
            duk_push_c_function(ctx, JavaMethod, DUK_VARARGS);
            duk_push_string(ctx, method.c_str());
            duk_put_prop_string(ctx, -2, kMethodName);
            Define(ctx, -2, method.c_str());
        }
    // embeds[i], document.NAME and the id table share the one object.
    DefineIn(ctx, kEmbeds, std::to_string(i).c_str());
    if (const std::string* id = e.element.Find("id")) DefineIn(ctx, kIds, id->c_str());
    if (!e.name.empty()) DefineIn(ctx, kDocument, e.name.c_str());
    return 1;
}

bool Browser::DeliverKey(int key) {
    if (!scripts_) return false;
    duk_context* ctx = scripts_->Context();
    // The page may have made onkeydown (or document) a getter that throws.
    if (!scripts_->GetGlobal({"document", "onkeydown"}, "onkeydown")) return true;
    if (!duk_is_function(ctx, -1)) {
        duk_pop(ctx);
        return false;
    }
    static const char* const kNames[] = {"", "ArrowLeft", "ArrowUp", "ArrowRight", "ArrowDown"};
    duk_push_object(ctx);
    if (key < 0 && key >= -4) {
        duk_push_string(ctx, kNames[-key]);
        duk_push_int(ctx, 36 - key);  // 37..40, the keys' codes in a browser
    } else {
        char text[2] = {char(key), 0};
        duk_push_string(ctx, text);
        duk_push_int(ctx, key >= 'a' && key <= 'z' ? key - 32 : key);
    }
    duk_put_prop_string(ctx, -3, "keyCode");
    duk_put_prop_string(ctx, -2, "key");
    scripts_->Call(1, "onkeydown");
    return true;
}

}  // namespace browser
