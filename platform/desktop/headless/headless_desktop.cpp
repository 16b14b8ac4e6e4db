// The headless desktop: every box, menu, dialog and save dialog is answered from the
// queues a test fills and recorded in order.
#include "desktop/headless/headless_desktop.h"

#include <sys/stat.h>

#include "desktop/desktop.h"
#include "desktop/dialog.h"
#include "desktop/menu.h"
#include "win/clock.h"

namespace qplatform {

namespace {

// Reads at most 255 bytes of the window's text, so a longer caption comes back cut short.
std::string CaptionOf(HWND hwnd) {
    char buf[256] = {};
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
}

}  // namespace

// A function-local static, built on first use; every call returns the same instance.
HeadlessDesktop& GetHeadlessDesktop() {
    static HeadlessDesktop headless;
    return headless;
}

void HeadlessDesktop::Record(ShownItem item) {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back(std::move(item));
}

// The answer is taken under the lock, but Record is called only after the lock is released, since
// Record locks the same non-recursive mutex.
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

// Returns a copy, so callers can read it while recording goes on.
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

void HeadlessDesktop::QueueMenuAnswer(UINT command) {
    std::lock_guard<std::mutex> lock(mutex_);
    menu_answers_.push_back(command);
}

void HeadlessDesktop::QueueDialogScript(std::vector<DialogStep> steps) {
    std::lock_guard<std::mutex> lock(mutex_);
    dialog_scripts_.push_back(std::move(steps));
}

void HeadlessDesktop::QueueSaveFileAnswer(std::string path, bool replace) {
    std::lock_guard<std::mutex> lock(mutex_);
    save_answers_.push_back(SaveAnswer{true, std::move(path), replace});
}

void HeadlessDesktop::QueueSaveFileCancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    save_answers_.push_back(SaveAnswer{});
}

UINT HeadlessDesktop::TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner) {
    // Messages are pumped before an answer is taken. When the pump reports false the menu counts
    // as dismissed, though a queued answer is still used up.
    bool open = PumpNestedMessages();
    UINT chosen = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!menu_answers_.empty()) {
            chosen = menu_answers_.front();
            menu_answers_.pop_front();
        }
    }
    // A command the menu lacks or has disabled becomes 0, the same as a dismissal, and the
    // recorded item keeps that 0.
    if (!open || (chosen && !MenuHasCommand(menu, chosen))) chosen = 0;
    ShownItem item{"menu", "", "", owner, flags, (int)chosen};
    item.point = screen;
    item.detail = DescribeMenu(menu);
    Record(std::move(item));
    return chosen;
}

void HeadlessDesktop::DialogShown(HWND dialog) {
    // The caption fills both text and caption; the owner recorded is the dialog's parent.
    ShownItem item{"dialog", CaptionOf(dialog), CaptionOf(dialog), GetParent(dialog), 0, 0};
    item.window = dialog;
    item.detail = DescribeDialog(dialog);
    Record(std::move(item));
}

// One script is popped for each modal dialog, so scripts queued for several dialogs are used in
// the order the dialogs open.
void HeadlessDesktop::RunModalDialog(HWND dialog) {
    std::vector<DialogStep> steps;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!dialog_scripts_.empty()) {
            steps = std::move(dialog_scripts_.front());
            dialog_scripts_.pop_front();
        }
    }
    size_t next = 0;
    // Each pass pumps pending messages, then runs one step if the dialog is still open, so timers
    // and posted messages take effect between steps. When the pump reports false, the loop returns
    // with the dialog left as it is.
    while (!IsDialogEnded(dialog, nullptr)) {
        if (!PumpNestedMessages()) break;
        if (IsDialogEnded(dialog, nullptr)) break;
        if (next < steps.size()) {
            RunStep(dialog, steps[next++]);
        } else {
            // Nobody left to answer: cancel rather than wait for ever.
            PressButton(dialog, IDCANCEL);
            // If pressing IDCANCEL leaves the dialog open, EndDialog sets the result directly, so
            // the loop always ends.
            if (!IsDialogEnded(dialog, nullptr)) EndDialog(dialog, IDCANCEL);
        }
    }
}

void HeadlessDesktop::RunStep(HWND dialog, const DialogStep& step) {
    switch (step.kind) {
    case DialogStep::Kind::Type: TypeText(dialog, step.text); break;
    case DialogStep::Kind::Paste: PasteText(dialog, step.text); break;
    case DialogStep::Kind::Press: PressButton(dialog, step.id); break;
    case DialogStep::Kind::RightClick: RightClick(dialog, step.id); break;
    case DialogStep::Kind::Advance: AdvanceClock(step.ms); break;
    case DialogStep::Kind::Call:
        if (step.call) step.call(dialog);
        break;
    }
}

void HeadlessDesktop::TypeText(HWND dialog, const std::string& text) {
    for (char ch : text) {
        if (!IsWindow(dialog)) return;
        if (ch == '\t') {
            SendMessageA(dialog, WM_NEXTDLGCTL, 0, 0);
        } else if (ch == '\r') {
            // The low word of DM_GETDEFID is taken as the default button's id, and that button is
            // pressed.
            PressButton(dialog, LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)));
        } else if (ch == '\x1b') {
            PressButton(dialog, IDCANCEL);
        } else {
            HWND focus = GetFocus();
            // Characters go only to a focus inside this dialog or on the dialog itself; with focus
            // elsewhere they are dropped.
            if (focus && (focus == dialog || IsChild(dialog, focus)))
                SendMessageA(focus, WM_CHAR, (WPARAM)(unsigned char)ch, 1);
        }
    }
}

void HeadlessDesktop::PasteText(HWND dialog, const std::string& text) {
    HWND focus = GetFocus();
    // The whole text goes in as one EM_REPLACESEL, and only when the focus is on one of the
    // dialog's controls.
    if (focus && IsChild(dialog, focus)) SendMessageA(focus, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

void HeadlessDesktop::PressButton(HWND dialog, int id) { PressDialogButton(dialog, id); }

void HeadlessDesktop::RightClick(HWND dialog, int id) {
    // An id of 0 targets the dialog itself; an id with no control does nothing.
    HWND target = id ? GetDlgItem(dialog, id) : dialog;
    if (!target) return;
    RECT r{};
    GetClientRect(target, &r);
    // The click lands at the centre of the target's client area, converted to the screen
    // coordinates WM_CONTEXTMENU carries.
    POINT pt{r.right / 2, r.bottom / 2};
    ClientToScreen(target, &pt);
    SendMessageA(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), MAKELPARAM(pt.x, pt.y));
}

bool HeadlessDesktop::GetSaveFileName(const SaveFileRequest& request, std::string* path, DWORD* filterIndex) {
    // Pumps before answering; with no queued answer, the default SaveAnswer cancels.
    PumpNestedMessages();
    SaveAnswer answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!save_answers_.empty()) {
            answer = save_answers_.front();
            save_answers_.pop_front();
        }
    }
    // Only a save gets the default extension: "out" with "txt" becomes "out.txt".
    std::string chosen = answer.save ? WithDefaultExtension(answer.path, request.defaultExtension) : answer.path;
    std::string filter;
    for (const std::string& f : request.filter) filter += f + "|";
    ShownItem item{"savefile", request.initialName, request.title.empty() ? "Save As" : request.title,
                   request.owner, request.flags, 0};
    item.detail = "filter=" + filter + " defext=" + request.defaultExtension;
    // A save with an empty path counts as a cancel.
    bool saved = answer.save && !chosen.empty();
    struct stat st{};
    // The question is recorded only with OFN_OVERWRITEPROMPT and when stat finds the path. A "no"
    // answer turns the save into a cancel. The savefile item is recorded before the prompt, so
    // Shown lists the dialog first.
    if (saved && AsksBeforeReplacing(request) && stat(chosen.c_str(), &st) == 0) {
        ShownItem prompt{"overwrite", OverwriteQuestion(chosen),
                         item.caption, request.owner, MB_YESNO, answer.replace ? IDYES : IDNO};
        if (!answer.replace) saved = false;
        item.answer = saved ? IDOK : IDCANCEL;
        Record(std::move(item));
        Record(std::move(prompt));
    } else {
        item.answer = saved ? IDOK : IDCANCEL;
        Record(std::move(item));
    }
    if (!saved) return false;
    *path = chosen;
    // The filter index is returned as the request gave it; a headless answer never changes the
    // file type.
    if (filterIndex) *filterIndex = request.filterIndex;
    return true;
}

}  // namespace qplatform
