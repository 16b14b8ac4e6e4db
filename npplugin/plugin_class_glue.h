// The glue of the two Java classes the module uses: QuelixPlugin and the
// browser's netscape/plugin/Plugin. Each class is prepared once (its members
// looked up, a global reference kept) and released again; the callers reach the
// class's methods and fields through the browser's Java environment.
#pragma once

#include "jri/jri.h"

// C linkage and default visibility keep each name unmangled and exported from the module even when
// other symbols are hidden.
#define NPQUELIX_EXPORT extern "C" __attribute__((visibility("default")))

// ---- netscape/plugin/Plugin ----
NPQUELIX_EXPORT jref use_netscape_plugin_Plugin(JRIEnv* env);
// Disposes of the global reference when one is held and an environment is given, then zeroes every
// id; with a null env it only resets the record.
NPQUELIX_EXPORT void unuse_netscape_plugin_Plugin(JRIEnv* env);
// Runs the no-argument constructor of clazz; null before the class is prepared.
NPQUELIX_EXPORT jref netscape_plugin_Plugin_new(JRIEnv* env, jref clazz);
// Calls the Java getPeer method, unlike get_netscape_plugin_Plugin_peer, which reads the peer
// field directly.
NPQUELIX_EXPORT jint netscape_plugin_Plugin_getPeer(JRIEnv* env, jref self);
// Without a prepared class nothing is called.
NPQUELIX_EXPORT void netscape_plugin_Plugin_init(JRIEnv* env, jref self);
NPQUELIX_EXPORT void netscape_plugin_Plugin_destroy(JRIEnv* env, jref self);
// Reads the boolean slot of the call's result; false when the class is not prepared.
NPQUELIX_EXPORT jbool netscape_plugin_Plugin_isActive(JRIEnv* env, jref self);
// Answers the reference slot of the call, or null when the class is not prepared.
NPQUELIX_EXPORT jref netscape_plugin_Plugin_getWindow(JRIEnv* env, jref self);
NPQUELIX_EXPORT jint get_netscape_plugin_Plugin_peer(JRIEnv* env, jref self);
// Does nothing when the field id is absent, so a write before use_netscape_plugin_Plugin is lost.
NPQUELIX_EXPORT void set_netscape_plugin_Plugin_peer(JRIEnv* env, jref self, jint value);
NPQUELIX_EXPORT jref get_netscape_plugin_Plugin_window(JRIEnv* env, jref self);
NPQUELIX_EXPORT void set_netscape_plugin_Plugin_window(JRIEnv* env, jref self, jref value);

// ---- QuelixPlugin ----
NPQUELIX_EXPORT jref use_QuelixPlugin(JRIEnv* env);
// Same rules as unuse_netscape_plugin_Plugin, applied to the QuelixPlugin record.
NPQUELIX_EXPORT void unuse_QuelixPlugin(JRIEnv* env);
// Needs use_QuelixPlugin first; register_QuelixPlugin calls it.
NPQUELIX_EXPORT jref QuelixPlugin_new(JRIEnv* env, jref clazz);

// A caller per method: QuelixPlugin_Connect(env, self, host, port) and so on,
// in the class's order; SaveImage answers the method's boolean.
#define QUELIX_PLUGIN_METHODS(X)                                                                           \
    X(Connect, 2, "(Ljava/lang/String;Ljava/lang/String;)V")                                               \
    X(ConnectVtx, 5,                                                                                       \
      "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V")    \
    X(ControlPTZ, 2, "(Ljava/lang/String;Ljava/lang/String;)V")                                            \
    X(ControlPTZ2, 5,                                                                                      \
      "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V")    \
    X(ControlQBOX, 6,                                                                                      \
      "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/"  \
      "lang/String;)V")                                                                                    \
    X(Disconnect, 0, "()V")                                                                                \
    X(Height, 1, "(Ljava/lang/String;)V")                                                                  \
    X(Play, 0, "()V")                                                                                      \
    X(PrintToStdout, 1, "(Ljava/lang/String;)V")                                                           \
    X(SaveImage, 1, "(Ljava/lang/String;)Z")                                                               \
    X(SetAuthInfo, 2, "(Ljava/lang/String;Ljava/lang/String;)V")                                           \
    X(SetFixedWinSize, 2, "(Ljava/lang/String;Ljava/lang/String;)V")                                       \
    X(SetFrameRate, 1, "(Ljava/lang/String;)V")                                                            \
    X(SetGrayMode, 1, "(Ljava/lang/String;)V")                                                             \
    X(SetImageExpand, 1, "(Ljava/lang/String;)V")                                                          \
    X(SetImageQuality, 1, "(Ljava/lang/String;)V")                                                         \
    X(SetImageResolution, 1, "(Ljava/lang/String;)V")                                                      \
    X(SetProgressiveMode, 1, "(Ljava/lang/String;)V")                                                      \
    X(SetSingleShotMode, 1, "(Ljava/lang/String;)V")                                                       \
    X(SetVCFactor, 2, "(Ljava/lang/String;Ljava/lang/String;)V")                                           \
    X(SetVideoSource, 1, "(Ljava/lang/String;)V")                                                          \
    X(ShowText, 1, "(Ljava/lang/String;)V")                                                                \
    X(Stop, 0, "()V")                                                                                      \
    X(Width, 1, "(Ljava/lang/String;)V")

// The page-side methods, written in Java.
#define QUELIX_PLUGIN_JAVA_METHODS(X)                  \
    X(EvalWindowJSObject, 1, "(Ljava/lang/String;)V") \
    X(PrintImageInfo, 1, "(Ljava/lang/String;)V")     \
    X(PrintToJavaConsole, 1, "(Ljava/lang/String;)V")

#define QUELIX_ARGS_0
// Parameter lists for a caller with n String arguments; each starts with a comma so it follows
// self. A list entry with any other count needs new ARGS_, VALUES_ and SLOTS_ macros.
#define QUELIX_ARGS_1 , jref a1
#define QUELIX_ARGS_2 , jref a1, jref a2
#define QUELIX_ARGS_5 , jref a1, jref a2, jref a3, jref a4, jref a5
#define QUELIX_ARGS_6 , jref a1, jref a2, jref a3, jref a4, jref a5, jref a6

// Each caller answers the raw JRIValue; the slot to read follows the signature's return type, e.g.
// .z for SaveImage.
#define QUELIX_DECLARE_CALLER(name, n, sig) \
    NPQUELIX_EXPORT JRIValue QuelixPlugin_##name(JRIEnv* env, jref self QUELIX_ARGS_##n);
QUELIX_PLUGIN_METHODS(QUELIX_DECLARE_CALLER)
QUELIX_PLUGIN_JAVA_METHODS(QUELIX_DECLARE_CALLER)
#undef QUELIX_DECLARE_CALLER
