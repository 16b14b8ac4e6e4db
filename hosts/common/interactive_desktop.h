// The hosts' desktop when a display exists: message boxes, popup menus, dialogs and
// the save dialog are drawn over the page in the presenter's window and answered
// with the mouse and keyboard. While one is open its modal loop keeps the page's
// messages, timers and paints going, so the picture underneath stays live.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_seam.h"
#include "gdi/gdi.h"
#include "presenter.h"
#include "win/system.h"

namespace host {

class InteractiveDesktop : public qplatform::Desktop, public Overlay {
public:
    // Draws over `top`'s picture in `presenter`, whose overlay it becomes. Only the
    // thread that makes it draws: what other threads show goes to `elsewhere`.
    InteractiveDesktop(HWND top, Presenter& presenter, qplatform::Desktop& elsewhere);
    ~InteractiveDesktop() override;
    InteractiveDesktop(const InteractiveDesktop&) = delete;
    InteractiveDesktop& operator=(const InteractiveDesktop&) = delete;

    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
    UINT TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner) override;
    void DialogShown(HWND dialog) override;
    void RunModalDialog(HWND dialog) override;
    bool GetSaveFileName(const qplatform::SaveFileRequest& request, std::string* path, DWORD* filterIndex) override;

    bool Showing() const override;
    void Draw(HDC dc, int width, int height) override;
    bool Input(const OverlayInput& input) override;
    std::vector<RECT> Popups() override;
    void DrawPopup(size_t index, HDC dc) override;

    // One open box, menu or dialog.
    class Layer;

private:
    // Runs the modal loop until the layer is answered; it is drawn on top meanwhile.
    void Run(Layer& layer);

    bool OtherThread() const { return GetCurrentThreadId() != thread_; }
    // Forgets the modeless dialogs whose windows are gone.
    void DropClosedDialogs();

    HWND top_;
    Presenter& presenter_;
    qplatform::Desktop& elsewhere_;
    DWORD thread_;
    HDC measure_;  // the font, for laying out before anything is drawn
    HFONT font_;
    std::vector<Layer*> modal_;                   // bottom first
    std::vector<std::shared_ptr<Layer>> modeless_;  // shown dialogs that run no loop of their own
    // Whose each popup of the last Popups() is, and its number there.
    std::vector<std::pair<Layer*, size_t>> popups_;
};

}  // namespace host
