// The scripted desktop with something done while its save dialog is open, as a page
// script or a running timer would do it during the modal loop.
#pragma once

#include <functional>
#include <string>

#include "desktop/headless/headless_desktop.h"

namespace file_check {

class OpenSaveDialog : public qplatform::HeadlessDesktop {
public:
    std::function<void()> whileOpen;
    bool GetSaveFileName(const qplatform::SaveFileRequest& request, std::string* path, DWORD* filterIndex) override {
        if (whileOpen) whileOpen();
        return HeadlessDesktop::GetSaveFileName(request, path, filterIndex);
    }
};

}  // namespace file_check
