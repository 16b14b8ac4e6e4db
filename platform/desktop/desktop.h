// Desktop services: everything that would show a person a box, a menu or a dialog
// goes through one Desktop. The default is headless and scripted: tests queue the
// answers and read back what was shown, in order. A host may install another.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "win/win.h"

// ---- message boxes ----
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNO 0x00000004L
#define MB_ICONSTOP 0x00000010L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONINFORMATION 0x00000040L
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

// Text and caption are bytes in the ANSI code page.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace qplatform {

class Desktop {
public:
    virtual ~Desktop() = default;
    // Shows a modal message box and returns the button pressed.
    virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
};

// The installed desktop (the headless one unless a host installed its own).
Desktop& GetDesktop();
// Installs a desktop (not owned); nullptr restores the headless one.
void SetDesktop(Desktop* desktop);

// One thing the desktop showed.
struct ShownItem {
    std::string kind;     // "messagebox", and what later services add
    std::string text;     // as shown, ANSI code page bytes
    std::string caption;
    HWND owner = nullptr;
    UINT type = 0;
    int answer = 0;
};

class HeadlessDesktop : public Desktop {
public:
    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;

    // Answers for the next message boxes, in order; without one a box answers IDOK.
    void QueueMessageBoxAnswer(int answer);

    std::vector<ShownItem> Shown() const;
    std::vector<ShownItem> TakeShown();  // returns and forgets
    void Clear();

protected:
    void Record(ShownItem item);

    mutable std::mutex mutex_;
    std::vector<ShownItem> shown_;
    std::deque<int> messagebox_answers_;
};

// The headless desktop that serves when no other is installed.
HeadlessDesktop& GetHeadlessDesktop();

}  // namespace qplatform
