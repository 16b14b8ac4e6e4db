// The desktop's seam: whatever would show a person a box, a menu or a dialog goes
// through the one installed Desktop. Filled by a backend: the headless, scripted
// one (desktop/headless/) is installed at platform start-up; a host with a display
// installs its interactive one with SetDesktop.
#pragma once

#include <string>
#include <vector>

#include "win/win.h"

namespace qplatform {

// What a save-file dialog is asked to show.
struct SaveFileRequest {
    HWND owner = nullptr;
    std::string initialName;
    std::string defaultExtension;  // without the dot
    std::vector<std::string> filter;  // description, pattern, description, pattern, ...
    DWORD filterIndex = 1;
    DWORD flags = 0;
    std::string title;
};

class Desktop {
public:
    virtual ~Desktop() = default;
    // Shows a modal message box and returns the button pressed.
    virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
    // Shows a popup menu at a screen point while the caller waits; returns the chosen
    // command, 0 when dismissed. By default: dismissed.
    virtual UINT TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner);
    // A dialog window has just been shown. By default: nothing to do.
    virtual void DialogShown(HWND dialog);
    // Runs the modal loop of a shown dialog until it has ended (IsDialogEnded). By
    // default: the thread's message loop.
    virtual void RunModalDialog(HWND dialog);
    // Asks for a path to save to; false when cancelled. The path gets no default
    // extension here. By default: cancelled.
    virtual bool GetSaveFileName(const SaveFileRequest& request, std::string* path, DWORD* filterIndex);
};

// What every backend does alike.
// Dispatches what is pending while a box, menu or dialog is open; false once WM_QUIT
// came (it is posted again for the outer loop).
bool PumpNestedMessages();
// The typed name, with the default extension when it has none.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);
// Whether the dialog asks before an existing file is replaced, and what it asks.
bool AsksBeforeReplacing(const SaveFileRequest& request);
std::string OverwriteQuestion(const std::string& path);

// The installed desktop.
Desktop& GetDesktop();
// Installs a desktop (not owned); nullptr restores the one installed at start-up.
void SetDesktop(Desktop* desktop);
// Platform start-up names the desktop that serves when no host installed its own.
void SetDefaultDesktop(Desktop* desktop);

}  // namespace qplatform
