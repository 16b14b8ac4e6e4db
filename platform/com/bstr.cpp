// BSTRs: a 32-bit byte length, the UTF-16 text, and a NUL the length does not count.
#include <cstdlib>
#include <cstring>

#include "com/oleauto.h"
#include "win/system.h"

namespace {

const uint64_t kMaxBytes = 0x7FFFFFF0;  // what the 32-bit prefix and one allocation can hold

// Lays out a 4-byte length, the bytes, then zeros in one malloc block and returns a pointer to the
// text, so the prefix sits just before it. For example, bytes=6 gives a 13-byte block holding the
// length 6, the text at offset 4 and zeros at offsets 10 to 12. Null data zero-fills the text.
BSTR Allocate(const void* data, uint64_t bytes) {
    if (bytes > kMaxBytes) return nullptr;
    auto* base = static_cast<uint8_t*>(malloc((size_t)bytes + sizeof(uint32_t) + sizeof(OLECHAR) + 1));
    if (!base) return nullptr;
    uint32_t len = (uint32_t)bytes;
    memcpy(base, &len, sizeof len);
    uint8_t* text = base + sizeof(uint32_t);
    if (data) memcpy(text, data, (size_t)bytes);
    else memset(text, 0, (size_t)bytes);
    memset(text + bytes, 0, sizeof(OLECHAR) + 1);  // NUL also after an odd byte count
    return reinterpret_cast<BSTR>(text);
}

// Steps back over the length prefix to the pointer malloc returned; free and the prefix read both
// need that pointer.
uint8_t* Base(BSTR b) { return reinterpret_cast<uint8_t*>(b) - sizeof(uint32_t); }

// A length of 0 leaves out untouched and returns 0. A length of -1 converts up to and including
// the NUL, which is then dropped, so "ab" gives two characters. Returns -1 when nothing converts.
int WideConvert(UINT cp, const char* text, int len, std::u16string* out) {
    if (len == 0) return 0;
    int n = MultiByteToWideChar(cp, 0, text, len, nullptr, 0);
    if (n <= 0) return -1;
    out->resize((size_t)n);
    MultiByteToWideChar(cp, 0, text, len, reinterpret_cast<LPWSTR>(out->data()), n);
    if (len < 0 && !out->empty() && out->back() == 0) out->pop_back();
    return 0;
}

// Converts whole characters only (SysStringLen), so a null or empty BSTR, or a failed conversion,
// gives an empty string.
std::string NarrowConvert(UINT cp, BSTR text) {
    UINT n = SysStringLen(text);
    if (!n) return {};
    int size = WideCharToMultiByte(cp, 0, text, (int)n, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out((size_t)size, '\0');
    WideCharToMultiByte(cp, 0, text, (int)n, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    uint64_t n = 0;
    while (psz[n]) ++n;
    return Allocate(psz, n * sizeof(OLECHAR));
}

// The product is taken in 64 bits, so a huge ui cannot wrap; Allocate refuses it and returns null.
BSTR SysAllocStringLen(const OLECHAR* pch, UINT ui) { return Allocate(pch, (uint64_t)ui * sizeof(OLECHAR)); }

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) { return Allocate(psz, len); }

void SysFreeString(BSTR bstr) {
    if (bstr) free(Base(bstr));
}

UINT SysStringByteLen(BSTR bstr) {
    if (!bstr) return 0;
    uint32_t len;
    // memcpy reads the prefix without assuming it is aligned.
    memcpy(&len, Base(bstr), sizeof len);
    return len;
}

UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

namespace qplatform {

std::u16string WideFromAnsi(const char* text) {
    std::u16string w;
    if (text) WideConvert(CP_ACP, text, -1, &w);
    return w;
}

BSTR BstrFromAnsi(const char* text, int len) {
    if (!text) return nullptr;
    std::u16string w;
    // A failed conversion still yields an allocated empty BSTR; only a null text gives null.
    if (WideConvert(CP_ACP, text, len, &w) < 0) w.clear();
    return SysAllocStringLen(w.data(), (UINT)w.size());
}

std::string AnsiFromBstr(BSTR text) { return NarrowConvert(CP_ACP, text); }

BSTR BstrFromUtf8(const std::string& text) {
    std::u16string w;
    if (WideConvert(CP_UTF8, text.data(), (int)text.size(), &w) < 0) w.clear();
    return SysAllocStringLen(w.data(), (UINT)w.size());
}

std::string Utf8FromBstr(BSTR text) { return NarrowConvert(CP_UTF8, text); }

}  // namespace qplatform
