// Resources of a module: string tables, menus, dialog templates, icons and version data,
// written as plain data in the module (texts in UTF-8) and registered with the
// desktop when the module loads. Lookups go by module handle and id; texts are
// handed out in the ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "win/win.h"

#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)(WORD)(i))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

// Copies string resource id into buffer (truncated, always terminated); returns the
// characters copied without the terminator, 0 when there is no such string.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);
inline int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    return LoadStringA(instance, id, buffer, bufferMax);
}

struct HICON__;
typedef HICON__* HICON;
// Icon `name` (MAKEINTRESOURCE id, or "#id") of the module; NULL when it has none.
// The icon belongs to the module's resources: nothing to free.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
#define LoadIcon LoadIconA

namespace qplatform {

struct StringResource {
    UINT id;
    const char* text;  // UTF-8
};

// Menu items in order; a popup's items follow it, and MF_END marks the last item
// of each level (as in a menu template).
struct MenuItemResource {
    UINT flags;        // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_END
    UINT id;           // command id (0 for popups and separators)
    const char* text;  // UTF-8
};
struct MenuResource {
    UINT id;
    const MenuItemResource* items;
    size_t count;
};

// A control of a dialog template; positions and sizes in dialog units.
struct DialogItemResource {
    const char* className;  // "Edit", "Button", "Static"
    const char* text;       // UTF-8
    int id;                 // -1: no id
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
};
struct DialogResource {
    UINT id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const char* caption;   // UTF-8
    const char* fontFace;  // with DS_SETFONT
    WORD pointSize;
    const DialogItemResource* items;
    size_t count;
};

// A small picture: 24-bit pixels, top row first, 0xRRGGBB.
struct IconResource {
    UINT id;
    int width;
    int height;
    const uint32_t* pixels;
};

struct VersionString {
    const char* key;
    const char* value;  // UTF-8
};
struct VersionResource {
    WORD fileVersion[4];
    WORD productVersion[4];
    const VersionString* strings;
    size_t count;
};

struct TypeLibraryData;  // com/typelib.h

struct ResourceSet {
    const StringResource* strings = nullptr;
    size_t stringCount = 0;
    const MenuResource* menus = nullptr;
    size_t menuCount = 0;
    const DialogResource* dialogs = nullptr;
    size_t dialogCount = 0;
    const IconResource* icons = nullptr;
    size_t iconCount = 0;
    const VersionResource* version = nullptr;
    const TypeLibraryData* typeLibrary = nullptr;  // TYPELIB 1
};

// Registers the resources of the module that holds `anchor` (any object of that
// module); they are found under that module's handle. Returns an id for removal.
int RegisterResources(const void* anchor, const ResourceSet* set);
void UnregisterResources(int id);

// Lookups; null when the module has no such resource.
const std::string* FindStringResource(HINSTANCE instance, UINT id);  // ANSI code page
const MenuResource* FindMenuResource(HINSTANCE instance, UINT id);
const DialogResource* FindDialogResource(HINSTANCE instance, UINT id);
const IconResource* FindIconResource(HINSTANCE instance, UINT id);
// The picture of a loaded icon; null for NULL.
const IconResource* IconOf(HICON icon);
const VersionResource* FindVersionResource(HINSTANCE instance);

// UTF-8 text (a resource's, a page's) in the ANSI code page (CP932 or CP1252); unconvertible
// characters become '?'.
std::string AnsiFromUtf8(const char* utf8);

// Registers a module's resources for its lifetime; one static object per module.
class ResourceRegistration {
public:
    explicit ResourceRegistration(const ResourceSet* set) : id_(RegisterResources(this, set)) {}
    ~ResourceRegistration() { UnregisterResources(id_); }
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;

private:
    int id_;
};

}  // namespace qplatform
