// Version data of the plug-in module, read by the browser's plug-in registration.
#include "res/npquelix_resource.h"

namespace npquelix_res {

namespace {
const qplatform::VersionString kVersionStrings[] = {
    {"MIMEType", "application/x-quelix"},
    {"FileExtents", "qlx,qx"},
    {"FileOpenName", "Quelix File (*.qlx;*.qx)"},
    {"ProductName", "Delvano Server Plug-in"},
    {"InternalName", "NPQuelix"},
    {"OriginalFilename", "NPQuelix.dll"},
    {"FileVersion", "1, 0, 1, 25"},
    {"ProductVersion", "1, 0, 1, 25"},
};
}  // namespace

const qplatform::VersionResource& Version() {
    static const qplatform::VersionResource version = {
        {1, 0, 1, 25}, {1, 0, 1, 25}, kVersionStrings, sizeof kVersionStrings / sizeof kVersionStrings[0]};
    return version;
}

}  // namespace npquelix_res
