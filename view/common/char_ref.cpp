#include "view/common/char_ref.h"

#include <cstdlib>

#include "win/system.h"

namespace {
constexpr int REF_SEARCH = 10;  // where the ";" of a reference may stand
}

CString DecodeCharRef(const char* text, int avail, int& n) {
    n = -1;
    int limit = avail < REF_SEARCH ? avail : REF_SEARCH;
    for (int k = 0; k < limit && text[k]; ++k) {
        if (text[k] == ';') {
            n = k;
            break;
        }
    }
    if (n < 0) return CString();

    // At most nine characters: the number text always fits, however long the
    // digits run (atoi reads leading blanks, a sign, then digits).
    char number[REF_SEARCH + 1] = {};
    for (int k = 0; k < n; ++k) number[k] = text[k];
    WCHAR unit = static_cast<WCHAR>(std::atoi(number) & 0xFFFF);
    if (unit == 0) return CString();

    char bytes[8] = {};
    int len = WideCharToMultiByte(CP_ACP, 0, &unit, 1, bytes, sizeof bytes, nullptr, nullptr);
    if (len <= 0) return CString();
    return CString(bytes, len < 2 ? len : 2);
}

CString DecodeCaption(const char* caption, int size) {
    CString title;
    int i = 0;
    while (i < size && caption[i]) {
        if (caption[i] == '&' && i + 1 < size && caption[i + 1] == '#') {
            int n = 0;
            CString ref = DecodeCharRef(caption + i + 2, size - (i + 2), n);
            if (n >= 0) {
                title += ref;
                i += n + 3;
                continue;
            }
        }
        title += caption[i];
        ++i;
    }
    return title;
}
