// The hosts' headless desktop: the scripted one of the platform, with every message
// box also printed, so that whoever runs a page headless sees the boxes it showed.
#pragma once

#include <string>

#include "desktop/headless/headless_desktop.h"

namespace host {

class ReportingDesktop : public qplatform::HeadlessDesktop {
public:
    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
};

}  // namespace host
