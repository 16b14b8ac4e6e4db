// The audio control module's resources as one set, registered while the module is loaded.
#include "res/quelixaudio_resource.h"

namespace quelixaudio_res {

extern const qplatform::StringResource kStrings[];
extern const size_t kStringCount;
extern const qplatform::DialogResource kDialogs[];
extern const size_t kDialogCount;

const qplatform::ResourceSet& Resources() {
    static const qplatform::ResourceSet set = [] {
        qplatform::ResourceSet s;
        s.strings = kStrings;
        s.stringCount = kStringCount;
        s.dialogs = kDialogs;
        s.dialogCount = kDialogCount;
        s.version = &Version();
        s.typeLibrary = &TypeLibrary();
        return s;
    }();
    return set;
}

namespace {
const qplatform::ResourceRegistration kRegistration(&Resources());
}  // namespace

}  // namespace quelixaudio_res
