/*
 * Sets the check marks of a video window's context menu from a camera parameters response, and
 * writes overlay state, text colour, title, focus and quality back through the references in
 * ParameterTargets. ApplyCameraParameters works in order: the quality-box pair, the ambient, focus
 * and quality groups, then, for a 1.2 server only, the overlay flags, the first response's Show
 * mark, the colour pair and the title. The menu commands also call ToggleShowText and
 * SetTextColorMarks, so a response and a click leave the same marks.
 */
#include "view/common/parameter_marks.h"

#include "view/common/char_ref.h"

namespace {

// Unchecks a group of items, then checks the one at `index`. A value the server
// should not send marks nothing: never an item of another group.
void CheckInGroup(CMenu& menu, UINT first, int count, long long index) {
    for (int k = 0; k < count; ++k) menu.CheckMenuItem(first + UINT(k), MF_UNCHECKED);
    if (index >= 0 && index < count) menu.CheckMenuItem(first + UINT(index), MF_CHECKED);
}

// Checks `on` and unchecks `off`; callers swap the arguments to choose which item of the pair
// carries the mark.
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

    // Only the low byte carries the ambient level, and levels 1 to 5 become indexes 0 to 4.
    // Example: 0x0103 gives 3, which marks the third item from nAmbientLevel1; level 0 gives -1
    // and marks nothing.
    int ambient = params.nQboxAmbient & 0xFF;
    CheckInGroup(menu, ids.nAmbientLevel1, 5, ambient - 1LL);

    t.nFocusLevel = params.nFocusLevel;
    CheckInGroup(menu, ids.nFocusLevel0, 10, t.nFocusLevel);

    t.nQualityLevel = params.nQualityLevel;
    // With bQualityLow16, a reported 0x00010004 marks item 4, and 0x0000FFFF reads as -1 and marks
    // nothing.
    int qualityMark = ids.bQualityLow16 ? int(int16_t(params.nQualityLevel & 0xFFFF)) : params.nQualityLevel;
    CheckInGroup(menu, ids.nQualityLevel0, 10, qualityMark);

    // An older server reports no overlay, colour or title. Only its first response sets defaults
    // (text hidden, time stamp bit); later ones leave the window's settings alone.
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
        // Text starts out shown when any of the three overlay bits is set; later responses keep
        // the user's Show choice.
        t.nShowText = t.nOverlayFlags != 0 ? 1 : 0;
        menu.CheckMenuItem(ids.nImageInfoShow, t.nShowText ? MF_CHECKED : MF_UNCHECKED);
        t.bFirstParameters = FALSE;
    }

    SetTextColorMarks(menu, ids, params.nTextColor != 0, t.nTextColor);

    t.strTitle = DecodeCaption(params.szCaption, CAMERA_CAPTION_SIZE);
}

// The menu's own mark decides, not nShowText: an unchecked item turns into shown.
void ToggleShowText(CMenu& menu, const ParameterMenuIds& ids, int& nShowText) {
    const bool shown = (menu.GetMenuState(ids.nImageInfoShow, MF_BYCOMMAND) & MF_CHECKED) != 0;
    nShowText = shown ? 0 : 1;
    menu.CheckMenuItem(ids.nImageInfoShow, shown ? MF_UNCHECKED : MF_CHECKED);
}

void SetTextColorMarks(CMenu& menu, const ParameterMenuIds& ids, bool white, int& nTextColor) {
    if (white)
        CheckPair(menu, ids.nTextWhite, ids.nTextBlack);
    else
        CheckPair(menu, ids.nTextBlack, ids.nTextWhite);
    nTextColor = white ? 0xFFFFFF : 0;
}
