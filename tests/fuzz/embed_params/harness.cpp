// The EMBED attribute list against a plain map: first occurrence of a name wins, names
// match without regard to ASCII case, values come back as given, and the conversions of
// GetInt and GetBool. Sequences of tens of thousands of names in ascending order must
// build and answer quickly (the fuzzer's time limit stands for a page that stalls).
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "browserfuncs.h"
#include "embed_script.h"
#include "embedparams.h"
#include "fuzz_browser.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "pluginbase.h"

using namespace embed_fuzz;

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// A text up to its first zero byte, as the browser's C strings end.
std::string Text(fuzzing::FuzzInput& in) {
    const auto bytes = in.Bytes(in.Byte());
    std::string s(bytes.begin(), bytes.end());
    return s.substr(0, s.find('\0'));
}

// The decimal value of a text: white space, a sign, digits; held at the 32-bit ends.
int32_t Decimal(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (s[i] - '0'), INT64_C(1) << 40);
    v = negative ? -v : v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The same name with its letters in another case, chosen by a byte.
std::string Recase(const std::string& name, uint8_t how) {
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        const bool upper = how & (1u << (i % 8));
        const char c = out[i];
        if (upper && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::InstallBrowser();
    fuzzing::FuzzInput in(data, size);
    std::vector<std::string> names, values;
    std::vector<bool> nullName, nullValue;
    std::vector<std::string> asked;
    while (!in.Empty() && names.size() < INT16_MAX) {
        switch (in.Byte() % kOpCount) {
        case kAttribute:
            names.push_back(Text(in));
            values.push_back(Text(in));
            nullName.push_back(false);
            nullValue.push_back(false);
            break;
        case kMissing: {
            const uint8_t which = in.Byte();
            names.push_back("n" + std::to_string(names.size()));
            values.push_back("v");
            nullName.push_back(which & 1);
            nullValue.push_back(!(which & 1));
            break;
        }
        case kSequence: {
            const int count = in.U16() % (kMaxSequence + 1);
            const std::string prefix(1, static_cast<char>('A' + in.Byte() % 26));
            for (int i = 0; i < count && names.size() < INT16_MAX; ++i) {
                char number[16];
                std::snprintf(number, sizeof number, "%06d", i);
                names.push_back(prefix + number);
                values.push_back(std::to_string(i));
                nullName.push_back(false);
                nullValue.push_back(false);
            }
            break;
        }
        default: asked.push_back(Text(in)); break;
        }
    }

    std::vector<char*> argn, argv;
    for (size_t i = 0; i < names.size(); ++i) {
        argn.push_back(nullName[i] ? nullptr : names[i].data());
        argv.push_back(nullValue[i] ? nullptr : values[i].data());
    }
    CEmbedParams* params = new CEmbedParams(static_cast<int16>(names.size()), argn.data(), argv.data());
    FUZZ_CHECK(params != nullptr);

    // What the page meant: the first of each name, in lower case; a null value is empty.
    std::map<std::string, std::string> model;
    for (size_t i = 0; i < names.size(); ++i)
        if (!nullName[i]) model.emplace(Lower(names[i]), nullValue[i] ? "" : values[i]);
    if (model.empty()) model.emplace("", "");  // the list stores one empty attribute then

    auto check = [&](const std::string& name) {
        const auto it = model.find(Lower(name));
        const char* got = params->GetString(name.c_str());
        FUZZ_CHECK(got != nullptr);
        if (it == model.end()) {
            FUZZ_CHECK(*got == '\0');
            FUZZ_CHECK(params->GetInt(name.c_str(), -77) == -77);
            FUZZ_CHECK(params->GetBool(name.c_str(), true) == true);
            return;
        }
        FUZZ_CHECK(it->second == got);
        FUZZ_CHECK(params->GetInt(name.c_str(), -77) == Decimal(it->second));
        FUZZ_CHECK(params->GetBool(name.c_str(), true) == (it->second == "true"));
    };
    uint8_t how = 0;
    for (const auto& entry : model) check(Recase(entry.first, how++));
    for (const std::string& name : asked) check(name);
    delete params;
    return 0;
}
