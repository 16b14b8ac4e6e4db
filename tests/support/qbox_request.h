// REQ_SET_QBOX as the wire holds it (the type, enable, then four int16), for the view's
// and the control's tests of what a q-box sends.
#pragma once

#include <cstdint>
#include <vector>

#include "quelixnet/quelixmsg.h"

inline std::vector<uint8_t> QboxRequest(int enable, int l, int t, int r, int b) {
    std::vector<uint8_t> out{REQ_SET_QBOX, uint8_t(enable)};
    for (int v : {l, t, r, b}) {
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t((v >> 8) & 0xFF));
    }
    return out;
}
