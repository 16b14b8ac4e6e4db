// Writing a saved frame to a file, and telling the viewer how it went.
#pragma once

#include <cstddef>

#include "win/win.h"

enum class SaveOutcome {
    Written,
    NoPath,        // no file name
    NoFrame,       // nothing to save yet
    CannotCreate,  // the file could not be made
    WriteFailed,   // made, but not written whole (a full disk); no half file is left
};

struct FilePart {
    const void* data;
    size_t size;
};

// Creates (or truncates) the file and writes the parts in order. A write or close
// that fails closes the file and removes it again when it is a plain file, so a
// half-written frame never looks saved.
SaveOutcome WriteFileParts(const char* path, const FilePart* parts, size_t count);

// The message box of the outcome: strings 318, 320 and 322 at id + language for the
// failures, "<savedText> <path>" once the file is written. TRUE when written.
BOOL ReportSaveOutcome(SaveOutcome outcome, int language, const char* savedText, const char* path);
