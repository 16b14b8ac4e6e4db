/*
 * Writes a frame to disk as a sequence of byte blocks and shows the viewer one message box for the
 * result. WriteFileParts returns a SaveOutcome, and ReportSaveOutcome maps that outcome to a box,
 * adding the language index to a string id to pick English or Japanese.
 */
#include "view/common/save_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "mfc/file.h"
#include "mfc/module_state.h"

namespace {
// English at the even id, Japanese at the next.
constexpr UINT IDS_FILENAME_NULL = 318;
constexpr UINT IDS_BAD_IMAGE_SIZE0 = 320;
constexpr UINT IDS_INVALID_FILEPATH = 322;
}  // namespace

// A null path returns before anything is opened, so no file is created.
SaveOutcome WriteFileParts(const char* path, const FilePart* parts, size_t count) {
    if (!path) return SaveOutcome::NoPath;
    CFile* file = nullptr;
    try {
        // MFC's CFile constructor throws a CFileException pointer when the file cannot be opened;
        // catching it here turns that into CannotCreate.
        file = new CFile(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    } catch (CFileException* e) {
        // MFC exceptions are heap objects, so each caught one must be freed with Delete.
        e->Delete();
        return SaveOutcome::CannotCreate;
    }
    try {
        // The parts are written in array order; each size is cut to UINT to fit CFile::Write.
        for (size_t i = 0; i < count; ++i) file->Write(parts[i].data, UINT(parts[i].size));
        file->Close();
    } catch (CFileException* e) {
        e->Delete();
        // Abort closes the handle without throwing again, so the cleanup after a failure cannot
        // raise a second exception.
        file->Abort();
        delete file;
        // Only a plain file of ours goes: a device such as /dev/full, chosen as the
        // path, must stay where it is.
        struct stat st {};
        if (stat(path, &st) == 0 && S_ISREG(st.st_mode)) std::remove(path);
        return SaveOutcome::WriteFailed;
    }
    delete file;
    return SaveOutcome::Written;
}

BOOL ReportSaveOutcome(SaveOutcome outcome, int language, const char* savedText, const char* path) {
    switch (outcome) {
    case SaveOutcome::Written: {
        CString text;
        // Null texts become empty strings, so Format never receives a null argument; the message
        // is the saved text, a space, then the path.
        text.Format("%s %s", savedText ? savedText : "", path ? path : "");
        AfxMessageBox(text, MB_OK);
        return TRUE;
    }
    // Language 0 gives the English id and 1 gives the next id, e.g. 318 + 1 = 319 for the Japanese
    // text.
    case SaveOutcome::NoPath: AfxMessageBox(IDS_FILENAME_NULL + UINT(language), MB_OK); break;
    case SaveOutcome::NoFrame: AfxMessageBox(IDS_BAD_IMAGE_SIZE0 + UINT(language), MB_OK); break;
    case SaveOutcome::CannotCreate:
    case SaveOutcome::WriteFailed: AfxMessageBox(IDS_INVALID_FILEPATH + UINT(language), MB_OK); break;
    }
    return FALSE;
}
