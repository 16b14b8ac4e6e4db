/*
 * Implements the native methods of the Java class QuelixPlugin and binds them to it. Each native
 * finds its plug-in instance from the object's peer, turns every String argument into text, a
 * clamped number or a one-byte flag, and forwards the call; without an instance it does nothing.
 * register_QuelixPlugin hands the name-and-signature table and its matching function table to the
 * runtime and prepares the class glue, and unregister_QuelixPlugin undoes both. The stubs at the
 * end unpack a flat argument array into the same natives.
 */
#include "script_natives.h"

#include <climits>

#include "npplugin/quelixplugininstance.h"

namespace {

// The instance behind a QuelixPlugin object, or null when its peer is 0 or names no instance.
CQuelixPluginInstance* InstanceOf(JRIEnv* env, jref self) {
    if (!env) return nullptr;
    // The peer comes from the Java getPeer method, so it reads 0 before the class glue is
    // prepared.
    jint peer = netscape_plugin_Plugin_getPeer(env, self);
    if (peer == 0) return nullptr;
    auto npp = static_cast<NPP>(qplatform::PeerAddress(peer));
    // pdata is what the instance's base constructor stored; it is cast to the product class
    // because PluginCreateInstance makes only that class.
    return npp ? static_cast<CQuelixPluginInstance*>(npp->pdata) : nullptr;
}

// A String's characters for the duration of the call; a null String reads as the empty text.
const char* Text(JRIEnv* env, jref string) {
    const char* text = string ? env->calls->GetStringUTFChars(env, string) : nullptr;
    // Returning a literal instead of null means the callees always get a non-null pointer.
    return text ? text : "";
}

// Non-numeric text such as "abc" reads as 0.
int32_t Number(JRIEnv* env, jref string) { return ScriptNumber(Text(env, string)); }

uint8_t Flag(JRIEnv* env, jref string) { return ScriptFlag(Text(env, string)); }

// Space and the characters tab to carriage return (9 to 13) count as white space.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// Parses leading white space, an optional sign and decimal digits, stopping at the first other
// character; e.g. " 42px" gives 42 and "" gives 0.
int32_t ScriptNumber(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // The 64-bit accumulator cannot overflow because it is held at the limit after each digit.
    int64_t value = 0;
    // A negative number may reach 2147483648 so that negation gives INT32_MIN exactly; e.g.
    // "-2147483649" stops at 2147483648 and yields -2147483648, while "3000000000" yields
    // 2147483647.
    const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) value = limit;  // stays at the limit however many digits follow
    }
    return int32_t(negative ? -value : value);
}

// Keeps the low byte of the parsed number: "1" gives 1, "256" gives 0 and "-1" gives 255.
uint8_t ScriptFlag(const char* text) { return uint8_t(uint32_t(ScriptNumber(text)) & 0xFF); }

// ---- the natives ----

void native_QuelixPlugin_Connect(JRIEnv* env, jref self, jref host, jref port) {
    // A null host String arrives as "", and a null port as 0.
    if (auto* i = InstanceOf(env, self)) i->Connect(Text(env, host), Number(env, port));
}

void native_QuelixPlugin_ConnectVtx(JRIEnv* env, jref self, jref relayHost, jref relayPort, jref cameraHost,
                                    jref cameraPort, jref camera) {
    if (auto* i = InstanceOf(env, self))
        i->ConnectVtx(Text(env, relayHost), Number(env, relayPort), Text(env, cameraHost), Number(env, cameraPort),
                      Number(env, camera));
}

void native_QuelixPlugin_ControlPTZ(JRIEnv* env, jref self, jref a, jref b) {
    if (auto* i = InstanceOf(env, self)) i->ControlPTZ(Number(env, a), Number(env, b));
}

void native_QuelixPlugin_ControlPTZ2(JRIEnv* env, jref self, jref a, jref b, jref c, jref d, jref e) {
    if (auto* i = InstanceOf(env, self))
        i->ControlPTZ2(Number(env, a), Number(env, b), Number(env, c), Number(env, d), Number(env, e));
}

void native_QuelixPlugin_ControlQBOX(JRIEnv* env, jref self, jref enable, jref left, jref top, jref right,
                                     jref bottom, jref ambient) {
    if (auto* i = InstanceOf(env, self))
        i->ControlQBOX(Flag(env, enable), Number(env, left), Number(env, top), Number(env, right),
                       Number(env, bottom), Number(env, ambient));
}

void native_QuelixPlugin_Disconnect(JRIEnv* env, jref self) {
    if (auto* i = InstanceOf(env, self)) i->Disconnect();
}

void native_QuelixPlugin_Height(JRIEnv* env, jref self, jref value) {
    if (auto* i = InstanceOf(env, self)) i->Height(Number(env, value));
}

void native_QuelixPlugin_Play(JRIEnv* env, jref self) {
    if (auto* i = InstanceOf(env, self)) i->Play();
}

void native_QuelixPlugin_PrintToStdout(JRIEnv* env, jref self, jref text) {
    if (auto* i = InstanceOf(env, self)) i->PrintToStdout(Text(env, text));
}

jbool native_QuelixPlugin_SaveImage(JRIEnv* env, jref self, jref path) {
    auto* i = InstanceOf(env, self);
    // False both when no instance is found and when the instance answers false.
    return i && i->SaveImage(Text(env, path)) ? 1 : 0;
}

void native_QuelixPlugin_SetAuthInfo(JRIEnv* env, jref self, jref user, jref password) {
    if (auto* i = InstanceOf(env, self)) i->SetAuthInfo(Text(env, user), Text(env, password));
}

void native_QuelixPlugin_SetFixedWinSize(JRIEnv* env, jref self, jref width, jref height) {
    if (auto* i = InstanceOf(env, self)) i->SetFixedWinSize(Number(env, width), Number(env, height));
}

void native_QuelixPlugin_SetFrameRate(JRIEnv* env, jref self, jref rate) {
    if (auto* i = InstanceOf(env, self)) i->SetFrameRate(Number(env, rate));
}

void native_QuelixPlugin_SetGrayMode(JRIEnv* env, jref self, jref flag) {
    if (auto* i = InstanceOf(env, self)) i->SetGrayMode(Flag(env, flag));
}

void native_QuelixPlugin_SetImageExpand(JRIEnv* env, jref self, jref factor) {
    if (auto* i = InstanceOf(env, self)) i->SetImageExpand(Number(env, factor));
}

void native_QuelixPlugin_SetImageQuality(JRIEnv* env, jref self, jref level) {
    if (auto* i = InstanceOf(env, self)) i->SetImageQuality(Number(env, level));
}

void native_QuelixPlugin_SetImageResolution(JRIEnv* env, jref self, jref code) {
    if (auto* i = InstanceOf(env, self)) i->SetImageResolution(Number(env, code));
}

void native_QuelixPlugin_SetProgressiveMode(JRIEnv* env, jref self, jref flag) {
    if (auto* i = InstanceOf(env, self)) i->SetProgressiveMode(Flag(env, flag));
}

void native_QuelixPlugin_SetSingleShotMode(JRIEnv* env, jref self, jref flag) {
    if (auto* i = InstanceOf(env, self)) i->SetSingleShotMode(Flag(env, flag));
}

void native_QuelixPlugin_SetVCFactor(JRIEnv* env, jref self, jref a, jref b) {
    if (auto* i = InstanceOf(env, self)) i->SetVCFactor(Number(env, a), Number(env, b));
}

void native_QuelixPlugin_SetVideoSource(JRIEnv* env, jref self, jref camera) {
    if (auto* i = InstanceOf(env, self)) i->SetVideoSource(Number(env, camera));
}

void native_QuelixPlugin_ShowText(JRIEnv* env, jref self, jref value) {
    if (auto* i = InstanceOf(env, self)) i->ShowText(Number(env, value));
}

void native_QuelixPlugin_Stop(JRIEnv* env, jref self) {
    if (auto* i = InstanceOf(env, self)) i->Stop();
}

void native_QuelixPlugin_Width(JRIEnv* env, jref self, jref value) {
    if (auto* i = InstanceOf(env, self)) i->Width(Number(env, value));
}

// ---- binding ----

namespace {

#define QUELIX_NAME_AND_SIGNATURE(name, n, sig) const_cast<char*>(#name sig),
// Each entry joins the method name with its signature, e.g.
// "Connect(Ljava/lang/String;Ljava/lang/String;)V", and the table ends with null. Only the native
// list is used, not the Java-side methods.
char* g_nativeNames[] = {QUELIX_PLUGIN_METHODS(QUELIX_NAME_AND_SIGNATURE) nullptr};
#undef QUELIX_NAME_AND_SIGNATURE

#define QUELIX_NATIVE_ADDRESS(name, n, sig) reinterpret_cast<void*>(&native_QuelixPlugin_##name),
// Built from the same list in the same order, so entry k here is the native for name k above.
void* g_nativeFunctions[] = {QUELIX_PLUGIN_METHODS(QUELIX_NATIVE_ADDRESS) nullptr};
#undef QUELIX_NATIVE_ADDRESS

}  // namespace

// Registers the natives on the class found here, then prepares the QuelixPlugin glue; the answer
// is the reference FindClass returned, not the glue's global one.
jref register_QuelixPlugin(JRIEnv* env) {
    jref clazz = env->calls->FindClass(env, "QuelixPlugin");
    if (!clazz) {
        jref exception = env->calls->FindClass(env, "java/lang/ClassNotFoundException");
        if (exception) env->calls->ThrowNew(env, exception, "QuelixPlugin");
        // A class that is not found leaves the exception pending and nothing registered.
        return nullptr;
    }
    env->calls->RegisterNatives(env, clazz, g_nativeNames, g_nativeFunctions);
    use_QuelixPlugin(env);
    return clazz;
}

void unregister_QuelixPlugin(JRIEnv* env) {
    jref clazz = env->calls->FindClass(env, "QuelixPlugin");
    if (clazz) env->calls->UnregisterNatives(env, clazz);
    // The glue is released whether or not the class was found.
    unuse_QuelixPlugin(env);
}

// ---- argument-array entries: the object, then the arguments, one slot each ----

#define QUELIX_SLOTS_0
// Slot 0 holds the object, so the first argument is in slot 1.
#define QUELIX_SLOTS_1 , reinterpret_cast<jref>(args[1])
#define QUELIX_SLOTS_2 QUELIX_SLOTS_1, reinterpret_cast<jref>(args[2])
#define QUELIX_SLOTS_5 \
    QUELIX_SLOTS_2, reinterpret_cast<jref>(args[3]), reinterpret_cast<jref>(args[4]), reinterpret_cast<jref>(args[5])
#define QUELIX_SLOTS_6 QUELIX_SLOTS_5, reinterpret_cast<jref>(args[6])
// Defines Java_QuelixPlugin_Name_stub for each void method; it hands the slots to the native and
// answers the array unchanged, since there is no result.
#define QUELIX_DEFINE_STUB(name, n, sig)                                                   \
    intptr_t* Java_QuelixPlugin_##name##_stub(intptr_t* args, JRIEnv* env) {               \
        native_QuelixPlugin_##name(env, reinterpret_cast<jref>(args[0]) QUELIX_SLOTS_##n); \
        return args;                                                                       \
    }
// Every entry of QUELIX_PLUGIN_METHODS except SaveImage, which has its own stub below; the counts
// must match the main list, and the third column is unused.
#define QUELIX_PLUGIN_VOID_METHODS(X)                                                                       \
    X(Connect, 2, _) X(ConnectVtx, 5, _) X(ControlPTZ, 2, _) X(ControlPTZ2, 5, _) X(ControlQBOX, 6, _)     \
    X(Disconnect, 0, _) X(Height, 1, _) X(Play, 0, _) X(PrintToStdout, 1, _) X(SetAuthInfo, 2, _)         \
    X(SetFixedWinSize, 2, _) X(SetFrameRate, 1, _) X(SetGrayMode, 1, _) X(SetImageExpand, 1, _)           \
    X(SetImageQuality, 1, _) X(SetImageResolution, 1, _) X(SetProgressiveMode, 1, _)                      \
    X(SetSingleShotMode, 1, _) X(SetVCFactor, 2, _) X(SetVideoSource, 1, _) X(ShowText, 1, _) X(Stop, 0, _) \
    X(Width, 1, _)
QUELIX_PLUGIN_VOID_METHODS(QUELIX_DEFINE_STUB)
#undef QUELIX_DEFINE_STUB

// The boolean result goes into the first slot; the answer is the slot after it.
intptr_t* Java_QuelixPlugin_SaveImage_stub(intptr_t* args, JRIEnv* env) {
    jbool result = native_QuelixPlugin_SaveImage(env, reinterpret_cast<jref>(args[0]), reinterpret_cast<jref>(args[1]));
    // The result is stored as 1 or 0 across the full slot width.
    args[0] = result ? 1 : 0;
    return args + 1;
}
