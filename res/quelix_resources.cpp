// The video control module's resources as one set, registered while the module is loaded.
#include "res/quelix_resource.h"

namespace quelix_res {

extern const qplatform::StringResource kStrings[];
extern const size_t kStringCount;
extern const qplatform::MenuResource* const kMenus;
extern const size_t kMenuCount;
extern const qplatform::DialogResource kDialogs[];
extern const size_t kDialogCount;

// Built once on first call, like the plug-in's set, but this one also fills in one icon and the
// type library.
const qplatform::ResourceSet& Resources() {
    static const qplatform::ResourceSet set = [] {
        qplatform::ResourceSet s;
        s.strings = kStrings;
        s.stringCount = kStringCount;
        s.menus = kMenus;
        s.menuCount = kMenuCount;
        s.dialogs = kDialogs;
        s.dialogCount = kDialogCount;
        // The icon table is static so that the pointer stored in s.icons stays valid after the
        // lambda returns. Its size and pixel pointer come from ModuleIcon(), whose pixels are
        // themselves held in function-local statics.
        static const qplatform::IconResource icons[] = {
            {IDI_ABOUTDLL, ModuleIcon().width, ModuleIcon().height, ModuleIcon().pixels}};
        s.icons = icons;
        // Must equal the number of entries in icons above.
        s.iconCount = 1;
        s.version = &Version();
        s.typeLibrary = &TypeLibrary();
        return s;
    }();
    return set;
}

namespace {
// Runs at this file's static initialisation, building the set and registering it while the module
// loads.
const qplatform::ResourceRegistration kRegistration(&Resources());
}  // namespace

}  // namespace quelix_res
