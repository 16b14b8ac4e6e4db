#include "interactive_desktop.h"

#include <unistd.h>

#include <algorithm>

#include "interactive_drawing.h"

// Each kind of box lives in its own file (interactive_message_box.cpp,
// interactive_popup_menu.cpp, interactive_dialog.cpp, interactive_save_dialog.cpp);
// here is what they share: the font, the modal loop, drawing and input in order.
namespace host {

InteractiveDesktop::InteractiveDesktop(HWND top, Presenter& presenter, qplatform::Desktop& elsewhere)
    : top_(top), presenter_(presenter), elsewhere_(elsewhere), thread_(GetCurrentThreadId()), measure_(CreateCompatibleDC(nullptr)),
      font_(CreateFontA(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial")) {
    SelectObject(measure_, font_);
    presenter_.SetOverlay(this);
}

InteractiveDesktop::~InteractiveDesktop() {
    presenter_.SetOverlay(nullptr);
    SelectObject(measure_, GetStockObject(SYSTEM_FONT));
    DeleteDC(measure_);
    DeleteObject(font_);
}

void InteractiveDesktop::Run(Layer& layer) {
    modal_.push_back(&layer);
    while (!layer.Done()) {
        if (!qplatform::PumpNestedMessages()) {
            layer.Dismiss();  // the program is quitting
            break;
        }
        if (layer.Done()) break;
        if (!presenter_.Update()) {
            PostQuitMessage(0);  // the person closed the window
            layer.Dismiss();
            break;
        }
        if (!layer.Done()) usleep(5000);
    }
    modal_.erase(std::find(modal_.begin(), modal_.end(), &layer));
}

bool InteractiveDesktop::Showing() const {
    if (!modal_.empty()) return true;
    for (const auto& layer : modeless_)
        if (layer->Visible()) return true;
    return false;
}

void InteractiveDesktop::Draw(HDC dc, int, int) {
    DropClosedDialogs();
    HGDIOBJ old = SelectObject(dc, font_);
    for (const auto& layer : modeless_)
        if (layer->Visible()) layer->Draw(dc);
    for (Layer* layer : modal_) layer->Draw(dc);
    SelectObject(dc, old);
}

std::vector<RECT> InteractiveDesktop::Popups() {
    popups_.clear();
    std::vector<RECT> rects;
    for (Layer* layer : modal_) {
        std::vector<RECT> own = layer->Popups();
        for (size_t i = 0; i < own.size(); ++i) popups_.emplace_back(layer, i);
        rects.insert(rects.end(), own.begin(), own.end());
    }
    return rects;
}

void InteractiveDesktop::DrawPopup(size_t index, HDC dc) {
    if (index >= popups_.size()) return;
    HGDIOBJ old = SelectObject(dc, font_);
    popups_[index].first->DrawPopup(popups_[index].second, dc);
    SelectObject(dc, old);
}

bool InteractiveDesktop::Input(const OverlayInput& input) {
    if (!modal_.empty()) {
        // Once answered, a layer takes nothing more; what follows in the same update is dropped.
        if (!modal_.back()->Done()) modal_.back()->Input(input);
        return true;
    }
    // Kept alive here: what a dialog does with the input may show or end others.
    std::vector<std::shared_ptr<Layer>> shown = modeless_;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->Visible() && (*it)->Input(input)) return true;
    return false;
}

}  // namespace host