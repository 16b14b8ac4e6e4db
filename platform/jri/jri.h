// The browser's Java Runtime Interface as a plug-in module sees it: an
// environment whose table of calls reaches the browser's Java bridge. Classes,
// objects and strings are references (jref); methods and fields are ids the
// class hands out (0: none).
#pragma once

#include <cstdint>

#include "npapi/jritypes.h"

typedef int32_t jint;
typedef uint8_t jbool;
typedef int32_t JRIMethodID;
typedef int32_t JRIFieldID;

// One argument or result of a Java call.
union JRIValue {
    jint i;
    jbool z;
    jref l;
};

struct JRIEnvInterface {
    // The class of that name ("QuelixPlugin", "java/lang/String"), or null.
    jref (*FindClass)(JRIEnv* env, const char* name);
    // Raises an exception of the given class with a message.
    void (*ThrowNew)(JRIEnv* env, jref exceptionClass, const char* message);
    jref (*NewGlobalRef)(JRIEnv* env, jref ref);
    void (*DisposeGlobalRef)(JRIEnv* env, jref ref);
    // Ids of a class's (or its superclasses') members by name and signature; 0 when missing.
    JRIMethodID (*GetMethodID)(JRIEnv* env, jref clazz, const char* name, const char* signature);
    JRIFieldID (*GetFieldID)(JRIEnv* env, jref clazz, const char* name, const char* signature);
    // Calls an instance method with its arguments in order.
    JRIValue (*CallMethod)(JRIEnv* env, jref object, JRIMethodID method, const JRIValue* args, int count);
    // A new object of the class, made by the constructor `method` ("<init>").
    jref (*NewObject)(JRIEnv* env, jref clazz, JRIMethodID method, const JRIValue* args, int count);
    jint (*GetFieldInt)(JRIEnv* env, jref object, JRIFieldID field);
    void (*SetFieldInt)(JRIEnv* env, jref object, JRIFieldID field, jint value);
    jref (*GetField)(JRIEnv* env, jref object, JRIFieldID field);
    void (*SetField)(JRIEnv* env, jref object, JRIFieldID field, jref value);
    // Binds natives: a null-terminated list of "name(signature)" texts and the
    // functions for them, in the same order.
    void (*RegisterNatives)(JRIEnv* env, jref clazz, char** nameAndSignature, void** implementation);
    void (*UnregisterNatives)(JRIEnv* env, jref clazz);
    // The String's characters, zero-terminated; valid while the String lives; null for a null String.
    const char* (*GetStringUTFChars)(JRIEnv* env, jref string);
};

struct JRIEnv {
    const JRIEnvInterface* calls;
};

// Java objects keep their peer (an address on the browser's side) in a 32-bit
// field; these map addresses to such handles and back, process-wide.
namespace qplatform {
// The handle of an address (the same one while it is registered); 0 for null.
jint PeerHandle(void* address);
// The address of a handle, or null when the handle is unknown or 0.
void* PeerAddress(jint handle);
// The handle stops meaning anything.
void ForgetPeer(jint handle);
}  // namespace qplatform
