// The class library's text: bytes in the ANSI code page, always NUL-terminated,
// convertible to a C string that stays valid while the object lives unchanged.
#pragma once

#include <string>

#include "win/win.h"

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCSTR text) : s_(text ? text : "") {}  // NOLINT: implicit as in the class library
    CString(LPCSTR text, int length) : s_(text ? std::string(text, length > 0 ? (size_t)length : 0) : std::string()) {}
    CString(char ch, int repeat = 1) : s_(repeat > 0 ? (size_t)repeat : 0, ch) {}
    explicit CString(const std::string& text) : s_(text) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCSTR text) { s_ = text ? text : ""; return *this; }
    CString& operator=(char ch) { s_.assign(1, ch); return *this; }

    int GetLength() const { return (int)s_.size(); }
    BOOL IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    char GetAt(int index) const { return s_.at((size_t)index); }
    char operator[](int index) const { return GetAt(index); }
    void SetAt(int index, char ch) { s_.at((size_t)index) = ch; }
    operator LPCSTR() const { return s_.c_str(); }  // NOLINT: the class library converts implicitly
    const std::string& str() const { return s_; }
    // A new BSTR of the text (from the ANSI code page); the caller frees it.
    char16_t* AllocSysString() const;

    CString& operator+=(const CString& other) { s_ += other.s_; return *this; }
    CString& operator+=(LPCSTR text) { if (text) s_ += text; return *this; }
    CString& operator+=(char ch) { s_ += ch; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend CString operator+(const CString& a, LPCSTR b) { CString r(a); r += b; return r; }
    friend CString operator+(LPCSTR a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }

    int Compare(LPCSTR text) const;        // byte order, as strcmp
    int CompareNoCase(LPCSTR text) const;  // ASCII letters folded
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    int Find(char ch, int start = 0) const;    // -1 when absent
    int Find(LPCSTR sub, int start = 0) const;
    int ReverseFind(char ch) const;
    void MakeUpper();
    void MakeLower();
    void TrimLeft();
    void TrimRight();

    void Format(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));

    // A writable buffer of at least minLength characters plus the terminator; the
    // text ends at its first NUL after ReleaseBuffer(-1), or at newLength.
    LPSTR GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);
    LPSTR GetBufferSetLength(int length);

    // Loads string resource id from the module's resource handle; FALSE when absent.
    BOOL LoadString(UINT id);

private:
    std::string s_;
};
