// The hosts' page reader on arbitrary bytes: no crash, no leak, every element it
// hands back carries a tag and sane lines, and a page it accepts never nests
// deeper than the bound its look over the markup promised.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "page_reader.h"
#include "page_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Page page;
    std::string error;
    if (!host::ParsePage(std::string(reinterpret_cast<const char*>(data), size), &page, &error)) {
        if (error.find(": the page is not read: ") == std::string::npos) std::abort();
        return 0;
    }
    if (page.depth > host::kMaxNesting || page.encoding.empty()) std::abort();
    for (const auto& e : page.elements)
        if (e.tag.empty() || e.line < 0 || e.attributes.size() > size_t(host::kMaxAttributes)) std::abort();
    for (const auto& s : page.scripts)
        if (s.line < 0) std::abort();
    if (page.onloadScriptsBefore > page.scripts.size()) std::abort();
    return 0;
}
