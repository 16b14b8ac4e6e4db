// The headless desktop, installed at platform start-up: nothing is drawn; tests and
// headless hosts queue the answers and read back what was shown, in order. Menus and
// dialogs run a nested message loop while open, so timers, sockets and paints go on.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/desktop_seam.h"

namespace qplatform {

// One thing the desktop showed.
struct ShownItem {
    ShownItem() = default;
    ShownItem(std::string k, std::string t, std::string c, HWND o, UINT ty, int a)
        : kind(std::move(k)), text(std::move(t)), caption(std::move(c)), owner(o), type(ty), answer(a) {}
    std::string kind;     // "messagebox", "menu", "dialog", "savefile", "overwrite"
    std::string text;     // as shown, ANSI code page bytes
    std::string caption;
    HWND owner = nullptr;
    UINT type = 0;
    int answer = 0;
    HWND window = nullptr;  // the dialog shown
    POINT point{0, 0};      // where a menu was shown (screen)
    std::string detail;     // a menu's items (DescribeMenu), a dialog's controls (DescribeDialog),
                            // a file dialog's filter and extension
};

// One step of a scripted dialog answer, run while the dialog's modal loop is idle.
struct DialogStep {
    enum class Kind { Type, Paste, Press, RightClick, Advance, Call };
    Kind kind = Kind::Press;
    std::string text;
    int id = 0;
    uint64_t ms = 0;
    std::function<void(HWND)> call;

    static DialogStep TypeText(std::string t) { return DialogStep{Kind::Type, std::move(t), 0, 0, {}}; }
    static DialogStep PasteText(std::string t) { return DialogStep{Kind::Paste, std::move(t), 0, 0, {}}; }
    static DialogStep PressButton(int id) { return DialogStep{Kind::Press, {}, id, 0, {}}; }
    static DialogStep RightClickOn(int id) { return DialogStep{Kind::RightClick, {}, id, 0, {}}; }
    // Moves the manual clock on, so timers fire while the dialog is open.
    static DialogStep AdvanceClock(uint64_t ms) { return DialogStep{Kind::Advance, {}, 0, ms, {}}; }
    static DialogStep Run(std::function<void(HWND)> f) { return DialogStep{Kind::Call, {}, 0, 0, std::move(f)}; }
};

class HeadlessDesktop : public Desktop {
public:
    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
    UINT TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner) override;
    void DialogShown(HWND dialog) override;
    void RunModalDialog(HWND dialog) override;
    bool GetSaveFileName(const SaveFileRequest& request, std::string* path, DWORD* filterIndex) override;

    // Answers for the next message boxes, in order; without one a box answers IDOK.
    void QueueMessageBoxAnswer(int answer);
    // The command chosen in the next popup menu; 0, a command the menu lacks, or no
    // answer at all dismisses it.
    void QueueMenuAnswer(UINT command);
    // The script of the next modal dialog; a dialog still open when its script has
    // run out (or without one) is cancelled.
    void QueueDialogScript(std::vector<DialogStep> steps);
    // The next save dialog saves to `path` (a name without extension gets the default
    // one); when the file exists and the dialog asks, `replace` answers the question.
    void QueueSaveFileAnswer(std::string path, bool replace = true);
    void QueueSaveFileCancel();

    // Input to a dialog (modeless ones too), as a person would give it: typed text
    // goes to the focused control ('\t' moves on, '\r' presses the default button,
    // '\x1b' cancels), a paste inserts into the focused edit, a press clicks a button,
    // a right click goes to the control (0: the dialog itself).
    void TypeText(HWND dialog, const std::string& text);
    void PasteText(HWND dialog, const std::string& text);
    void PressButton(HWND dialog, int id);
    void RightClick(HWND dialog, int id);

    std::vector<ShownItem> Shown() const;
    std::vector<ShownItem> TakeShown();  // returns and forgets
    void Clear();

protected:
    void Record(ShownItem item);

    void RunStep(HWND dialog, const DialogStep& step);

    mutable std::mutex mutex_;
    std::vector<ShownItem> shown_;
    std::deque<int> messagebox_answers_;
    std::deque<UINT> menu_answers_;
    std::deque<std::vector<DialogStep>> dialog_scripts_;
    struct SaveAnswer {
        bool save = false;
        std::string path;
        bool replace = true;
    };
    std::deque<SaveAnswer> save_answers_;
};

// The one headless desktop of the process (the default until a host installs another).
HeadlessDesktop& GetHeadlessDesktop();

}  // namespace qplatform
