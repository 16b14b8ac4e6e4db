/*
 * Turns an OPENFILENAMEA call into a SaveFileRequest for the installed desktop and writes the
 * chosen path and its offsets back. It also holds helpers the desktops share for the default
 * extension and the replace question.
 */
#include "desktop/file_dialog.h"

#include <cstring>

#include "desktop/desktop.h"

namespace qplatform {

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
    if (extension.empty()) return path;
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot counts only after the last slash: "dir.v/name" with "txt" gives "dir.v/name.txt",
    // while "name.bak" stays as it is.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "." + extension;
    return path;
}

bool AsksBeforeReplacing(const SaveFileRequest& request) { return (request.flags & OFN_OVERWRITEPROMPT) != 0; }

std::string OverwriteQuestion(const std::string& path) { return path + " already exists.\nDo you want to replace it?"; }

}  // namespace qplatform

BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) {
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
    qplatform::SaveFileRequest req;
    req.owner = ofn->hwndOwner;
    req.initialName = ofn->lpstrFile;
    if (ofn->lpstrDefExt) req.defaultExtension = ofn->lpstrDefExt[0] == '.' ? ofn->lpstrDefExt + 1 : ofn->lpstrDefExt;
    // The filter is walked as NUL-terminated texts up to the empty one, each text (description and
    // pattern alike) becoming its own entry.
    for (LPCSTR f = ofn->lpstrFilter; f && *f; f += std::strlen(f) + 1) req.filter.emplace_back(f);
    req.filterIndex = ofn->nFilterIndex ? ofn->nFilterIndex : 1;
    req.flags = ofn->Flags;
    if (ofn->lpstrTitle) req.title = ofn->lpstrTitle;
    std::string path;
    DWORD index = req.filterIndex;
    if (!qplatform::GetDesktop().GetSaveFileName(req, &path, &index)) return FALSE;
    if (path.size() + 1 > ofn->nMaxFile) return FALSE;  // does not fit the caller's buffer
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    ofn->nFilterIndex = index;
    size_t slash = path.find_last_of('/');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    ofn->nFileOffset = (WORD)name;
    // nFileExtension points past the name's last dot, or at the terminating NUL when the name has
    // none; for "/tmp/a.txt" the offsets are 5 and 7.
    ofn->nFileExtension = (WORD)(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
    return TRUE;
}
