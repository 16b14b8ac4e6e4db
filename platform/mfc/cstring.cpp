/*
 * Out-of-line members of CString, all working on the std::string s_. The substring and search
 * helpers clamp out-of-range indices instead of throwing, and the case and whitespace changes work
 * in place. The file also holds printf-style formatting, the raw buffer protocol and loading text
 * from the module's string resources.
 */
#include "mfc/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "mfc/module_state.h"
#include "desktop/resources.h"

int CString::Compare(LPCSTR text) const { return std::strcmp(s_.c_str(), text ? text : ""); }

int CString::CompareNoCase(LPCSTR text) const { return strcasecmp(s_.c_str(), text ? text : ""); }

CString CString::Left(int count) const {
    if (count <= 0) return CString();
    // substr clamps a count past the end, so Left(10) of "abc" gives "abc".
    return CString(s_.substr(0, (size_t)count));
}

CString CString::Right(int count) const {
    if (count <= 0) return CString();
    if ((size_t)count >= s_.size()) return *this;
    return CString(s_.substr(s_.size() - (size_t)count));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    if (first < 0) first = 0;
    // A negative first starts at 0, and a start at or past the end gives an empty string, because
    // substr would throw there; Mid(1, 50) of "abc" gives "bc".
    if (count <= 0 || (size_t)first >= s_.size()) return CString();
    return CString(s_.substr((size_t)first, (size_t)count));
}

int CString::Find(char ch, int start) const {
    if (start < 0 || (size_t)start >= s_.size()) return -1;
    size_t at = s_.find(ch, (size_t)start);
    return at == std::string::npos ? -1 : (int)at;
}

int CString::Find(LPCSTR sub, int start) const {
    // Unlike the char overload, start may equal the length, so an empty sub is found at the end.
    if (!sub || start < 0 || (size_t)start > s_.size()) return -1;
    size_t at = s_.find(sub, (size_t)start);
    return at == std::string::npos ? -1 : (int)at;
}

int CString::ReverseFind(char ch) const {
    size_t at = s_.rfind(ch);
    return at == std::string::npos ? -1 : (int)at;
}

void CString::MakeUpper() {
    for (char& c : s_)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
}

void CString::MakeLower() {
    for (char& c : s_)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
}

void CString::TrimLeft() {
    size_t i = 0;
    while (i < s_.size() && (s_[i] == ' ' || s_[i] == '\t' || s_[i] == '\r' || s_[i] == '\n')) ++i;
    s_.erase(0, i);
}

void CString::TrimRight() {
    while (!s_.empty() && (s_.back() == ' ' || s_.back() == '\t' || s_.back() == '\r' || s_.back() == '\n'))
        s_.pop_back();
}

void CString::Format(LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The length is measured on a copy of the list, because a vsnprintf pass consumes its list.
    // The second pass writes n characters plus the terminator into n+1 bytes, and then the
    // terminator is dropped from the length.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        s_.clear();
    } else {
        s_.assign((size_t)n + 1, '\0');
        std::vsnprintf(s_.data(), (size_t)n + 1, format, args);
        s_.resize((size_t)n);
    }
    va_end(args);
}

LPSTR CString::GetBuffer(int minLength) {
    if (minLength > 0 && (size_t)minLength > s_.size()) s_.resize((size_t)minLength, '\0');
    return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        // A length of -1 means the text ends at the first NUL written into the buffer; a length
        // larger than the buffer is ignored.
        s_.resize(std::strlen(s_.c_str()));
    } else if ((size_t)newLength <= s_.size()) {
        s_.resize((size_t)newLength);
    }
}

LPSTR CString::GetBufferSetLength(int length) {
    s_.resize(length > 0 ? (size_t)length : 0, '\0');
    return s_.data();
}

BOOL CString::LoadString(UINT id) {
    const std::string* text = qplatform::FindStringResource(AfxGetResourceHandle(), id);
    if (!text) return FALSE;
    s_ = *text;
    return TRUE;
}
