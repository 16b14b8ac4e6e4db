// The system locale, taken from the POSIX locale environment at each call.
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/system.h"

namespace {

struct Language {
    const char* code;  // ISO 639-1, as in "ja_JP.UTF-8"
    LCID lcid;
    const char* english_name;
};

const Language kLanguages[] = {
    {"en", 0x0409, "English"},  {"ja", 0x0411, "Japanese"}, {"de", 0x0407, "German"},
    {"fr", 0x040C, "French"},   {"es", 0x0C0A, "Spanish"},  {"it", 0x0410, "Italian"},
    {"nl", 0x0413, "Dutch"},    {"pt", 0x0416, "Portuguese"}, {"sv", 0x041D, "Swedish"},
    {"ru", 0x0419, "Russian"},  {"ko", 0x0412, "Korean"},   {"zh", 0x0804, "Chinese"},
};

std::string LocaleName() {
    // The first non-empty variable wins, in the order LC_ALL, LC_MESSAGES, LANG.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv(var);
        if (v && *v) return v;
    }
    return "C";
}

const Language& Current() {
    std::string name = LocaleName();
    // Cuts at the first '_', '.' or '@': "ja_JP.UTF-8" gives "ja", while "C" and "POSIX" stay
    // whole and match no entry.
    std::string code = name.substr(0, name.find_first_of("_.@"));
    for (const auto& l : kLanguages)
        if (code == l.code) return l;
    return kLanguages[0];  // C, POSIX and unknown languages read as English
}

const Language* ByLcid(LCID lcid) {
    // The two default ids stand for the current environment locale; any other id must equal an
    // entry's lcid exactly, or the lookup fails.
    if (lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_USER_DEFAULT) return &Current();
    for (const auto& l : kLanguages)
        if (l.lcid == lcid) return &l;
    return nullptr;
}

}  // namespace

LCID GetSystemDefaultLCID() { return Current().lcid; }
LCID GetUserDefaultLCID() { return Current().lcid; }

int GetLocaleInfoA(LCID locale, DWORD type, LPSTR buffer, int size) {
    const Language* l = ByLcid(locale);
    // Only LOCALE_SENGLANGUAGE is answered; a NULL buffer is accepted only with size 0, the size
    // query.
    if (!l || type != LOCALE_SENGLANGUAGE || size < 0 || (size > 0 && !buffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Counts the terminator: "Japanese" needs 9.
    int needed = static_cast<int>(strlen(l->english_name)) + 1;
    if (size == 0) return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(buffer, l->english_name, static_cast<size_t>(needed));
    return needed;
}

// Depends only on whether the environment's language is ja; every other language, unknown ones
// included, gets 1252.
UINT GetACP() { return GetSystemDefaultLCID() == LANG_JAPANESE_JP ? 932 : 1252; }
