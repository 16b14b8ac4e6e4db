// The browser's class-file reader on arbitrary bytes: no crash, no read past the
// input, and what it accepts names a class and members with signatures.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "jri/class_file.h"
#include "jri/java_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qplatform::java::ClassFile cf;
    std::string error;
    if (!qplatform::java::ReadClassFile(data, size, &cf, &error)) return 0;
    if (cf.name.empty()) std::abort();
    std::vector<char> params;
    char result;
    for (const auto& m : cf.methods) qplatform::java::ParseSignature(m.signature, &params, &result);
    return 0;
}
