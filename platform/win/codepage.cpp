// ANSI code page conversions through glibc iconv. The names "CP932" and "CP1252"
// are used on purpose: glibc's "SHIFT_JIS" turns a backslash into a yen sign.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "win/system.h"

namespace {

// CP_ACP is first resolved to the process's code page; any page not listed gives null, which both
// converters refuse with ERROR_INVALID_PARAMETER.
const char* IconvName(UINT cp) {
    if (cp == CP_ACP) cp = GetACP();
    switch (cp) {
    case 932: return "CP932";
    case 1252: return "CP1252";
    case CP_UTF8: return "UTF-8";
    default: return nullptr;
    }
}

// Converts in one go; on an invalid or unmappable sequence calls on_bad, which
// returns false to fail or skips input and appends a replacement itself.
template <typename OnBad>
bool Convert(const char* from, const char* to, const char* in, size_t in_len, std::string& out, size_t unit,
             OnBad on_bad) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    char* src = const_cast<char*>(in);
    size_t left = in_len;
    // The buffer only bounds one round: when it fills, iconv stops with E2BIG, what it wrote is
    // appended, and the loop goes round again with the same buffer.
    std::vector<char> buf(4 * in_len + 16);
    bool ok = true;
    while (left > 0) {
        char* dst = buf.data();
        size_t room = buf.size();
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf.data(), static_cast<size_t>(dst - buf.data()));
        // A result other than -1 means iconv used up all the input, so left is 0 and the loop
        // ends.
        if (r != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a sequence cut short at the end)
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // unit is what one bad sequence skips: 1 byte of multibyte input, or 2 bytes (one UTF-16
        // unit); min keeps it within what is left.
        size_t skip = std::min(left, unit);
        // on_bad appends its replacement before the input is skipped, so the replacement takes the
        // bad sequence's place in the output.
        if (!on_bad(out)) {
            ok = false;
            break;
        }
        src += skip;
        left -= skip;
    }
    iconv_close(cd);
    return ok;
}

}  // namespace


int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen) {
    const char* name = IconvName(codePage);
    // srcLen -1 means a NUL-terminated string; 0 or below -1 is refused.
    if (!name || !src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminating NUL is converted too, so the count returned includes it.
    size_t len = srcLen == -1 ? strlen(src) + 1 : static_cast<size_t>(srcLen);
    std::string out;
    bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    bool ok = Convert(name, "UTF-16LE", src, len, out, 1, [&](std::string& o) {
        if (strict) return false;
        // The bytes FD FF are U+FFFD in little-endian order.
        o.append("\xFD\xFF", 2);  // U+FFFD
        return true;
    });
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Two bytes per UTF-16 unit; a character outside the BMP counts as two units.
    int count = static_cast<int>(out.size() / 2);
    // A dstLen of 0 asks only for the size and writes nothing.
    if (dstLen == 0) return count;
    if (dstLen < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Each unit is rebuilt low byte first; bytes 0x41 0x00 give 0x0041.
    for (int i = 0; i < count; ++i)
        dst[i] = static_cast<WCHAR>(static_cast<unsigned char>(out[2 * i]) |
                                    (static_cast<unsigned char>(out[2 * i + 1]) << 8));
    return count;
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, BOOL* usedDefault) {
    const char* name = IconvName(codePage);
    if (!name || !src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t units = 0;
    if (srcLen == -1) {
        while (src[units]) ++units;
        ++units;
    } else {
        units = static_cast<size_t>(srcLen);
    }
    std::string in(units * 2, '\0');
    for (size_t i = 0; i < units; ++i) {
        // Each unit is split into its low byte, then its high byte, as UTF-16LE input.
        in[2 * i] = static_cast<char>(src[i] & 0xFF);
        in[2 * i + 1] = static_cast<char>(src[i] >> 8);
    }
    if (usedDefault) *usedDefault = FALSE;
    // The whole defaultChar string is appended once for each unit that cannot be mapped.
    std::string replacement = defaultChar ? defaultChar : "?";
    std::string out;
    Convert("UTF-16LE", name, in.data(), in.size(), out, 2, [&](std::string& o) {
        o += replacement;
        if (usedDefault) *usedDefault = TRUE;
        return true;
    });
    // The count is in bytes and includes the NUL when srcLen was -1.
    int count = static_cast<int>(out.size());
    if (dstLen == 0) return count;
    if (dstLen < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(dst, out.data(), out.size());
    return count;
}
