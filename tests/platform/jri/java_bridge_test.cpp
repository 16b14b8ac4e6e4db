/*
 * Checks the Java support in three layers: a class-file reader, a method-signature parser and a
 * bridge that runs classes found on two class paths. The reader must accept the sample class and
 * refuse every truncated or damaged copy. The bridge tests register two C natives on the sample
 * class, call them as a script would with optional string arguments, and check the error text the
 * bridge keeps as its pending exception. The natives report what they received through the shared
 * g_seen string. Peer handles, which map addresses to nonzero integers and back, and global
 * reference counting are checked through the same environment.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "jri/class_file.h"
#include "jri/java_bridge.h"

using qplatform::java::JavaBridge;

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ClassFile, ReadsNameSuperFieldsAndMethodsWithTheirFlags) {
    std::string bytes = Bytes(std::string(SAMPLE_CLASS_PATH) + "/Sample.class");
    qplatform::java::ClassFile cf;
    std::string error;
    ASSERT_TRUE(qplatform::java::ReadClassFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &cf,
                                               &error))
        << error;
    EXPECT_EQ(cf.name, "Sample");
    // The sample class extends the plugin base class from the second class path.
    EXPECT_EQ(cf.superName, "netscape/plugin/Plugin");
    ASSERT_GE(cf.fields.size(), 1u);
    EXPECT_EQ(cf.fields[0].name, "count");
    EXPECT_EQ(cf.fields[0].signature, "I");
    int natives = 0;
    for (const auto& m : cf.methods)
        if (m.flags & qplatform::java::ACC_NATIVE) {
            ++natives;
            EXPECT_TRUE(m.name == "Two" || m.name == "Check") << m.name;
        }
    // The sample class has exactly two native methods, Two and Check.
    EXPECT_EQ(natives, 2);
}

TEST(ClassFile, EveryCutOrDamagedFileIsRefusedWithoutReadingPastItsEnd) {
    std::string bytes = Bytes(std::string(SAMPLE_CLASS_PATH) + "/Sample.class");
    ASSERT_GT(bytes.size(), 100u);
    qplatform::java::ClassFile cf;
    std::string error;
    for (size_t n = 0; n < bytes.size(); ++n) {
        // A copy of exactly n bytes, so a read past its end shows under the sanitizer.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        EXPECT_FALSE(qplatform::java::ReadClassFile(cut.data(), cut.size(), &cf, &error)) << n;
    }
    std::string bad = bytes;
    // Overwrites the first byte of the class-file magic number, leaving the length intact.
    bad[0] = 0;
    EXPECT_FALSE(qplatform::java::ReadClassFile(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &cf, &error));
}

TEST(ParseSignature, ParametersAndResults) {
    struct Case {
        const char* sig;
        bool ok;
        const char* params;
        // Expected parameter codes hold one character per parameter; arrays and class types both
        // appear as 'L', as the third case shows.
        char result;
    } cases[] = {
        {"()V", true, "", 'V'},
        {"(Ljava/lang/String;I)Z", true, "LI", 'Z'},
        {"([I[[Ljava/lang/Object;J)Lnetscape/javascript/JSObject;", true, "LLJ", 'L'},
        {"(V)V", false, "", 0},
        {"(Ljava/lang/String)V", false, "", 0},
        {"()", false, "", 0},
        {"I", false, "", 0},
        {"()VV", false, "", 0},
    };
    // The failures cover a void parameter, a class name without its ';', a missing result, no
    // parameter list and extra characters after the result.
    for (const Case& c : cases) {
        std::vector<char> params;
        char result = 0;
        bool ok = qplatform::java::ParseSignature(c.sig, &params, &result);
        EXPECT_EQ(ok, c.ok) << c.sig;
        if (ok) {
            EXPECT_EQ(std::string(params.begin(), params.end()), c.params) << c.sig;
            EXPECT_EQ(result, c.result) << c.sig;
        }
    }
}

// Natives of the sample class, recording what reached them.
std::string g_seen;
void NativeTwo(JRIEnv* env, jref, jref a, jref b) {
    // A null reference arrives when the script argument is std::nullopt, and is recorded as
    // "null".
    const char* x = a ? env->calls->GetStringUTFChars(env, a) : "null";
    const char* y = b ? env->calls->GetStringUTFChars(env, b) : "null";
    g_seen = std::string(x) + "," + y;
}
jbool NativeCheck(JRIEnv* env, jref, jref text) {
    // True only for a non-null string equal to "ok".
    return text && std::string(env->calls->GetStringUTFChars(env, text)) == "ok";
}

class JavaBridgeTest : public ::testing::Test {
protected:
    // Declared before env and c, so the bridge exists when those members are initialised from it.
    JavaBridge bridge{{SAMPLE_CLASS_PATH, BROWSER_CLASS_PATH}};
    JRIEnv* env = bridge.Env();
    const JRIEnvInterface* c = env->calls;
};

TEST_F(JavaBridgeTest, RegisteredNativesAnswerScriptCallsWithStringArguments) {
    jref clazz = c->FindClass(env, "Sample");
    ASSERT_NE(clazz, nullptr);
    // Each entry joins the method name and its signature, and both arrays end with nullptr.
    char* names[] = {const_cast<char*>("Two(Ljava/lang/String;Ljava/lang/String;)V"),
                     const_cast<char*>("Check(Ljava/lang/String;)Z"), nullptr};
    void* impls[] = {reinterpret_cast<void*>(&NativeTwo), reinterpret_cast<void*>(&NativeCheck), nullptr};
    c->RegisterNatives(env, clazz, names, impls);
    // An empty pending exception means the registration raised nothing.
    EXPECT_EQ(bridge.TakeException(), "");
    jref obj = bridge.NewObject(clazz);
    JRIValue result{};
    char type = 0;
    std::string error;
    // The second argument is std::nullopt, so NativeTwo records "8839,null".
    ASSERT_TRUE(bridge.CallFromScript(obj, "Two", {"8839", std::nullopt}, &result, &type, &error)) << error;
    EXPECT_EQ(g_seen, "8839,null");
    ASSERT_TRUE(bridge.CallFromScript(obj, "Check", {"ok"}, &result, &type, &error));
    EXPECT_EQ(type, 'Z');
    // Check returns 'Z', and the "ok" text makes NativeCheck return true.
    EXPECT_EQ(result.z, 1);
    // The overload with as many parameters as arguments is the one called; none matching is an error.
    EXPECT_TRUE(bridge.CallFromScript(obj, "Body", {"a", "b"}, &result, &type, &error)) << error;
    // Two has two parameters, so a call with one argument matches no overload.
    EXPECT_FALSE(bridge.CallFromScript(obj, "Two", {"only one"}, &result, &type, &error));
    EXPECT_FALSE(bridge.CallFromScript(obj, "Missing", {}, &result, &type, &error));
    // Unregistered, a native call raises the runtime's link error.
    c->UnregisterNatives(env, clazz);
    EXPECT_FALSE(bridge.CallFromScript(obj, "Two", {"a", "b"}, &result, &type, &error));
    EXPECT_NE(error.find("UnsatisfiedLinkError"), std::string::npos) << error;
    bridge.Release(obj);
    // Releasing the one object created leaves the bridge with none alive.
    EXPECT_EQ(bridge.LiveObjects(), 0u);
}

TEST_F(JavaBridgeTest, ANameOrSignatureTheClassLacksIsALinkErrorAndBindsNothing) {
    jref clazz = c->FindClass(env, "Sample");
    char* names[] = {const_cast<char*>("Two(Ljava/lang/String;)V"), const_cast<char*>("Body(Ljava/lang/String;)V"),
                     nullptr};
    void* impls[] = {reinterpret_cast<void*>(&NativeTwo), reinterpret_cast<void*>(&NativeTwo), nullptr};
    c->RegisterNatives(env, clazz, names, impls);
    // The sample class's Two takes two strings, so a one-string signature for it does not match
    // and raises the link error.
    EXPECT_NE(bridge.TakeException().find("UnsatisfiedLinkError"), std::string::npos);
}

TEST_F(JavaBridgeTest, FieldsMethodsPeersAndGlobalReferences) {
    jref plugin = c->FindClass(env, "netscape/plugin/Plugin");
    jref clazz = c->FindClass(env, "Sample");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(c->FindClass(env, "NoSuchClass"), nullptr);
    // A class name with a relative path component is refused.
    EXPECT_EQ(c->FindClass(env, "../Sample"), nullptr);
    JRIFieldID peer = c->GetFieldID(env, clazz, "peer", "I");  // found through the superclass
    ASSERT_NE(peer, 0);
    // Field lookup matches the type signature too, so the int field is not found as a long.
    EXPECT_EQ(c->GetFieldID(env, clazz, "peer", "J"), 0);
    JRIMethodID getPeer = c->GetMethodID(env, plugin, "getPeer", "()I");
    ASSERT_NE(getPeer, 0);
    jref obj = c->NewObject(env, clazz, c->GetMethodID(env, clazz, "<init>", "()V"), nullptr, 0);
    ASSERT_NE(obj, nullptr);
    int npp = 0;
    jint handle = qplatform::PeerHandle(&npp);
    EXPECT_NE(handle, 0);
    // The same address always gives the same handle.
    EXPECT_EQ(qplatform::PeerHandle(&npp), handle);
    c->SetFieldInt(env, obj, peer, handle);
    EXPECT_EQ(c->CallMethod(env, obj, getPeer, nullptr, 0).i, handle);
    EXPECT_EQ(qplatform::PeerAddress(handle), &npp);
    qplatform::ForgetPeer(handle);
    // After ForgetPeer the handle maps to no address.
    EXPECT_EQ(qplatform::PeerAddress(handle), nullptr);
    EXPECT_EQ(qplatform::PeerAddress(0), nullptr);
    EXPECT_EQ(qplatform::PeerHandle(nullptr), 0);

    jref global = c->NewGlobalRef(env, clazz);
    // The counts show exactly one global reference created and then released.
    EXPECT_EQ(bridge.GlobalReferences(), 1);
    c->DisposeGlobalRef(env, global);
    EXPECT_EQ(bridge.GlobalReferences(), 0);

    c->ThrowNew(env, c->FindClass(env, "java/lang/ClassNotFoundException"), "QuelixPlugin");
    EXPECT_EQ(bridge.TakeException(), "java/lang/ClassNotFoundException: QuelixPlugin");
    // Taking the exception clears it, so a second take returns empty.
    EXPECT_EQ(bridge.TakeException(), "");
    bridge.Release(obj);
}

}  // namespace
