/*
 * Maps a pan/tilt/zoom operation code to the device it needs, and says whether the focus level
 * replaces its second parameter.
 */
#include "view/common/ptz_checks.h"

PtzCheck CheckPtzOperation(int operation) {
    const unsigned op = (unsigned)operation;
    if (op <= 4) return {PtzNeed::kPanTilt, false};
    if (op <= 6) return {PtzNeed::kZoom, false};
    if (op <= 8) return {PtzNeed::kZoom, true};
    return {PtzNeed::kNothing, false};
}
