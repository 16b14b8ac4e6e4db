// The browser's side of the Java bridge: classes read from compiled class files
// on a class path, objects with their fields, Strings, global references,
// registered natives and exceptions, behind the JRIEnv a plug-in module calls.
// It runs no Java code: a method is its registered native, or a body the host
// defines for it; netscape/plugin/Plugin's own methods are built in.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jri/class_file.h"
#include "jri/jri.h"

namespace qplatform::java {

class JavaBridge {
public:
    explicit JavaBridge(std::vector<std::string> classPath);
    ~JavaBridge();
    JavaBridge(const JavaBridge&) = delete;
    JavaBridge& operator=(const JavaBridge&) = delete;

    JRIEnv* Env() { return &env_; }
    static JavaBridge* From(JRIEnv* env);

    // The class, loaded from the class path on first use (with its superclasses); null when missing.
    jref FindClass(const std::string& name);
    // The class's name ("QuelixPlugin"), empty for a reference that is not a class.
    std::string ClassName(jref clazz) const;
    // A new object of the class (its fields zero); the caller releases it.
    jref NewObject(jref clazz);
    // A new String (null text: the null reference); the caller releases it.
    jref NewString(const std::optional<std::string>& text);
    void Release(jref object);

    // A method body the host carries out, for methods written in Java.
    using Body = std::function<JRIValue(jref self, const JRIValue* args, int count)>;
    void DefineMethod(const std::string& className, const std::string& name, const std::string& signature, Body body);

    // The names of the object's instance methods (its class's and its superclasses'), constructors left out.
    std::vector<std::string> MethodNames(jref object) const;
    // The instance methods named `name` of the object's class and its superclasses.
    std::vector<Member> MethodsNamed(jref object, const std::string& name) const;

    // A call as a page script makes it: each argument becomes a String (null
    // stays null), the method with that many parameters is called. False with a
    // message when there is no such method or the call raised an exception.
    bool CallFromScript(jref object, const std::string& name, const std::vector<std::optional<std::string>>& args,
                        JRIValue* result, char* resultType, std::string* error);

    // The pending exception as "class: message" (and clears it); empty when none.
    std::string TakeException();

    // For leak checks: global references held and objects not released.
    int GlobalReferences() const;
    size_t LiveObjects() const;

    struct Class;  // the bridge's own record of a loaded class

private:
    struct MethodEntry;
    struct FieldEntry;
    Class* Load(const std::string& name, int depth);
    Class* ClassOf(jref ref) const;
    JRIObject* Object(jref ref) const;
    static bool IsA(const Class* c, const Class* base);
    JRIValue Invoke(jref self, JRIMethodID id, const JRIValue* args, int count);
    JRIValue CallNative(const MethodEntry& m, jref self, const JRIValue* args, int count);
    void Throw(const std::string& className, const std::string& message);

    static jref EnvFindClass(JRIEnv*, const char*);
    static void EnvThrowNew(JRIEnv*, jref, const char*);
    static jref EnvNewGlobalRef(JRIEnv*, jref);
    static void EnvDisposeGlobalRef(JRIEnv*, jref);
    static JRIMethodID EnvGetMethodID(JRIEnv*, jref, const char*, const char*);
    static JRIFieldID EnvGetFieldID(JRIEnv*, jref, const char*, const char*);
    static JRIValue EnvCallMethod(JRIEnv*, jref, JRIMethodID, const JRIValue*, int);
    static jref EnvNewObject(JRIEnv*, jref, JRIMethodID, const JRIValue*, int);
    static jint EnvGetFieldInt(JRIEnv*, jref, JRIFieldID);
    static void EnvSetFieldInt(JRIEnv*, jref, JRIFieldID, jint);
    static jref EnvGetField(JRIEnv*, jref, JRIFieldID);
    static void EnvSetField(JRIEnv*, jref, JRIFieldID, jref);
    static void EnvRegisterNatives(JRIEnv*, jref, char**, void**);
    static void EnvUnregisterNatives(JRIEnv*, jref);
    static const char* EnvGetStringUTFChars(JRIEnv*, jref);

    JRIValue* FieldSlot(jref object, JRIFieldID field, char kind);

    struct EnvBlock : JRIEnv {
        JavaBridge* bridge;
    };
    EnvBlock env_;
    std::vector<std::string> classPath_;
    std::map<std::string, std::unique_ptr<Class>> classes_;
    std::vector<MethodEntry> methods_;  // id = index + 1
    std::vector<FieldEntry> fields_;    // id = index + 1
    std::map<JRIObject*, std::unique_ptr<JRIObject>> objects_;
    std::string exception_;
    int globalRefs_ = 0;
};

// Splits a method signature "(Ljava/lang/String;I)V" into parameter kinds
// ('L' for any reference, else the primitive letter) and the result kind.
bool ParseSignature(const std::string& signature, std::vector<char>* params, char* result);

}  // namespace qplatform::java
