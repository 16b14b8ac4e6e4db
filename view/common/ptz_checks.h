// The device check before a five-value pan/tilt/zoom command.
#pragma once

enum class PtzNeed { kNothing, kPanTilt, kZoom };

struct PtzCheck {
    PtzNeed need;
    bool substituteFocus;  // the second parameter becomes the focus level
};

// Operations 0-4 need pan/tilt, 5-8 zoom (7 and 8 carry the focus level); the
// operation is compared as an unsigned number, so negative ones need nothing.
PtzCheck CheckPtzOperation(int operation);

// True when the camera of the last frame has what the operation needs.
inline bool PtzDevicePresent(const PtzCheck& check, int panTiltPresent, int zoomPresent) {
    return check.need == PtzNeed::kNothing || (check.need == PtzNeed::kPanTilt ? panTiltPresent : zoomPresent);
}
