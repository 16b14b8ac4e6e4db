// What a camera's parameters response sets in a video window: the check marks of
// its full context menu, the overlay settings and the camera title. The plug-in's
// view and the video control give their own command ids and members.
#pragma once

#include "mfc/menu.h"
#include "quelixnet/quelixmsg.h"

struct ParameterMenuIds {
    UINT nQboxEnable;
    UINT nQboxDisable;
    UINT nAmbientLevel1;  // levels 1 to 5 in a row
    UINT nFocusLevel0;    // levels 0 to 9 in a row
    UINT nQualityLevel0;  // levels 0 to 9 in a row
    UINT nImageInfoShow;
    UINT nTextWhite;
    UINT nTextBlack;
    bool bQualityLow16;  // the mark follows the low 16 bits of the reported quality
};

// The window's members that a response changes, besides the marks.
struct ParameterTargets {
    BOOL& bFirstParameters;  // cleared by the first response of the window's life
    int& nShowText;
    BYTE& nOverlayFlags;  // bit 0 time stamp, bit 1 channel, bit 2 camera title
    int& nTextColor;  // 0 black text on white, 0xFFFFFF white text on black
    CString& strTitle;
    int& nFocusLevel;
    int& nQualityLevel;
};

// olderServer: the server's version is not exactly 1.2; such a server reports no
// overlay items, colour or title.
void ApplyCameraParameters(CMenu& fullMenu, const ParameterMenuIds& ids, const CameraParams& params,
                           BOOL olderServer, const ParameterTargets& targets);

// The Show command: the mark and the overlay switch turn over together.
void ToggleShowText(CMenu& menu, const ParameterMenuIds& ids, int& nShowText);
// The White and Black commands, and a response's colour: one of the pair checked.
void SetTextColorMarks(CMenu& menu, const ParameterMenuIds& ids, bool white, int& nTextColor);
