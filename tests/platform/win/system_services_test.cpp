/*
 * Checks the platform layer's Windows-style system services against the host system. It covers
 * locale queries driven by LC_ALL, text conversion between UTF-16 and code page 932, UTF-8 and the
 * ANSI code page, and global memory blocks, including whether their pages are resident. It also
 * covers critical sections and interlocked calls, and module lookup by Windows name. The locale
 * and ANSI code page calls read LC_ALL each time they run, so every case sets the variable before
 * it queries. LocaleTest writes the old value back after each of its tests.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "win/system.h"

namespace {

class LocaleTest : public ::testing::Test {
protected:
    // An unset LC_ALL is saved as the empty string, and TearDown writes that string back.
    void SetUp() override {
        const char* v = getenv("LC_ALL");
        saved_ = v ? v : "";
    }
    void TearDown() override { setenv("LC_ALL", saved_.c_str(), 1); }
    std::string saved_;
};

TEST_F(LocaleTest, EnglishLanguageNameComesFromThePosixLocale) {
    struct Case {
        const char* locale;
        const char* name;
        LCID lcid;
        UINT acp;
    } cases[] = {
        {"ja_JP.UTF-8", "Japanese", 0x0411, 932},
        {"ja_JP", "Japanese", 0x0411, 932},
        {"C", "English", 0x0409, 1252},
        {"POSIX", "English", 0x0409, 1252},
        {"en_GB.UTF-8", "English", 0x0409, 1252},
        {"de_DE@euro", "German", 0x0407, 1252},
    };
    // Each case checks the LCID, the English language name and the ANSI code page for one locale.
    // The cases include a locale without an encoding suffix, C and POSIX, and a locale with an @
    // modifier.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        setenv("LC_ALL", c.locale, 1);
        // Nine bytes hold "Japanese" and its terminator, which is the longest name among these
        // cases, so every case fits.
        char buf[9];  // the size the viewer offers
        EXPECT_EQ(GetSystemDefaultLCID(), c.lcid);
        // The count includes the terminator: "English" has 7 characters, so the call returns 8.
        EXPECT_EQ(GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_SENGLANGUAGE, buf, sizeof buf),
                  static_cast<int>(strlen(c.name)) + 1);
        EXPECT_STREQ(buf, c.name);
        EXPECT_EQ(GetACP(), c.acp);
    }
}

TEST_F(LocaleTest, ANameThatDoesNotFitFails) {
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    char buf[9];
    SetLastError(0);
    // When the name does not fit, the call returns 0 and sets ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_SENGLANGUAGE, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // With a null buffer and a size of zero, the call does not fail; it returns the bytes the name
    // needs, terminator included.
    EXPECT_EQ(GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_SENGLANGUAGE, nullptr, 0), 11) << "size asked";
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    // Eight bytes is one byte short of the nine that "Japanese" needs.
    char eight[8];
    EXPECT_EQ(GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_SENGLANGUAGE, eight, sizeof eight), 0)
        << "\"Japanese\" needs nine bytes with its terminator";
}

// Converts in two passes. The first call, with no output buffer, returns the number of units
// needed; the second fills a string of that size and must write the same count. No terminator is
// counted because an explicit input length is passed.
std::u16string Wide(UINT cp, const std::string& bytes) {
    int n = MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    EXPECT_EQ(MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
    return out;
}

// Uses the same two-pass sizing as Wide, in the other direction.
std::string Narrow(UINT cp, const std::u16string& wide) {
    int n = WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    EXPECT_EQ(WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr), n);
    return out;
}

TEST(CodePageTest, JapaneseTextRoundTripsThroughCodePage932) {
    struct Case {
        const char* utf8;
        std::string cp932;
    } cases[] = {
        {"接続中", "\x90\xda\x91\xb1\x92\x86"},
        {"キャンセル", "\x83\x4c\x83\x83\x83\x93\x83\x5a\x83\x8b"},
        {"C:\\frames\\a.bmp", "C:\\frames\\a.bmp"},  // a backslash stays a backslash
        {"確認 OK", "\x8a\x6d\x94\x46 OK"},
    };
    // Each case goes from UTF-8 to UTF-16 to code page 932 and back, so both directions and the
    // round trip through UTF-16 are checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::u16string wide = Wide(CP_UTF8, c.utf8);
        EXPECT_EQ(Narrow(932, wide), c.cp932);
        EXPECT_EQ(Wide(932, c.cp932), wide);
        EXPECT_EQ(Narrow(CP_UTF8, Wide(932, c.cp932)), c.utf8);
    }
}

TEST(CodePageTest, SingleUnitsAndTheAnsiCodePage) {
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    char out[2] = {'x', 'x'};
    char16_t a = u'A', zero = 0, kana = u'ア';
    // CP_ACP follows LC_ALL. Under ja_JP it is 932, as the locale test shows, so 'A' takes one
    // byte and the kana takes two.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, &a, 1, out, 2, nullptr, nullptr), 1);
    EXPECT_EQ(out[0], 'A');
    // Because the length is explicit, a zero unit is converted like any other unit and gives one
    // zero byte.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, &zero, 1, out, 2, nullptr, nullptr), 1);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, &kana, 1, out, 2, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(out, 2), "\x83\x41");
    setenv("LC_ALL", "C", 1);
    BOOL used = FALSE;
    // Under C the ANSI code page is 1252. The kana becomes '?' and the used-default flag is set.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, &kana, 1, out, 2, nullptr, &used), 1) << "not in code page 1252";
    EXPECT_EQ(out[0], '?');
    EXPECT_TRUE(used);
    // Two kana need four bytes. With room for only two, the call returns 0 instead of writing part
    // of the text.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u30A2\u30A2", 2, out, 2, nullptr, nullptr), 0) << "too small";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    char16_t w[4];
    // With MB_ERR_INVALID_CHARS, a lead byte at the end of the input is an error rather than being
    // replaced.
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x83", 1, w, 4), 0) << "a lead byte alone";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(GlobalMemoryTest, ZeroInitialisedLockedAndFreed) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 524288 + 100);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    bool zero = true;
    for (size_t i = 0; i < 524288 + 100; ++i) zero &= p[i] == 0;
    EXPECT_TRUE(zero);
    EXPECT_EQ(GlobalSize(h), 524288u + 100);
    // GlobalUnlock returns FALSE once the lock count reaches zero, so FALSE here means the single
    // lock was released.
    EXPECT_FALSE(GlobalUnlock(h)) << "lock count back to zero";
    // GlobalFree returns null on success and gives the handle back when it fails, as the second
    // free shows.
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr) << "a freed handle is refused";
    EXPECT_EQ(GlobalFree(h), h);
}

// The ring of a connection is written a piece at a time: its pages must be there from the start,
// not faulted in one by one as the writes reach them.
TEST(GlobalMemoryTest, ALargeBlocksPagesAreMappedWhenItIsAllocated) {
    // Both a movable zero-filled block and a fixed block must be resident as soon as they are
    // allocated.
    for (UINT flags : {UINT(GMEM_MOVEABLE | GMEM_ZEROINIT), UINT(GMEM_FIXED)}) {
        const size_t bytes = 524288 + 100;
        HGLOBAL h = GlobalAlloc(flags, bytes);
        ASSERT_NE(h, nullptr);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        // The whole pages inside the block (its first and last may share theirs with the heap).
        const uintptr_t from = ((uintptr_t)p + page - 1) & ~(uintptr_t)(page - 1);
        const uintptr_t to = ((uintptr_t)p + bytes) & ~(uintptr_t)(page - 1);
        ASSERT_LT(from, to);
        // mincore writes one byte per page, and the low bit is set when the page is resident.
        std::vector<unsigned char> resident((to - from) / page);
        ASSERT_EQ(mincore(reinterpret_cast<void*>(from), to - from, resident.data()), 0);
        size_t missing = 0;
        for (unsigned char r : resident) missing += (r & 1) ? 0 : 1;
        EXPECT_EQ(missing, 0u) << "flags " << flags << ": " << missing << " of " << resident.size() << " pages";
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

TEST(SyncTest, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    bool other_got_it = true;
    // The other thread's try fails while this thread holds the section twice.
    std::thread([&] { other_got_it = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(other_got_it);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    // After two leaves the count is zero, so the other thread gets the section; it leaves again so
    // that DeleteCriticalSection runs on a free section.
    std::thread([&] {
        other_got_it = TryEnterCriticalSection(&cs);
        if (other_got_it) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(other_got_it);
    DeleteCriticalSection(&cs);

    volatile LONG busy = 0;
    // InterlockedExchange returns the value it replaced.
    EXPECT_EQ(InterlockedExchange(&busy, 1), 0);
    EXPECT_EQ(InterlockedExchange(&busy, 1), 1);
    // The value is replaced only if it equals the comparand 0. busy is 1, so the call returns 1
    // and leaves busy unchanged.
    EXPECT_EQ(InterlockedCompareExchange(&busy, 5, 0), 1) << "not replaced";
    EXPECT_EQ(busy, 1);
}

TEST(ModuleTest, WindowsModuleNamesFindLoadedSharedObjects) {
    HMODULE platform = GetModuleHandleA("qplatform.dll");
    ASSERT_NE(platform, nullptr);
    // Module names are matched without regard to case.
    EXPECT_EQ(GetModuleHandleA("QPLATFORM.DLL"), platform);
    char path[512];
    ASSERT_GT(GetModuleFileNameA(platform, path, sizeof path), 0u);
    // The Windows name qplatform.dll resolves to the loaded libqplatform.so, whose path
    // GetModuleFileNameA reports.
    EXPECT_NE(std::string(path).find("libqplatform.so"), std::string::npos);
    EXPECT_EQ(GetModuleHandleA("NoSuchModule.dll"), nullptr);
    // A null name is not a lookup by name, and it still yields a non-null handle.
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

}  // namespace
