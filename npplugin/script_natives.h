// The script interface: the native methods of the Java class QuelixPlugin.
// Each finds the plug-in instance behind the Java object through its peer,
// converts its String arguments and calls the instance's operation. They are
// reachable three ways: registered with the browser's Java runtime, exported
// under their own names, and as argument-array stubs.
#pragma once

#include <cstdint>

#include "jri/jri.h"
#include "plugin_class_glue.h"

// Finds QuelixPlugin, binds its 24 natives and prepares the class; null (with
// a class-not-found exception raised) when the runtime has no such class.
NPQUELIX_EXPORT jref register_QuelixPlugin(JRIEnv* env);
NPQUELIX_EXPORT void unregister_QuelixPlugin(JRIEnv* env);

// A String argument as a number: leading white space, an optional sign, then
// decimal digits up to the first other character; no digits give 0 and values
// beyond 32 bits stop at the nearest 32-bit limit, as the C library's strtol
// does where long has 32 bits. A null String is 0.
int32_t ScriptNumber(const char* text);
// The low 8 bits of the number.
uint8_t ScriptFlag(const char* text);

#define QUELIX_DECLARE_STUB(name, n, sig) \
    NPQUELIX_EXPORT intptr_t* Java_QuelixPlugin_##name##_stub(intptr_t* args, JRIEnv* env);
QUELIX_PLUGIN_METHODS(QUELIX_DECLARE_STUB)
#undef QUELIX_DECLARE_STUB

NPQUELIX_EXPORT void native_QuelixPlugin_Connect(JRIEnv* env, jref self, jref host, jref port);
NPQUELIX_EXPORT void native_QuelixPlugin_ConnectVtx(JRIEnv* env, jref self, jref relayHost, jref relayPort,
                                                    jref cameraHost, jref cameraPort, jref camera);
NPQUELIX_EXPORT void native_QuelixPlugin_ControlPTZ(JRIEnv* env, jref self, jref a, jref b);
NPQUELIX_EXPORT void native_QuelixPlugin_ControlPTZ2(JRIEnv* env, jref self, jref a, jref b, jref c, jref d,
                                                     jref e);
NPQUELIX_EXPORT void native_QuelixPlugin_ControlQBOX(JRIEnv* env, jref self, jref enable, jref left, jref top,
                                                     jref right, jref bottom, jref ambient);
NPQUELIX_EXPORT void native_QuelixPlugin_Disconnect(JRIEnv* env, jref self);
NPQUELIX_EXPORT void native_QuelixPlugin_Height(JRIEnv* env, jref self, jref value);
NPQUELIX_EXPORT void native_QuelixPlugin_Play(JRIEnv* env, jref self);
NPQUELIX_EXPORT void native_QuelixPlugin_PrintToStdout(JRIEnv* env, jref self, jref text);
NPQUELIX_EXPORT jbool native_QuelixPlugin_SaveImage(JRIEnv* env, jref self, jref path);
NPQUELIX_EXPORT void native_QuelixPlugin_SetAuthInfo(JRIEnv* env, jref self, jref user, jref password);
NPQUELIX_EXPORT void native_QuelixPlugin_SetFixedWinSize(JRIEnv* env, jref self, jref width, jref height);
NPQUELIX_EXPORT void native_QuelixPlugin_SetFrameRate(JRIEnv* env, jref self, jref rate);
NPQUELIX_EXPORT void native_QuelixPlugin_SetGrayMode(JRIEnv* env, jref self, jref flag);
NPQUELIX_EXPORT void native_QuelixPlugin_SetImageExpand(JRIEnv* env, jref self, jref factor);
NPQUELIX_EXPORT void native_QuelixPlugin_SetImageQuality(JRIEnv* env, jref self, jref level);
NPQUELIX_EXPORT void native_QuelixPlugin_SetImageResolution(JRIEnv* env, jref self, jref code);
NPQUELIX_EXPORT void native_QuelixPlugin_SetProgressiveMode(JRIEnv* env, jref self, jref flag);
NPQUELIX_EXPORT void native_QuelixPlugin_SetSingleShotMode(JRIEnv* env, jref self, jref flag);
NPQUELIX_EXPORT void native_QuelixPlugin_SetVCFactor(JRIEnv* env, jref self, jref a, jref b);
NPQUELIX_EXPORT void native_QuelixPlugin_SetVideoSource(JRIEnv* env, jref self, jref camera);
NPQUELIX_EXPORT void native_QuelixPlugin_ShowText(JRIEnv* env, jref self, jref value);
NPQUELIX_EXPORT void native_QuelixPlugin_Stop(JRIEnv* env, jref self);
NPQUELIX_EXPORT void native_QuelixPlugin_Width(JRIEnv* env, jref self, jref value);
