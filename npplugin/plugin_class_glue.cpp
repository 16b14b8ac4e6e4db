/*
 * Keeps one record per Java class, netscape/plugin/Plugin and QuelixPlugin, each holding a global
 * class reference and the method and field ids looked up by name and signature. A use_ function
 * fills its record once, and later calls return the cached reference. The matching unuse_ function
 * disposes of the reference and resets the record to zeros. Every caller and accessor goes through
 * Call, NewObject or an id check, so before use_ or after unuse_ they do nothing and answer zero,
 * false or null instead of reaching the runtime.
 */
#include "plugin_class_glue.h"

namespace {

// One prepared class: its global reference and the ids of its members.
struct PluginClass {
    jref clazz = nullptr;
    // An id of 0 means not looked up; Call and the field accessors treat it as absent.
    JRIMethodID ctor = 0, getPeer = 0, init = 0, destroy = 0, isActive = 0, getWindow = 0;
    JRIFieldID peer = 0, window = 0;
};
PluginClass g_plugin;

struct QuelixClass {
    jref clazz = nullptr;
    JRIMethodID ctor = 0;
// Declares one id field per list entry, named after the method, e.g. JRIMethodID Connect.
#define QUELIX_METHOD_ID(name, n, sig) JRIMethodID name = 0;
    QUELIX_PLUGIN_METHODS(QUELIX_METHOD_ID)
    QUELIX_PLUGIN_JAVA_METHODS(QUELIX_METHOD_ID)
#undef QUELIX_METHOD_ID
};
QuelixClass g_quelix;

// Finds a class, raising the class-not-found exception of the Java runtime when it is missing.
jref FindOrThrow(JRIEnv* env, const char* name) {
    jref clazz = env->calls->FindClass(env, name);
    if (!clazz) {
        jref exception = env->calls->FindClass(env, "java/lang/ClassNotFoundException");
        if (exception) env->calls->ThrowNew(env, exception, name);
    }
    return clazz;
}

JRIValue Call(JRIEnv* env, jref self, JRIMethodID method, const JRIValue* args, int count) {
    // Without an environment or a looked-up id nothing is called, and a zeroed value is answered,
    // which the wrappers read as 0, false or null.
    if (!env || !method) {
        JRIValue none{};
        none.l = nullptr;
        return none;
    }
    return env->calls->CallMethod(env, self, method, args, count);
}

jref NewObject(JRIEnv* env, jref clazz, JRIMethodID ctor) {
    if (!env || !clazz || !ctor) return nullptr;
    return env->calls->NewObject(env, clazz, ctor, nullptr, 0);
}

}  // namespace

// ---- netscape/plugin/Plugin ----

jref use_netscape_plugin_Plugin(JRIEnv* env) {
    // If the class is already prepared, the ids are not looked up again, so repeated use_ calls
    // keep a single global reference.
    if (g_plugin.clazz) return g_plugin.clazz;
    jref clazz = FindOrThrow(env, "netscape/plugin/Plugin");
    if (!clazz) return nullptr;
    const JRIEnvInterface* c = env->calls;
    // "<init>" with "()V" names the no-argument constructor that NewObject uses.
    g_plugin.ctor = c->GetMethodID(env, clazz, "<init>", "()V");
    g_plugin.getPeer = c->GetMethodID(env, clazz, "getPeer", "()I");
    g_plugin.init = c->GetMethodID(env, clazz, "init", "()V");
    g_plugin.destroy = c->GetMethodID(env, clazz, "destroy", "()V");
    g_plugin.isActive = c->GetMethodID(env, clazz, "isActive", "()Z");
    g_plugin.getWindow = c->GetMethodID(env, clazz, "getWindow", "()Lnetscape/javascript/JSObject;");
    g_plugin.peer = c->GetFieldID(env, clazz, "peer", "I");
    g_plugin.window = c->GetFieldID(env, clazz, "window", "Lnetscape/javascript/JSObject;");
    // The class is stored last, so the guard above only passes once every id has been assigned;
    // the global reference outlives the local one FindClass returned.
    g_plugin.clazz = c->NewGlobalRef(env, clazz);
    return g_plugin.clazz;
}

void unuse_netscape_plugin_Plugin(JRIEnv* env) {
    if (g_plugin.clazz && env) env->calls->DisposeGlobalRef(env, g_plugin.clazz);
    // The record is cleared even without an environment, so later calls fall back to the empty
    // answers.
    g_plugin = PluginClass{};
}

// Uses the class passed in, not the stored one; without a looked-up constructor the answer is
// null.
jref netscape_plugin_Plugin_new(JRIEnv* env, jref clazz) { return NewObject(env, clazz, g_plugin.ctor); }

jint netscape_plugin_Plugin_getPeer(JRIEnv* env, jref self) {
    return Call(env, self, g_plugin.getPeer, nullptr, 0).i;
}

void netscape_plugin_Plugin_init(JRIEnv* env, jref self) { Call(env, self, g_plugin.init, nullptr, 0); }

void netscape_plugin_Plugin_destroy(JRIEnv* env, jref self) { Call(env, self, g_plugin.destroy, nullptr, 0); }

jbool netscape_plugin_Plugin_isActive(JRIEnv* env, jref self) {
    return Call(env, self, g_plugin.isActive, nullptr, 0).z;
}

jref netscape_plugin_Plugin_getWindow(JRIEnv* env, jref self) {
    return Call(env, self, g_plugin.getWindow, nullptr, 0).l;
}

jint get_netscape_plugin_Plugin_peer(JRIEnv* env, jref self) {
    return env && g_plugin.peer ? env->calls->GetFieldInt(env, self, g_plugin.peer) : 0;
}

void set_netscape_plugin_Plugin_peer(JRIEnv* env, jref self, jint value) {
    if (env && g_plugin.peer) env->calls->SetFieldInt(env, self, g_plugin.peer, value);
}

jref get_netscape_plugin_Plugin_window(JRIEnv* env, jref self) {
    return env && g_plugin.window ? env->calls->GetField(env, self, g_plugin.window) : nullptr;
}

void set_netscape_plugin_Plugin_window(JRIEnv* env, jref self, jref value) {
    if (env && g_plugin.window) env->calls->SetField(env, self, g_plugin.window, value);
}

// ---- QuelixPlugin ----

jref use_QuelixPlugin(JRIEnv* env) {
    if (g_quelix.clazz) return g_quelix.clazz;
    jref clazz = FindOrThrow(env, "QuelixPlugin");
    if (!clazz) return nullptr;
    const JRIEnvInterface* c = env->calls;
    g_quelix.ctor = c->GetMethodID(env, clazz, "<init>", "()V");
// #name turns the entry's name into the Java method name, e.g. Connect, looked up with its
// signature from the list.
#define QUELIX_LOOK_UP(name, n, sig) g_quelix.name = c->GetMethodID(env, clazz, #name, sig);
    QUELIX_PLUGIN_METHODS(QUELIX_LOOK_UP)
    QUELIX_PLUGIN_JAVA_METHODS(QUELIX_LOOK_UP)
#undef QUELIX_LOOK_UP
    g_quelix.clazz = c->NewGlobalRef(env, clazz);
    return g_quelix.clazz;
}

void unuse_QuelixPlugin(JRIEnv* env) {
    if (g_quelix.clazz && env) env->calls->DisposeGlobalRef(env, g_quelix.clazz);
    g_quelix = QuelixClass{};
}

jref QuelixPlugin_new(JRIEnv* env, jref clazz) { return NewObject(env, clazz, g_quelix.ctor); }

#define QUELIX_VALUES_0
// Copies the caller's parameters a1 to an into the argument slots; only the counts 0, 1, 2, 5 and
// 6 used by the lists exist.
#define QUELIX_VALUES_1 args[0].l = a1;
#define QUELIX_VALUES_2 QUELIX_VALUES_1 args[1].l = a2;
#define QUELIX_VALUES_5 QUELIX_VALUES_2 args[2].l = a3; args[3].l = a4; args[4].l = a5;
#define QUELIX_VALUES_6 QUELIX_VALUES_5 args[5].l = a6;
// Defines QuelixPlugin_Name(env, self, a1..an) for each entry. The array has at least one slot
// because an array of size 0 is not allowed, and the true count n is what Call passes on.
#define QUELIX_DEFINE_CALLER(name, n, sig)                              \
    JRIValue QuelixPlugin_##name(JRIEnv* env, jref self QUELIX_ARGS_##n) { \
        JRIValue args[n > 0 ? n : 1] = {};                              \
        QUELIX_VALUES_##n                                               \
        return Call(env, self, g_quelix.name, args, n);                 \
    }
// Both lists expand, so the Java-side methods also get callers.
QUELIX_PLUGIN_METHODS(QUELIX_DEFINE_CALLER)
QUELIX_PLUGIN_JAVA_METHODS(QUELIX_DEFINE_CALLER)
#undef QUELIX_DEFINE_CALLER
