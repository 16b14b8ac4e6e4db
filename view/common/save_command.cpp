/*
 * Runs the Save command: a file dialog, then a save chosen by the path's extension, with each save
 * reported through a status text in the window's language. RunSaveCommand stops the frames before
 * the dialog and does not restart them; it returns the outcome and the path to the caller.
 */
#include "view/common/save_command.h"

#include "mfc/file_dialog.h"
#include "mfc/module_state.h"
#include "view/common/view_texts.h"

SaveCommandOutcome RunSaveCommand(const SaveCommand& c) {
    CFileDialog dlg(FALSE, ".bmp", "image", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "BMP Files (*.bmp)|*.bmp|Quelix Files (*.qlx)|*.qlx||", c.pOwner);
    c.stop();  // no frame is asked for while the dialog is open
    if (dlg.DoModal() != IDOK) return {SaveCommandOutcome::Cancelled, CString()};
    const CString path = dlg.GetPathName();
    // Case-sensitive, anywhere in the path: a folder's name counts too.
    if (path.Find(".qlx") >= 0) {
        // Progressive mode is refused before any file is written.
        if (*c.pProgressive) {
            AfxMessageBox("Save Image as .QLX file are not allowed in Progressive-Mode ", MB_OK);
            return {SaveCommandOutcome::Refused, path};
        }
        return {c.saveCompressed(path) ? SaveCommandOutcome::Saved : SaveCommandOutcome::NotSaved, path};
    }
    if (path.Find(".bmp") >= 0)
        return {c.saveBitmap(path) ? SaveCommandOutcome::Saved : SaveCommandOutcome::NotSaved, path};
    // A path holding neither extension is not saved.
    return {SaveCommandOutcome::BadExtension, path};
}

BOOL SaveCompressedFrame(LPCSTR path, const CompressedSaveSource& src, int language) {
    return ReportSaveOutcome(WriteCompressedFile(path, src), language, StatusText(ST_SAVED_COMPRESSED, language), path);
}

BOOL SaveBitmapFrame(LPCSTR path, const BitmapSaveSource& src, int language) {
    return ReportSaveOutcome(WriteBitmapFile(path, src), language, StatusText(ST_SAVED_BITMAP, language), path);
}
