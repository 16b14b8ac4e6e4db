#include "desktop/desktop.h"

#include <atomic>

namespace qplatform {

namespace {
std::atomic<Desktop*> g_installed{nullptr};
}

HeadlessDesktop& GetHeadlessDesktop() {
    static HeadlessDesktop headless;
    return headless;
}

Desktop& GetDesktop() {
    Desktop* d = g_installed.load();
    return d ? *d : GetHeadlessDesktop();
}

void SetDesktop(Desktop* desktop) { g_installed.store(desktop); }

void HeadlessDesktop::Record(ShownItem item) {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back(std::move(item));
}

int HeadlessDesktop::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    int answer = IDOK;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!messagebox_answers_.empty()) {
            answer = messagebox_answers_.front();
            messagebox_answers_.pop_front();
        }
    }
    Record(ShownItem{"messagebox", text, caption, owner, type, answer});
    return answer;
}

void HeadlessDesktop::QueueMessageBoxAnswer(int answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    messagebox_answers_.push_back(answer);
}

std::vector<ShownItem> HeadlessDesktop::Shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

std::vector<ShownItem> HeadlessDesktop::TakeShown() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<ShownItem> out;
    out.swap(shown_);
    return out;
}

void HeadlessDesktop::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.clear();
    messagebox_answers_.clear();
    menu_answers_.clear();
    dialog_scripts_.clear();
    save_answers_.clear();
}

}  // namespace qplatform
