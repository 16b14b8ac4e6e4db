// String table of the audio control module.
#include "res/quelixaudio_resource.h"

namespace quelixaudio_res {

extern const qplatform::StringResource kStrings[] = {
    {IDS_QUELIXAUDIO, "Delvano Server Audio Control"},
    {IDS_QUELIXAUDIO_PPG, "Delvano Server Audio Property Page"},
    {IDS_QUELIXAUDIO_PPG_CAPTION, "General"},
};
extern const size_t kStringCount = sizeof kStrings / sizeof kStrings[0];

}  // namespace quelixaudio_res
