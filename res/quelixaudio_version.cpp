// Version data of the audio control module; "OLESelfRegister" marks it as self-registering.
#include "res/quelixaudio_resource.h"

namespace quelixaudio_res {

namespace {
const qplatform::VersionString kVersionStrings[] = {
    {"FileDescription", "Delvano Server Audio ActiveX Control Module"},
    {"FileVersion", "1, 0, 1, 6"},
    {"OriginalFilename", "QuelixAudio.OCX"},
    {"ProductVersion", "1, 0, 1, 6"},
    {"OLESelfRegister", ""},
    {"Translation", "0x0409 0x04b0"},
};
}  // namespace

const qplatform::VersionResource& Version() {
    static const qplatform::VersionResource version = {
        {1, 0, 1, 6}, {1, 0, 1, 6}, kVersionStrings, sizeof kVersionStrings / sizeof kVersionStrings[0]};
    return version;
}

}  // namespace quelixaudio_res
