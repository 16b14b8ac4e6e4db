// The hosts' page reader on arbitrary bytes: no crash, no leak, and every
// element it hands back carries a tag and sane lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "page_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Page page = host::ParsePage(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& e : page.elements)
        if (e.tag.empty() || e.line < 0) std::abort();
    for (const auto& s : page.scripts)
        if (s.line < 0) std::abort();
    return 0;
}
