/*
 * Implements the JRI environment over classes read from class files. Load reads a class and its
 * superclasses into Class records, giving each method and field an id one above its index in
 * methods_ or fields_. Every class, object and String is a JRIObject owned by objects_ and keyed
 * by its own address, which is the jref handed out. The static Env functions in the calls table
 * recover the bridge from the JRIEnv and forward to the members. A call from a plug-in through
 * EnvCallMethod, or from a script through CallFromScript, goes through Invoke, which checks the
 * object and arguments and then runs a registered native, a host-defined body, or nothing. Errors
 * do not unwind: Throw records a pending exception in exception_ until TakeException reads and
 * clears it.
 */
#include "jri/java_bridge.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qplatform::java {
// Record of a loaded class, owned by classes_; methods and fields hold only the ids this class
// declares, and inherited ones are reached by following super.
struct JavaBridge::Class {
    std::string name;
    Class* super = nullptr;
    std::vector<JRIMethodID> methods;
    std::vector<JRIFieldID> fields;
    jref ref = nullptr;  // the class as a Java object
};

// One method of one class with its owner and parsed member; Invoke tries native first, then body.
struct JavaBridge::MethodEntry {
    Class* owner = nullptr;
    Member member;
    void* native = nullptr;
    Body body;
};

struct JavaBridge::FieldEntry {
    Class* owner = nullptr;
    Member member;
};
}  // namespace qplatform::java

// A class, an object or a String of the bridge.
struct JRIObject {
    enum Kind { ClassRef, Instance, String } kind = Instance;
    qplatform::java::JavaBridge::Class* cls = nullptr;  // the class itself, or the object's class
    std::string text;                                    // String
    // Filled lazily by FieldSlot, so a field with no entry reads as zero.
    std::map<JRIFieldID, JRIValue> fields;               // Instance
};

namespace qplatform::java {

namespace {

// Bounds the superclass chain Load follows; a superclass cycle also ends here, because a class
// enters classes_ only after its superclasses have loaded.
constexpr int kMaxSuperDepth = 32;

// Turns a dotted name into the slash form classes are stored under: "java.lang.String" becomes
// "java/lang/String".
std::string Internal(std::string name) {
    for (char& c : name)
        if (c == '.') c = '/';
    return name;
}

}  // namespace

// Reads one type per step, and an array of any depth counts as 'L'. Example:
// "([ILjava/lang/String;Z)J" gives params {'L','L','Z'} and result 'J'. 'V' is accepted only as
// the result, and any character after the result fails.
bool ParseSignature(const std::string& s, std::vector<char>* params, char* result) {
    params->clear();
    if (s.empty() || s[0] != '(') return false;
    size_t i = 1;
    auto one = [&](char* kind) -> bool {
        size_t start = i;
        while (i < s.size() && s[i] == '[') ++i;
        if (i >= s.size()) return false;
        char c = s[i];
        if (c == 'L') {
            size_t end = s.find(';', i);
            if (end == std::string::npos) return false;
            i = end + 1;
            *kind = 'L';
            return true;
        }
        // V passes here only with no leading '['; the parameter loop then rejects it.
        if (std::string("ZBCSIJFD").find(c) == std::string::npos && !(c == 'V' && start == i)) return false;
        ++i;
        *kind = i - start > 1 ? 'L' : c;  // arrays are references
        return true;
    };
    while (i < s.size() && s[i] != ')') {
        char kind;
        if (!one(&kind) || kind == 'V') return false;
        params->push_back(kind);
    }
    if (i >= s.size()) return false;
    ++i;
    if (!one(result) || i != s.size()) return false;
    return true;
}

// The calls table is one static shared by every bridge, its entries placed in the order of
// JRIEnvInterface's members; env_.bridge is how each static Env function finds this bridge.
JavaBridge::JavaBridge(std::vector<std::string> classPath) : classPath_(std::move(classPath)) {
    static const JRIEnvInterface calls = {EnvFindClass,      EnvThrowNew,          EnvNewGlobalRef, EnvDisposeGlobalRef,
                                          EnvGetMethodID,    EnvGetFieldID,        EnvCallMethod,   EnvNewObject,
                                          EnvGetFieldInt,    EnvSetFieldInt,       EnvGetField,     EnvSetField,
                                          EnvRegisterNatives, EnvUnregisterNatives, EnvGetStringUTFChars};
    env_.calls = &calls;
    env_.bridge = this;

    // The plug-in base class's own methods, which a browser carries out itself.
    const std::string plugin = "netscape/plugin/Plugin";
    // Looks the peer int field up on every call through the ordinary field path, so an object
    // without that field, or a Plugin class that did not load, gives 0.
    auto peerOf = [this](jref self) -> jint {
        JRIFieldID f = EnvGetFieldID(&env_, FindClass("netscape/plugin/Plugin"), "peer", "I");
        JRIValue* slot = FieldSlot(self, f, 'I');
        return slot ? slot->i : 0;
    };
    // These bodies attach only if Plugin loads from the class path and declares a method with
    // exactly this name and signature; otherwise DefineMethod does nothing.
    DefineMethod(plugin, "getPeer", "()I", [peerOf](jref self, const JRIValue*, int) {
        JRIValue v{};
        v.i = peerOf(self);
        return v;
    });
    DefineMethod(plugin, "isActive", "()Z", [peerOf](jref self, const JRIValue*, int) {
        JRIValue v{};
        // isActive is true for any nonzero peer.
        v.z = peerOf(self) != 0;
        return v;
    });
    DefineMethod(plugin, "getWindow", "()Lnetscape/javascript/JSObject;", [this](jref self, const JRIValue*, int) {
        JRIFieldID f = EnvGetFieldID(&env_, FindClass("netscape/plugin/Plugin"), "window",
                                     "Lnetscape/javascript/JSObject;");
        JRIValue* slot = FieldSlot(self, f, 'L');
        JRIValue v{};
        v.l = slot ? slot->l : nullptr;
        return v;
    });
}

JavaBridge::~JavaBridge() = default;

// Valid only for a JRIEnv handed out by Env(), since the cast assumes it is this bridge's
// EnvBlock; a null env gives null.
JavaBridge* JavaBridge::From(JRIEnv* env) { return env ? static_cast<EnvBlock*>(env)->bridge : nullptr; }

// Returns the cached class when there is one. Names under java/ are made up without reading a
// file: they have no members, and their superclass is java/lang/Object except for Object itself.
// Any other name is read from the first class path directory whose file parses and declares that
// same name. Names containing "..", empty names and names starting with '/' are not looked up.
// Superclasses load first.
JavaBridge::Class* JavaBridge::Load(const std::string& name, int depth) {
    auto it = classes_.find(name);
    if (it != classes_.end()) return it->second.get();
    if (depth > kMaxSuperDepth) return nullptr;
    ClassFile file;
    bool found = false;
    if (name.rfind("java/", 0) == 0) {
        // The platform's own classes: known by name, nothing of them is used but the name.
        file.name = name;
        if (name != "java/lang/Object") file.superName = "java/lang/Object";
        found = true;
    } else if (name.find("..") == std::string::npos && !name.empty() && name[0] != '/') {
        for (const std::string& dir : classPath_) {
            std::ifstream in(dir + "/" + name + ".class", std::ios::binary);
            if (!in) continue;
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string error;
            if (ReadClassFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &file, &error) &&
                file.name == name) {
                found = true;
                break;
            }
        }
    }
    if (!found) return nullptr;
    Class* super = nullptr;
    if (!file.superName.empty()) {
        // A failure anywhere up the chain fails this class too, and nothing is kept for it.
        super = Load(file.superName, depth + 1);
        if (!super) return nullptr;
    }
    auto cls = std::make_unique<Class>();
    cls->name = name;
    cls->super = super;
    for (const Member& m : file.methods) {
        // The id is the size after the push, so the first method gets 1 and 0 is left free to mean
        // not found.
        methods_.push_back(MethodEntry{cls.get(), m, nullptr, {}});
        cls->methods.push_back(JRIMethodID(methods_.size()));
    }
    for (const Member& f : file.fields) {
        fields_.push_back(FieldEntry{cls.get(), f});
        cls->fields.push_back(JRIFieldID(fields_.size()));
    }
    // The class object is owned by objects_ like any other reference, but Release never removes
    // it.
    auto ref = std::make_unique<JRIObject>();
    ref->kind = JRIObject::ClassRef;
    ref->cls = cls.get();
    cls->ref = ref.get();
    objects_[ref.get()] = std::move(ref);
    Class* raw = cls.get();
    classes_[name] = std::move(cls);
    return raw;
}

jref JavaBridge::FindClass(const std::string& name) {
    // Accepts dotted or slash names.
    Class* c = Load(Internal(name), 0);
    return c ? c->ref : nullptr;
}

std::string JavaBridge::ClassName(jref clazz) const {
    JRIObject* o = Object(clazz);
    return o && o->kind == JRIObject::ClassRef ? o->cls->name : std::string();
}

// A jref is valid only while its address is a key of objects_; unknown or released references give
// null.
JRIObject* JavaBridge::Object(jref ref) const {
    auto it = objects_.find(ref);
    return it == objects_.end() ? nullptr : it->second.get();
}

JavaBridge::Class* JavaBridge::ClassOf(jref ref) const {
    JRIObject* o = Object(ref);
    return o && o->kind == JRIObject::ClassRef ? o->cls : nullptr;
}

// Walks up super from c, and a class counts as a kind of itself.
bool JavaBridge::IsA(const Class* c, const Class* base) {
    for (; c; c = c->super)
        if (c == base) return true;
    return false;
}

// The field map starts empty and slots appear on first access through FieldSlot; no constructor
// body runs.
jref JavaBridge::NewObject(jref clazz) {
    Class* c = ClassOf(clazz);
    if (!c) return nullptr;
    auto o = std::make_unique<JRIObject>();
    o->kind = JRIObject::Instance;
    o->cls = c;
    jref r = o.get();
    objects_[r] = std::move(o);
    return r;
}

// java/lang/String is made up by Load, so this never reads the class path.
jref JavaBridge::NewString(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    auto o = std::make_unique<JRIObject>();
    o->kind = JRIObject::String;
    o->cls = Load("java/lang/String", 0);
    o->text = *text;
    jref r = o.get();
    objects_[r] = std::move(o);
    return r;
}

// Class references are kept even when released; unknown references are ignored.
void JavaBridge::Release(jref object) {
    JRIObject* o = Object(object);
    if (o && o->kind != JRIObject::ClassRef) objects_.erase(object);
}

// Attaches the body to the class's own methods with that name and signature, not inherited ones; a
// later call replaces an earlier body.
void JavaBridge::DefineMethod(const std::string& className, const std::string& name, const std::string& signature,
                              Body body) {
    Class* c = Load(className, 0);
    if (!c) return;
    for (JRIMethodID id : c->methods) {
        MethodEntry& m = methods_[size_t(id - 1)];
        if (m.member.name == name && m.member.signature == signature) m.body = body;
    }
}

// Lists each name once, in the order first met walking from the object's class up through its
// superclasses; names beginning with '<' and static methods are left out.
std::vector<std::string> JavaBridge::MethodNames(jref object) const {
    std::vector<std::string> out;
    JRIObject* o = Object(object);
    if (!o || o->kind != JRIObject::Instance) return out;
    for (const Class* c = o->cls; c; c = c->super)
        for (JRIMethodID id : c->methods) {
            const Member& m = methods_[size_t(id - 1)].member;
            if (m.name.empty() || m.name[0] == '<' || (m.flags & ACC_STATIC)) continue;
            bool seen = false;
            for (const std::string& n : out) seen = seen || n == m.name;
            if (!seen) out.push_back(m.name);
        }
    return out;
}

// Returns copies in class-then-superclass order, so an override comes before the method it
// overrides; CallFromScript relies on this order.
std::vector<Member> JavaBridge::MethodsNamed(jref object, const std::string& name) const {
    std::vector<Member> out;
    JRIObject* o = Object(object);
    if (!o || o->kind != JRIObject::Instance) return out;
    for (const Class* c = o->cls; c; c = c->super)
        for (JRIMethodID id : c->methods) {
            const Member& m = methods_[size_t(id - 1)].member;
            if (m.name == name && !(m.flags & ACC_STATIC)) out.push_back(m);
        }
    return out;
}

bool JavaBridge::CallFromScript(jref object, const std::string& name,
                                const std::vector<std::optional<std::string>>& args, JRIValue* result,
                                char* resultType, std::string* error) {
    JRIObject* o = Object(object);
    if (!o || o->kind != JRIObject::Instance) {
        *error = "not a Java object";
        return false;
    }
    const Member* chosen = nullptr;
    std::vector<Member> candidates = MethodsNamed(object, name);
    std::vector<char> params;
    char ret = 'V';
    // Takes the first candidate whose signature parses and whose parameter count matches, so among
    // overloads with equal counts, the one listed first in the most derived class wins.
    for (const Member& m : candidates) {
        std::vector<char> p;
        char r;
        if (ParseSignature(m.signature, &p, &r) && p.size() == args.size()) {
            chosen = &m;
            params = p;
            ret = r;
            break;
        }
    }
    if (!chosen) {
        *error = candidates.empty() ? "no method " + name + " in " + o->cls->name
                                    : "no method " + name + " of " + o->cls->name + " takes " +
                                          std::to_string(args.size()) + " arguments";
        return false;
    }
    // Converts each script string by its parameter kind. 'L' becomes a new String, and null stays
    // the null reference. 'Z' is true unless the string is null, empty or exactly "false". Every
    // other kind is read as a base-10 integer, so "42px" gives 42 and null gives 0.
    std::vector<JRIValue> values(args.size());
    std::vector<jref> made;
    for (size_t i = 0; i < args.size(); ++i) {
        switch (params[i]) {
            case 'L':
                values[i].l = NewString(args[i]);
                if (values[i].l) made.push_back(values[i].l);
                break;
            case 'Z':
                values[i].z = args[i] && !args[i]->empty() && *args[i] != "false";
                break;
            default:
                values[i].i = args[i] ? jint(std::strtol(args[i]->c_str(), nullptr, 10)) : 0;
                break;
        }
    }
    // Finds the id again by name and signature from the object's class upwards, since MethodsNamed
    // returns copies without ids; the first match is the most derived one.
    JRIMethodID id = 0;
    for (const Class* c = o->cls; c && !id; c = c->super)
        for (JRIMethodID mid : c->methods)
            if (methods_[size_t(mid - 1)].member.name == chosen->name &&
                methods_[size_t(mid - 1)].member.signature == chosen->signature) {
                id = mid;
                break;
            }
    JRIValue v = Invoke(object, id, values.data(), int(values.size()));
    // Strings made for the call are released after it, whether or not it threw.
    for (jref r : made) Release(r);
    // A pending exception fails the call and is cleared, and result is left as it was.
    std::string thrown = TakeException();
    if (!thrown.empty()) {
        *error = thrown;
        return false;
    }
    *result = v;
    *resultType = ret;
    return true;
}

// Checks run in a fixed order: the id's range, then that self is an instance of the method's class
// or a subclass, then that the signature's parameter count equals count. Each failure records an
// exception and returns a zero value.
JRIValue JavaBridge::Invoke(jref self, JRIMethodID id, const JRIValue* args, int count) {
    JRIValue none{};
    none.l = nullptr;
    if (id <= 0 || size_t(id) > methods_.size()) {
        Throw("java/lang/NoSuchMethodError", "bad method id");
        return none;
    }
    MethodEntry& m = methods_[size_t(id - 1)];
    JRIObject* o = Object(self);
    if (!o || o->kind != JRIObject::Instance || !IsA(o->cls, m.owner)) {
        Throw("java/lang/IllegalArgumentException", "object is not a " + m.owner->name);
        return none;
    }
    std::vector<char> params;
    char ret;
    if (!ParseSignature(m.member.signature, &params, &ret) || int(params.size()) != count) {
        Throw("java/lang/IllegalArgumentException", "wrong arguments for " + m.member.name);
        return none;
    }
    // A registered native is preferred over a host body; a method with neither returns zero, and
    // raises UnsatisfiedLinkError only if it is declared native.
    if (m.native) return CallNative(m, self, args, count);
    if (m.body) return m.body(self, args, count);
    if (m.member.flags & ACC_NATIVE) Throw("java/lang/UnsatisfiedLinkError", m.member.name);
    return none;
}

// Bridges only reference parameters: up to six for a void result, and at most one for a boolean or
// int result. For example, (Ljava/lang/String;)Z calls the native as a jbool function of env, self
// and the string. Any other shape records UnsatisfiedLinkError.
JRIValue JavaBridge::CallNative(const MethodEntry& m, jref self, const JRIValue* args, int count) {
    JRIValue out{};
    out.l = nullptr;
    std::vector<char> params;
    char ret;
    ParseSignature(m.member.signature, &params, &ret);
    for (char p : params)
        if (p != 'L') {
            Throw("java/lang/UnsatisfiedLinkError", m.member.name + ": only reference arguments are bridged");
            return out;
        }
    JRIEnv* env = &env_;
    jref a[6] = {};
    // Checked before the arguments are copied into the six-slot array.
    if (count > 6) {
        Throw("java/lang/UnsatisfiedLinkError", m.member.name + ": too many arguments");
        return out;
    }
    for (int i = 0; i < count; ++i) a[i] = args[i].l;
    // Every native takes the environment, the object and its references; the
    // result is nothing, an 8-bit boolean or a 32-bit integer.
    using V0 = void (*)(JRIEnv*, jref);
    using V1 = void (*)(JRIEnv*, jref, jref);
    using V2 = void (*)(JRIEnv*, jref, jref, jref);
    using V3 = void (*)(JRIEnv*, jref, jref, jref, jref);
    using V4 = void (*)(JRIEnv*, jref, jref, jref, jref, jref);
    using V5 = void (*)(JRIEnv*, jref, jref, jref, jref, jref, jref);
    using V6 = void (*)(JRIEnv*, jref, jref, jref, jref, jref, jref, jref);
    using Z0 = jbool (*)(JRIEnv*, jref);
    using Z1 = jbool (*)(JRIEnv*, jref, jref);
    using I0 = jint (*)(JRIEnv*, jref);
    using I1 = jint (*)(JRIEnv*, jref, jref);
    void* f = m.native;
    if (ret == 'V') {
        switch (count) {
            case 0: reinterpret_cast<V0>(f)(env, self); return out;
            case 1: reinterpret_cast<V1>(f)(env, self, a[0]); return out;
            case 2: reinterpret_cast<V2>(f)(env, self, a[0], a[1]); return out;
            case 3: reinterpret_cast<V3>(f)(env, self, a[0], a[1], a[2]); return out;
            case 4: reinterpret_cast<V4>(f)(env, self, a[0], a[1], a[2], a[3]); return out;
            case 5: reinterpret_cast<V5>(f)(env, self, a[0], a[1], a[2], a[3], a[4]); return out;
            case 6: reinterpret_cast<V6>(f)(env, self, a[0], a[1], a[2], a[3], a[4], a[5]); return out;
        }
    } else if (ret == 'Z' && count <= 1) {
        out.z = count == 0 ? reinterpret_cast<Z0>(f)(env, self) : reinterpret_cast<Z1>(f)(env, self, a[0]);
        return out;
    } else if (ret == 'I' && count <= 1) {
        out.i = count == 0 ? reinterpret_cast<I0>(f)(env, self) : reinterpret_cast<I1>(f)(env, self, a[0]);
        return out;
    }
    Throw("java/lang/UnsatisfiedLinkError", m.member.name + ": signature not bridged");
    return out;
}

// Keeps only the first exception; later ones are dropped until TakeException clears it.
void JavaBridge::Throw(const std::string& className, const std::string& message) {
    if (exception_.empty()) exception_ = className + ": " + message;
}

std::string JavaBridge::TakeException() {
    std::string e;
    // The swap hands back the message and leaves exception_ empty in one step.
    e.swap(exception_);
    return e;
}

int JavaBridge::GlobalReferences() const { return globalRefs_; }

// Class references are not counted, since Release never removes them.
size_t JavaBridge::LiveObjects() const {
    size_t n = 0;
    for (const auto& [ref, o] : objects_)
        if (o->kind != JRIObject::ClassRef) ++n;
    return n;
}

// Returns the value slot of a field on an instance. It gives null when the reference is not an
// instance, the id is out of range, the field belongs to an unrelated class, or the kinds differ.
// Only reference versus primitive is compared, with arrays counting as references: asking 'I' of a
// field typed "I" or "J" succeeds, while asking 'L' of it fails.
JRIValue* JavaBridge::FieldSlot(jref object, JRIFieldID field, char kind) {
    JRIObject* o = Object(object);
    if (!o || o->kind != JRIObject::Instance || field <= 0 || size_t(field) > fields_.size()) return nullptr;
    const FieldEntry& f = fields_[size_t(field - 1)];
    if (!IsA(o->cls, f.owner)) return nullptr;
    char k = f.member.signature.empty() ? 0 : f.member.signature[0];
    if (k == '[') k = 'L';
    if ((kind == 'L') != (k == 'L')) return nullptr;
    auto it = o->fields.find(field);
    if (it == o->fields.end()) {
        JRIValue zero{};
        zero.l = nullptr;
        // First access creates the slot as zero, which is what NewObject's empty field map stands
        // for.
        it = o->fields.emplace(field, zero).first;
    }
    return &it->second;
}

// ---- the environment's calls ----

jref JavaBridge::EnvFindClass(JRIEnv* env, const char* name) {
    return name ? From(env)->FindClass(name) : nullptr;
}

// A reference that is not a class is reported as java/lang/Throwable, and a null message becomes
// empty.
void JavaBridge::EnvThrowNew(JRIEnv* env, jref exceptionClass, const char* message) {
    JavaBridge* b = From(env);
    std::string cls = b->ClassName(exceptionClass);
    b->Throw(cls.empty() ? "java/lang/Throwable" : cls, message ? message : "");
}

// Only counts: the same pointer is returned, and the object is not kept alive by it, since Release
// erases it regardless.
jref JavaBridge::EnvNewGlobalRef(JRIEnv* env, jref ref) {
    JavaBridge* b = From(env);
    if (!ref || !b->Object(ref)) return nullptr;
    ++b->globalRefs_;
    return ref;
}

void JavaBridge::EnvDisposeGlobalRef(JRIEnv* env, jref ref) {
    JavaBridge* b = From(env);
    // The count never drops below zero.
    if (ref && b->Object(ref) && b->globalRefs_ > 0) --b->globalRefs_;
}

// Searches the class and then each superclass, so the most derived match wins; an unknown class or
// no match gives 0.
JRIMethodID JavaBridge::EnvGetMethodID(JRIEnv* env, jref clazz, const char* name, const char* signature) {
    JavaBridge* b = From(env);
    if (!name || !signature) return 0;
    for (Class* c = b->ClassOf(clazz); c; c = c->super)
        for (JRIMethodID id : c->methods) {
            const Member& m = b->methods_[size_t(id - 1)].member;
            if (m.name == name && m.signature == signature) return id;
        }
    return 0;
}

JRIFieldID JavaBridge::EnvGetFieldID(JRIEnv* env, jref clazz, const char* name, const char* signature) {
    JavaBridge* b = From(env);
    if (!name || !signature) return 0;
    for (Class* c = b->ClassOf(clazz); c; c = c->super)
        for (JRIFieldID id : c->fields) {
            const Member& f = b->fields_[size_t(id - 1)].member;
            if (f.name == name && f.signature == signature) return id;
        }
    return 0;
}

JRIValue JavaBridge::EnvCallMethod(JRIEnv* env, jref object, JRIMethodID method, const JRIValue* args, int count) {
    return From(env)->Invoke(object, method, args, count);
}

// Only checks that the method is a constructor of this class or a superclass; the arguments are
// not used and no constructor body runs, so all fields start at zero.
jref JavaBridge::EnvNewObject(JRIEnv* env, jref clazz, JRIMethodID method, const JRIValue* args, int count) {
    JavaBridge* b = From(env);
    Class* c = b->ClassOf(clazz);
    if (!c || method <= 0 || size_t(method) > b->methods_.size() ||
        b->methods_[size_t(method - 1)].member.name != "<init>" || !IsA(c, b->methods_[size_t(method - 1)].owner))
        return nullptr;
    jref o = b->NewObject(clazz);
    (void)args;
    (void)count;
    return o;
}

jint JavaBridge::EnvGetFieldInt(JRIEnv* env, jref object, JRIFieldID field) {
    JRIValue* slot = From(env)->FieldSlot(object, field, 'I');
    return slot ? slot->i : 0;
}

void JavaBridge::EnvSetFieldInt(JRIEnv* env, jref object, JRIFieldID field, jint value) {
    if (JRIValue* slot = From(env)->FieldSlot(object, field, 'I')) slot->i = value;
}

jref JavaBridge::EnvGetField(JRIEnv* env, jref object, JRIFieldID field) {
    JRIValue* slot = From(env)->FieldSlot(object, field, 'L');
    return slot ? slot->l : nullptr;
}

void JavaBridge::EnvSetField(JRIEnv* env, jref object, JRIFieldID field, jref value) {
    if (JRIValue* slot = From(env)->FieldSlot(object, field, 'L')) slot->l = value;
}

// nameAndSignature is a null-terminated list of "name(params)result" entries, and implementation
// holds the function at the same position. Only methods this class itself declares native are
// bound; for example, "run()V" binds run with the signature "()V". An entry with no match records
// UnsatisfiedLinkError, and the loop goes on.
void JavaBridge::EnvRegisterNatives(JRIEnv* env, jref clazz, char** nameAndSignature, void** implementation) {
    JavaBridge* b = From(env);
    Class* c = b->ClassOf(clazz);
    if (!c || !nameAndSignature || !implementation) return;
    for (int i = 0; nameAndSignature[i]; ++i) {
        std::string entry = nameAndSignature[i];
        size_t paren = entry.find('(');
        std::string name = entry.substr(0, paren);
        std::string sig = paren == std::string::npos ? "" : entry.substr(paren);
        bool bound = false;
        for (JRIMethodID id : c->methods) {
            MethodEntry& m = b->methods_[size_t(id - 1)];
            if (m.member.name == name && m.member.signature == sig && (m.member.flags & ACC_NATIVE)) {
                m.native = implementation[i];
                bound = true;
            }
        }
        if (!bound) b->Throw("java/lang/UnsatisfiedLinkError", c->name + "." + entry);
    }
}

// Clears the natives of this class's own methods only; natives bound on superclasses stay.
void JavaBridge::EnvUnregisterNatives(JRIEnv* env, jref clazz) {
    JavaBridge* b = From(env);
    Class* c = b->ClassOf(clazz);
    if (!c) return;
    for (JRIMethodID id : c->methods) b->methods_[size_t(id - 1)].native = nullptr;
}

// The pointer is into the String object's text and is valid until that object is released.
const char* JavaBridge::EnvGetStringUTFChars(JRIEnv* env, jref string) {
    JRIObject* o = From(env)->Object(string);
    return o && o->kind == JRIObject::String ? o->text.c_str() : nullptr;
}

}  // namespace qplatform::java
