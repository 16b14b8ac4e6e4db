// The video control as a container draws it: a client whose ring is fed by the benchmark,
// marked connected, and a host's memory context to draw into: what the benchmarks of the
// control's paint share.
#pragma once

#include <cstdint>
#include <vector>

#include "videoctl/quelix.h"
#include "videoctl/quelixctl.h"

namespace frame_bench {

class ControlRig {
public:
    ControlRig(int width, int height, bool overlay);
    ~ControlRig();
    void Feed(const std::vector<uint8_t>& response);
    // OnDraw into the host's context, as the container asks for it.
    void Draw();
    bool Drew() const;
    CQuelixCtrl* Control() const { return ctl_; }

private:
    HWND host_ = nullptr;
    CQuelixCtrl* ctl_ = nullptr;
    CQuelixClient* client_ = nullptr;
    CDC hostDC_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    CRect bounds_;
};

}  // namespace frame_bench
