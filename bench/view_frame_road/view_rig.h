// The plug-in's view as a browser runs it, in a host window, its client marked connected and
// fed through its ring: what the benchmarks of the view's paint share.
#pragma once

#include <cstdint>
#include <vector>

#include "view/winquelixview.h"

class CQuelixPluginInstance;

namespace frame_bench {

class ViewRig {
public:
    ViewRig(int width, int height, bool overlay);
    ~ViewRig();
    // The response into the client's ring, as the socket would put it.
    void Feed(const std::vector<uint8_t>& response);
    // The whole paint: the window invalidated and its WM_PAINT handled (OnPaint).
    void Paint();
    // Whether the last paint took the fed response and drew a picture.
    bool Drew() const;
    CWinQuelixView* View() const { return view_; }

private:
    HWND host_ = nullptr;
    CQuelixPluginInstance* instance_ = nullptr;
    CWinQuelixView* view_ = nullptr;
    HWND window_ = nullptr;
};

}  // namespace frame_bench
