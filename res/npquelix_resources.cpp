// The plug-in module's resources as one set, registered while the module is loaded.
#include "res/npquelix_resource.h"

namespace npquelix_res {

// Each of these is defined with external linkage in one of the module's other resource files and
// is only declared here.
extern const qplatform::StringResource kStrings[];
extern const size_t kStringCount;
extern const qplatform::MenuResource* const kMenus;
extern const size_t kMenuCount;
extern const qplatform::DialogResource kDialogs[];
extern const size_t kDialogCount;

// The lambda fills the set once, on the first call, and every later call returns the same static
// object. The icon and type-library fields are not assigned here.
const qplatform::ResourceSet& Resources() {
    static const qplatform::ResourceSet set = [] {
        qplatform::ResourceSet s;
        s.strings = kStrings;
        s.stringCount = kStringCount;
        s.menus = kMenus;
        s.menuCount = kMenuCount;
        s.dialogs = kDialogs;
        s.dialogCount = kDialogCount;
        s.version = &Version();
        return s;
    }();
    return set;
}

namespace {
// Constructed during this file's static initialisation, so the module's resource set is built and
// handed over as soon as the module loads.
const qplatform::ResourceRegistration kRegistration(&Resources());
}  // namespace

}  // namespace npquelix_res
