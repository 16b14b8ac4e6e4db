// The Save As File command of a video window: the save dialog, the choice of format
// by the name, the progressive-mode refusal. The window stops its frames before the
// dialog (stop), writes the file (its two writers) and restarts its frames after
// whatever the outcome.
#pragma once

#include <functional>

#include "mfc/cstring.h"
#include "mfc/wnd.h"
#include "view/common/bmp_writer.h"
#include "view/common/qlx_writer.h"

struct SaveCommand {
    CWnd* pOwner;
    const BOOL* pProgressive;  // read once the dialog has closed: a script may change it meanwhile
    std::function<void()> stop;
    std::function<BOOL(LPCSTR)> saveCompressed;  // the name holds ".qlx"
    std::function<BOOL(LPCSTR)> saveBitmap;      // the name holds ".bmp"
};

struct SaveCommandOutcome {
    enum Kind { Cancelled, Refused, Saved, NotSaved, BadExtension } kind;
    CString path;
};

// Stops, asks, saves; the caller restarts its frames.
SaveCommandOutcome RunSaveCommand(const SaveCommand& command);

// The command for a window with Stop, SaveCompressedImage and SaveBitmapImage.
template <class Window>
SaveCommandOutcome RunSaveCommandOf(Window* w, const BOOL* progressive) {
    return RunSaveCommand({w, progressive, [w] { w->Stop(); },
                           [w](LPCSTR path) { return w->SaveCompressedImage(path); },
                           [w](LPCSTR path) { return w->SaveBitmapImage(path); }});
}

// The two writers with their message boxes (the confirmation in the language's text);
// TRUE when the file was written.
BOOL SaveCompressedFrame(LPCSTR path, const CompressedSaveSource& src, int language);
BOOL SaveBitmapFrame(LPCSTR path, const BitmapSaveSource& src, int language);
