/*
 * Converts GUIDs to and from the braced 38-character text form, and names common result codes.
 * GuidToString formats the fields in upper-case hex. GuidFromString checks the whole layout before
 * decoding, so it never writes a partial result. StringFromGUID2 and CLSIDFromString widen or
 * narrow the text and go through these two; IIDFromString is the same parse.
 */
#include <cctype>
#include <cstdio>

#include "com/com.h"

namespace qplatform {

std::string GuidToString(REFGUID g) {
    char s[40];
    // The first two Data4 bytes form the fourth group and the other six the last, matching the
    // 8-4-4-4-12 layout; the fixed widths always give 38 characters.
    snprintf(s, sizeof s, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
             g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return s;
}

bool GuidFromString(const char* t, GUID* g) {
    if (!t || !g) return false;
    // {8-4-4-4-12}: positions of the dashes and the closing brace are fixed.
    if (t[0] != '{') return false;
    // Indices 1 to 36 hold 32 hex digits, with dashes at 9, 14, 19 and 24; hex letters are
    // accepted in either case.
    for (int i = 1; i < 37; ++i) {
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? t[i] != '-' : !isxdigit((unsigned char)t[i])) return false;
    }
    // Any text after the brace fails too, so the input must be exactly 38 characters.
    if (t[37] != '}' || t[38] != '\0') return false;
    auto hex = [&](int from, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            char c = t[from + i];
            // The characters are already checked, so letters map a-f to 10-15; for example "1F"
            // gives 1*16+15 = 31.
            v = v * 16 + (uint32_t)(isdigit((unsigned char)c) ? c - '0' : (tolower((unsigned char)c) - 'a' + 10));
        }
        return v;
    };
    g->Data1 = hex(1, 8);
    // Each group's start skips the dash before it: 10, 15, 20, and 25 for the last.
    g->Data2 = (uint16_t)hex(10, 4);
    g->Data3 = (uint16_t)hex(15, 4);
    g->Data4[0] = (uint8_t)hex(20, 2);
    g->Data4[1] = (uint8_t)hex(22, 2);
    for (int i = 0; i < 6; ++i) g->Data4[2 + i] = (uint8_t)hex(25 + 2 * i, 2);
    return true;
}

}  // namespace qplatform

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    // 39 covers the 38 characters plus the NUL; a smaller buffer is left untouched.
    if (!lpsz || cchMax < 39) return 0;
    std::string s = qplatform::GuidToString(rguid);
    for (int i = 0; i < 38; ++i) lpsz[i] = (OLECHAR)s[i];
    lpsz[38] = 0;
    return 39;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (!lpsz || !pclsid) return E_INVALIDARG;
    char buf[40];
    int n = 0;
    // Copies at most 39 characters, narrowing each one; any non-ASCII character rejects the string
    // before parsing.
    while (n < 39 && lpsz[n]) {
        if (lpsz[n] > 0x7f) return CO_E_CLASSSTRING;
        buf[n] = (char)lpsz[n];
        ++n;
    }
    buf[n] = '\0';
    // Text that runs past 39 characters is refused here; exactly 39 is refused by the parser,
    // which wants a NUL at index 38.
    if (lpsz[n] != 0) return CO_E_CLASSSTRING;
    return qplatform::GuidFromString(buf, pclsid) ? NOERROR : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR lpsz, IID* piid) { return CLSIDFromString(lpsz, piid); }

namespace qplatform {

const char* HResultName(HRESULT hr) {
    // The cast lets the cases be written as unsigned hex; unknown codes give "" rather than null.
    switch ((uint32_t)hr) {
        case 0x00000000: return "S_OK";
        case 0x00000001: return "S_FALSE";
        case 0x80004001: return "E_NOTIMPL";
        case 0x80004002: return "E_NOINTERFACE";
        case 0x80004003: return "E_POINTER";
        case 0x80004005: return "E_FAIL";
        case 0x8000FFFF: return "E_UNEXPECTED";
        case 0x8007000E: return "E_OUTOFMEMORY";
        case 0x80070057: return "E_INVALIDARG";
        case 0x80040110: return "CLASS_E_NOAGGREGATION";
        case 0x80040111: return "CLASS_E_CLASSNOTAVAILABLE";
        case 0x80040154: return "REGDB_E_CLASSNOTREG";
        case 0x800401F0: return "CO_E_NOTINITIALIZED";
        case 0x8004015E: return "CO_E_DLLNOTFOUND";
        case 0x800401F9: return "CO_E_ERRORINDLL";
        case 0x80040200: return "SELFREG_E_TYPELIB";
        case 0x80040201: return "SELFREG_E_CLASS";
        case 0x8002801D: return "TYPE_E_LIBNOTREGISTERED";
        case 0x80029C4A: return "TYPE_E_CANTLOADLIBRARY";
        case 0x80020003: return "DISP_E_MEMBERNOTFOUND";
        case 0x80020005: return "DISP_E_TYPEMISMATCH";
        case 0x80020006: return "DISP_E_UNKNOWNNAME";
        case 0x8002000A: return "DISP_E_OVERFLOW";
        case 0x8002000E: return "DISP_E_BADPARAMCOUNT";
        default: return "";
    }
}

}  // namespace qplatform
