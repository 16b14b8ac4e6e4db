// Reads what the browser's Java bridge needs of a compiled Java class: its
// name, superclass, fields and methods with their signatures and flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qplatform::java {

constexpr uint16_t ACC_STATIC = 0x0008;
constexpr uint16_t ACC_NATIVE = 0x0100;

struct Member {
    std::string name;
    std::string signature;
    uint16_t flags = 0;
};

struct ClassFile {
    std::string name;        // internal form: "netscape/plugin/Plugin"
    std::string superName;   // empty for java/lang/Object
    std::vector<Member> fields;
    std::vector<Member> methods;
};

// False with a message for anything that is not a well-formed class file.
bool ReadClassFile(const uint8_t* data, size_t size, ClassFile* out, std::string* error);

}  // namespace qplatform::java
