// Version data of the video control module; "OLESelfRegister" marks it as self-registering.
#include "res/quelix_resource.h"

namespace quelix_res {

namespace {
// Translation pairs language 0x0409 with code page 0x04b0. The version strings repeat the numeric
// versions in Version() and the About box text.
const qplatform::VersionString kVersionStrings[] = {
    {"Comments", "ImageViewer for Network Delvano Server"},
    {"FileDescription", "Delvano Server ActiveX Control Module"},
    {"FileVersion", "1, 0, 1, 25"},
    {"InternalName", "Delvano Server"},
    {"OriginalFilename", "Quelix.OCX"},
    {"ProductName", "Delvano Server ActiveX Control Module"},
    {"ProductVersion", "1, 0, 1, 25"},
    {"OLESelfRegister", ""},
    {"Translation", "0x0409 0x04b0"},
};
}  // namespace

const qplatform::VersionResource& Version() {
    static const qplatform::VersionResource version = {
        {1, 0, 1, 25}, {1, 0, 1, 25}, kVersionStrings, sizeof kVersionStrings / sizeof kVersionStrings[0]};
    return version;
}

}  // namespace quelix_res
