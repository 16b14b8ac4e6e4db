#include "view/common/parameter_marks.h"

#include "view/common/char_ref.h"

namespace {

// Unchecks a group of items, then checks base + value. A value outside the group
// checks whatever item has that id, as the servers' older clients do; the sum wraps
// as a 32-bit id.
void CheckInGroup(CMenu& menu, UINT first, int count, UINT base, int value) {
    for (int k = 0; k < count; ++k) menu.CheckMenuItem(first + UINT(k), MF_UNCHECKED);
    menu.CheckMenuItem(base + UINT(value), MF_CHECKED);
}

void CheckPair(CMenu& menu, UINT on, UINT off) {
    menu.CheckMenuItem(on, MF_CHECKED);
    menu.CheckMenuItem(off, MF_UNCHECKED);
}

}  // namespace

void ApplyCameraParameters(CMenu& menu, const ParameterMenuIds& ids, const CameraParams& params,
                           BOOL olderServer, const ParameterTargets& t) {
    if (params.bQboxEnabled)
        CheckPair(menu, ids.nQboxEnable, ids.nQboxDisable);
    else
        CheckPair(menu, ids.nQboxDisable, ids.nQboxEnable);

    int ambient = params.nQboxAmbient & 0xFF;
    CheckInGroup(menu, ids.nAmbientLevel1, 5, ids.nAmbientLevel1 - 1, ambient);

    t.nFocusLevel = params.nFocusLevel;
    CheckInGroup(menu, ids.nFocusLevel0, 10, ids.nFocusLevel0, t.nFocusLevel);

    t.nQualityLevel = params.nQualityLevel;
    int qualityMark = ids.bQualityLow16 ? int(int16_t(params.nQualityLevel & 0xFFFF)) : params.nQualityLevel;
    CheckInGroup(menu, ids.nQualityLevel0, 10, ids.nQualityLevel0, qualityMark);

    if (olderServer) {
        if (t.bFirstParameters) {
            t.nShowText = 0;
            t.nOverlayFlags = 1;
            t.bFirstParameters = FALSE;
        }
        return;
    }

    t.nOverlayFlags = params.nOverlayFlags & 7;
    if (t.bFirstParameters) {
        t.nShowText = t.nOverlayFlags != 0 ? 1 : 0;
        menu.CheckMenuItem(ids.nImageInfoShow, t.nShowText ? MF_CHECKED : MF_UNCHECKED);
        t.bFirstParameters = FALSE;
    }

    if (params.nTextColor == 0) {
        CheckPair(menu, ids.nTextBlack, ids.nTextWhite);
        t.nTextColor = 0;
    } else {
        CheckPair(menu, ids.nTextWhite, ids.nTextBlack);
        t.nTextColor = 0xFFFFFF;
    }

    t.strTitle = DecodeCaption(params.szCaption, CAMERA_CAPTION_SIZE);
}
