#include "view/common/qbox_mapping.h"

#include <cmath>
#include <utility>

namespace {

constexpr int PAL_TOP_ROWS = 22;  // rows above the NTSC-high middle of a PAL picture

// trunc toward zero; a scale made infinite by an odd expand stays far inside the
// int range, so the offsets added after it cannot overflow.
constexpr double COORD_LIMIT = 1e9;
int Trunc(double v) {
    if (std::isnan(v)) return 0;
    if (v > COORD_LIMIT) return int(COORD_LIMIT);
    if (v < -COORD_LIMIT) return -int(COORD_LIMIT);
    return int(std::trunc(v));
}

}  // namespace

float QboxScale(int resolution, int expand) {
    float e1 = float(expand) + 1.0f;
    switch (resolution) {
    case 0: return 8.0f / e1;
    case 1: return 4.0f / e1;
    case 2: return expand == 0 ? 2.0f : 1.0f;
    case 3:
    case 4: return 1.0f;
    default: return 0.0f;
    }
}

RECT MapQboxToImage(const QboxMapping& m, POINT anchor, POINT corner, POINT click) {
    const int ax = anchor.x, ay = anchor.y, mx = corner.x, my = corner.y;
    const int W = m.nWidth, H = m.nHeight;
    RECT rc{ax, ay, click.x, click.y};
    float s = QboxScale(m.nResolution, m.nExpand);

    if (!m.bFixedSize) {
        // Quarter turns use the tracked corner, not the click.
        switch (m.nRotation) {
        case 1: rc = RECT{ay, W - mx, my, W - ax}; break;
        case 2: rc = RECT{W - mx, H - my, W - ax, H - ay}; break;
        case 3: rc = RECT{H - my, ax, H - ay, mx}; break;
        default: break;
        }
    } else {
        int d = 1;
        if (m.nResolution == 0 || m.nResolution == 1) {
            int div = m.nResolution == 0 ? 8 : 4;
            rc = RECT{rc.left * 2 / div, rc.top * 2 / div, rc.right * 2 / div, rc.bottom * 2 / div};
            d = div / 2;
        }
        // A fixed size undoes only the half turn.
        if (m.nRotation == 2)
            rc = RECT{W / d - rc.right, H / d - rc.bottom, W / d - rc.left, H / d - rc.top};
    }

    rc.left = Trunc(double(rc.left) * double(s));
    rc.top = Trunc(double(rc.top) * double(s) / 2) + 1;
    rc.right = Trunc(double(rc.right) * double(s));
    rc.bottom = Trunc(double(rc.bottom) * double(s) / 2) + 1;

    if (m.bPal) {
        rc.top += PAL_TOP_ROWS;
        rc.bottom += PAL_TOP_ROWS;
    }
    NormalizeQboxRect(rc);
    return rc;
}

void NormalizeQboxRect(RECT& rc) {
    if (rc.left > rc.right) std::swap(rc.left, rc.right);
    if (rc.top > rc.bottom) std::swap(rc.top, rc.bottom);
}
