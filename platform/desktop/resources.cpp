/*
 * Keeps a process-wide list of resource sets, each tied to an anchor address, and answers lookups
 * by module handle and id. Registration only records the anchor; the first lookup that reaches an
 * entry finds the module holding that address by walking the loaded program headers, and keeps the
 * handle once it is found. Registration, removal and every lookup run under the registry's one
 * mutex. String lookups convert the UTF-8 texts to the current ANSI code page and cache them per
 * entry until the code page changes; LoadIconA and LoadStringA sit on top of these lookups.
 */
#include "desktop/resources.h"
#include "com/typelib.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "win/system.h"

namespace qplatform {

namespace {

// One registered set. UnregisterResources matches on id; ansi is keyed by string id and holds
// conversions made in code_page only.
struct Registration {
    int id = 0;
    const void* anchor = nullptr;
    const ResourceSet* set = nullptr;
    HMODULE module = nullptr;  // found on first lookup: the module may still be loading at registration
    bool module_known = false;
    UINT code_page = 0;
    std::map<UINT, std::string> ansi;  // converted strings, per code page
};

struct Registry {
    std::mutex mutex;
    // Starts at 1 and only grows, so an id is not handed out twice in a process, even after
    // removal.
    int next_id = 1;
    std::vector<Registration> entries;
};

Registry& R() {
    static Registry* r = new Registry;  // outlives every module's static destructors
    return *r;
}

// In and out data for FindContaining: address is the input, and the other fields are filled in
// when a loaded segment holds it.
struct Containing {
    uintptr_t address = 0;
    bool found = false;
    bool main_program = false;
    std::string name;
};

// dl_iterate_phdr callback: each PT_LOAD segment covers [load bias + p_vaddr, that + p_memsz),
// e.g. bias 0x7f0000000000, p_vaddr 0x1000, memsz 0x2000 covers 0x7f0000001000 to 0x7f0000002fff.
// Returning 1 stops the walk at the first module holding the address; an empty or null name marks
// the main program.
int FindContaining(dl_phdr_info* info, size_t, void* data) {
    auto* c = static_cast<Containing*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (c->address >= start && c->address < start + ph.p_memsz) {
            c->found = true;
            c->main_program = !info->dlpi_name || !*info->dlpi_name;
            c->name = info->dlpi_name ? info->dlpi_name : "";
            return 1;
        }
    }
    return 0;
}

// The handle GetModuleHandleA gives for the module holding `anchor`.
HMODULE ModuleOf(const void* anchor) {
    Containing c;
    c.address = reinterpret_cast<uintptr_t>(anchor);
    dl_iterate_phdr(FindContaining, &c);
    if (!c.found) return nullptr;
    // RTLD_NOLOAD loads nothing; it only yields the handle of a module already mapped and raises
    // its count, which the dlclose below drops again. The main program is asked for with a null
    // name.
    void* handle = c.main_program ? dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD)
                                  : dlopen(c.name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);  // valid while the module stays loaded
    return static_cast<HMODULE>(handle);
}

// Entry of the module `instance` (null: the program), under the registry lock.
Registration* FindLocked(HINSTANCE instance) {
    // A null instance means the program, resolved the same way GetModuleHandleA does, so it
    // compares against the handles ModuleOf gives.
    if (!instance) instance = GetModuleHandleA(nullptr);
    for (Registration& e : R().entries) {
        // An entry whose module could not be found yet is retried on each lookup. The first
        // matching entry wins, so a second set registered for the same module is not reached.
        if (!e.module_known) {
            e.module = ModuleOf(e.anchor);
            e.module_known = e.module != nullptr;
        }
        if (e.module_known && e.module == instance) return &e;
    }
    return nullptr;
}

}  // namespace

// Records only the anchor and the set; the module is resolved at the first lookup. The returned id
// is read back from the new last entry while the lock is still held.
int RegisterResources(const void* anchor, const ResourceSet* set) {
    std::lock_guard<std::mutex> lock(R().mutex);
    Registration e;
    e.id = R().next_id++;
    e.anchor = anchor;
    e.set = set;
    R().entries.push_back(std::move(e));
    return R().entries.back().id;
}

// Removes every entry with the id, along with its cached strings; an unknown id removes nothing.
void UnregisterResources(int id) {
    std::lock_guard<std::mutex> lock(R().mutex);
    auto& v = R().entries;
    v.erase(std::remove_if(v.begin(), v.end(), [id](const Registration& e) { return e.id == id; }), v.end());
}

// Converts through UTF-16, each time first asking for the needed length; the -1 input length makes
// that count include the terminator. Null or empty input, or a failed length query, gives an empty
// string.
std::string AnsiFromUtf8(const char* utf8) {
    if (!utf8 || !*utf8) return std::string();
    int wide_len = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (wide_len <= 0) return std::string();
    std::vector<WCHAR> wide((size_t)wide_len);
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), wide_len);
    int len = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, "?", nullptr);
    if (len <= 0) return std::string();
    std::string out((size_t)len, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, out.data(), len, "?", nullptr);
    // The length counted the terminator, so the string is cut at the first NUL: "abc" gives len 4
    // and ends with size 3.
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The result points into the entry's cache; clearing the cache on a code page change, or removing
// the entry, ends its life.
const std::string* FindStringResource(HINSTANCE instance, UINT id) {
    std::lock_guard<std::mutex> lock(R().mutex);
    Registration* e = FindLocked(instance);
    // An unregistered module and a module without a string table both give null.
    if (!e || !e->set->strings) return nullptr;
    // The ANSI code page follows the locale, which tests change between lookups.
    UINT cp = GetACP();
    if (cp != e->code_page) {
        e->ansi.clear();
        e->code_page = cp;
    }
    auto cached = e->ansi.find(id);
    if (cached != e->ansi.end()) return &cached->second;
    for (size_t i = 0; i < e->set->stringCount; ++i) {
        // The first string with the id is converted once and stored; later lookups in the same
        // code page return that same stored string.
        if (e->set->strings[i].id == id) return &(e->ansi[id] = AnsiFromUtf8(e->set->strings[i].text));
    }
    return nullptr;
}

// Linear scan, first match; the result points into the module's own data and is not copied.
const MenuResource* FindMenuResource(HINSTANCE instance, UINT id) {
    std::lock_guard<std::mutex> lock(R().mutex);
    Registration* e = FindLocked(instance);
    if (!e) return nullptr;
    for (size_t i = 0; i < e->set->menuCount; ++i)
        if (e->set->menus[i].id == id) return &e->set->menus[i];
    return nullptr;
}

const DialogResource* FindDialogResource(HINSTANCE instance, UINT id) {
    std::lock_guard<std::mutex> lock(R().mutex);
    Registration* e = FindLocked(instance);
    if (!e) return nullptr;
    for (size_t i = 0; i < e->set->dialogCount; ++i)
        if (e->set->dialogs[i].id == id) return &e->set->dialogs[i];
    return nullptr;
}

const IconResource* FindIconResource(HINSTANCE instance, UINT id) {
    std::lock_guard<std::mutex> lock(R().mutex);
    Registration* e = FindLocked(instance);
    if (!e) return nullptr;
    for (size_t i = 0; i < e->set->iconCount; ++i)
        if (e->set->icons[i].id == id) return &e->set->icons[i];
    return nullptr;
}

// An HICON from LoadIconA is the IconResource pointer itself, so this only casts it back; a null
// handle gives null.
const IconResource* IconOf(HICON icon) { return reinterpret_cast<const IconResource*>(icon); }

// The type library and version data have no id: a set has at most one of each, and null when it
// has none.
const TypeLibraryData* FindTypeLibraryResource(HINSTANCE instance) {
    std::lock_guard<std::mutex> lock(R().mutex);
    Registration* e = FindLocked(instance);
    return e ? e->set->typeLibrary : nullptr;
}

const VersionResource* FindVersionResource(HINSTANCE instance) {
    std::lock_guard<std::mutex> lock(R().mutex);
    Registration* e = FindLocked(instance);
    return e ? e->set->version : nullptr;
}

}  // namespace qplatform

// Takes a MAKEINTRESOURCE id or "#" and decimal digits: "#101" gives id 101, while "#", "#12a" or
// "#70000" give null.
HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    UINT id = 0;
    if (IS_INTRESOURCE(name)) {
        id = (UINT)reinterpret_cast<ULONG_PTR>(name);
    } else if (name && name[0] == '#') {
        char* end = nullptr;
        unsigned long n = std::strtoul(name + 1, &end, 10);
        // end at name + 1 means no digits were read, *end means characters follow them, and a
        // value over 0xFFFF is not an id.
        if (end == name + 1 || *end || n > 0xFFFF) return nullptr;
        id = (UINT)n;
    } else {
        return nullptr;  // icons have ids only
    }
    // The handle is the resource itself, which lives as long as its module.
    return reinterpret_cast<HICON>(const_cast<qplatform::IconResource*>(qplatform::FindIconResource(instance, id)));
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    // A null buffer or non-positive size returns 0 without writing anything.
    if (!buffer || bufferMax <= 0) return 0;
    const std::string* text = qplatform::FindStringResource(instance, id);
    if (!text) {
        buffer[0] = '\0';
        return 0;
    }
    // Leaves room for the terminator: a 10-character string with bufferMax 4 copies 3 characters
    // and returns 3; bufferMax 1 writes only the terminator.
    size_t n = std::min(text->size(), (size_t)bufferMax - 1);
    std::memcpy(buffer, text->data(), n);
    buffer[n] = '\0';
    return (int)n;
}
