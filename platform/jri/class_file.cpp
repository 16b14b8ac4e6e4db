/*
 * Parses a compiled Java class held in a byte buffer into the ClassFile summary. Reader walks the
 * big-endian bytes, checking bounds before each read. The constant pool is read first, so that
 * later indexes can be resolved to its UTF-8 text; the header, fields, methods and attributes then
 * follow in the order the class file format fixes. Only UTF-8 text and class name indexes are kept
 * from the pool, and every other entry and every attribute is skipped by its length. Any short
 * read, bad index or trailing byte makes ReadClassFile fail with a message and leaves out
 * untouched.
 */
#include "jri/class_file.h"

namespace qplatform::java {

namespace {

// Cursor over a buffer the caller owns; each read checks the bytes left first, and on failure
// returns false without moving.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool U1(uint8_t* v) {
        if (end_ - p_ < 1) return false;
        *v = *p_++;
        return true;
    }
    bool U2(uint16_t* v) {
        if (end_ - p_ < 2) return false;
        *v = uint16_t(p_[0] << 8 | p_[1]);
        p_ += 2;
        return true;
    }
    bool U4(uint32_t* v) {
        if (end_ - p_ < 4) return false;
        *v = uint32_t(p_[0]) << 24 | uint32_t(p_[1]) << 16 | uint32_t(p_[2]) << 8 | p_[3];
        p_ += 4;
        return true;
    }
    bool Skip(size_t n) {
        // The comparison is done in size_t, so a 32-bit attribute length larger than what remains
        // fails instead of moving past end_.
        if (size_t(end_ - p_) < n) return false;
        p_ += n;
        return true;
    }
    bool AtEnd() const { return p_ == end_; }
    bool Bytes(size_t n, std::string* out) {
        if (size_t(end_ - p_) < n) return false;
        out->assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// One pool slot; a skipped entry keeps only its tag, and text and index stay at their defaults.
struct Constant {
    uint8_t tag = 0;
    std::string text;     // Utf8
    uint16_t index = 0;   // Class: name index
};

enum : uint8_t {
    kUtf8 = 1, kInteger = 3, kFloat = 4, kLong = 5, kDouble = 6, kClass = 7, kString = 8, kFieldref = 9,
    kMethodref = 10, kInterfaceMethodref = 11, kNameAndType = 12, kMethodHandle = 15, kMethodType = 16,
    kDynamic = 17, kInvokeDynamic = 18, kModule = 19, kPackage = 20
};

bool Fail(std::string* error, const char* what) {
    *error = what;
    return false;
}

// Index 0, an out-of-range index, and any slot that is not UTF-8 text all fail; that includes the
// unused second slot after a long or double, whose tag stays 0.
bool Utf8At(const std::vector<Constant>& pool, uint16_t index, std::string* out) {
    if (index == 0 || index >= pool.size() || pool[index].tag != kUtf8) return false;
    *out = pool[index].text;
    return true;
}

bool ClassNameAt(const std::vector<Constant>& pool, uint16_t index, std::string* out) {
    if (index == 0 || index >= pool.size() || pool[index].tag != kClass) return false;
    return Utf8At(pool, pool[index].index, out);
}

// Reads a fields or methods table: a count, then for each member its flags, name and descriptor
// indexes and attribute count, with every attribute skipped by its 32-bit length.
bool Members(Reader& r, const std::vector<Constant>& pool, std::vector<Member>* out) {
    uint16_t count;
    if (!r.U2(&count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        Member m;
        uint16_t name, desc, attrs;
        if (!r.U2(&m.flags) || !r.U2(&name) || !r.U2(&desc) || !r.U2(&attrs)) return false;
        if (!Utf8At(pool, name, &m.name) || !Utf8At(pool, desc, &m.signature)) return false;
        for (uint16_t a = 0; a < attrs; ++a) {
            uint16_t attrName;
            uint32_t length;
            if (!r.U2(&attrName) || !r.U4(&length) || !r.Skip(length)) return false;
        }
        out->push_back(std::move(m));
    }
    return true;
}

}  // namespace

bool ReadClassFile(const uint8_t* data, size_t size, ClassFile* out, std::string* error) {
    Reader r(data, size);
    uint32_t magic;
    uint16_t minor, major, poolCount;
    if (!r.U4(&magic) || magic != 0xCAFEBABE) return Fail(error, "not a class file");
    if (!r.U2(&minor) || !r.U2(&major) || !r.U2(&poolCount) || poolCount == 0)
        return Fail(error, "truncated class file header");
    // Slot 0 stays empty, so pool indexes map straight onto vector positions; a count of 0 is
    // rejected above because the count includes that slot.
    std::vector<Constant> pool(poolCount);
    for (uint16_t i = 1; i < poolCount; ++i) {
        Constant& c = pool[i];
        if (!r.U1(&c.tag)) return Fail(error, "truncated constant pool");
        bool ok = true;
        switch (c.tag) {
            case kUtf8: {
                uint16_t len;
                ok = r.U2(&len) && r.Bytes(len, &c.text);
                break;
            }
            case kClass:
            case kString:
            case kMethodType:
            case kModule:
            case kPackage:
                ok = r.U2(&c.index);
                break;
            case kMethodHandle:
                // A kind byte plus a two-byte index: three bytes.
                ok = r.Skip(3);
                break;
            case kInteger:
            case kFloat:
            case kFieldref:
            case kMethodref:
            case kInterfaceMethodref:
            case kNameAndType:
            case kDynamic:
            case kInvokeDynamic:
                ok = r.Skip(4);
                break;
            case kLong:
            case kDouble:
                ok = r.Skip(8);
                ++i;  // these take two slots
                break;
            // An unknown tag has no known length, so nothing after it can be read.
            default:
                return Fail(error, "unknown constant pool entry");
        }
        if (!ok) return Fail(error, "truncated constant pool");
    }
    uint16_t access, thisClass, superClass, interfaces;
    if (!r.U2(&access) || !r.U2(&thisClass) || !r.U2(&superClass) || !r.U2(&interfaces))
        return Fail(error, "truncated class description");
    ClassFile cf;
    if (!ClassNameAt(pool, thisClass, &cf.name)) return Fail(error, "bad class name");
    // A superclass index of 0 is allowed and leaves superName empty.
    if (superClass != 0 && !ClassNameAt(pool, superClass, &cf.superName)) return Fail(error, "bad superclass name");
    // Each interface is a two-byte class index, skipped unread; the size_t cast keeps the count
    // times 2 from wrapping.
    if (!r.Skip(size_t(interfaces) * 2)) return Fail(error, "truncated interface list");
    if (!Members(r, pool, &cf.fields)) return Fail(error, "bad field list");
    if (!Members(r, pool, &cf.methods)) return Fail(error, "bad method list");
    uint16_t attrs;
    if (!r.U2(&attrs)) return Fail(error, "truncated class attributes");
    for (uint16_t a = 0; a < attrs; ++a) {
        uint16_t name;
        uint32_t length;
        if (!r.U2(&name) || !r.U4(&length) || !r.Skip(length)) return Fail(error, "truncated class attributes");
    }
    // Leftover bytes make the whole file fail.
    if (!r.AtEnd()) return Fail(error, "bytes after the class");
    *out = std::move(cf);
    return true;
}

}  // namespace qplatform::java
