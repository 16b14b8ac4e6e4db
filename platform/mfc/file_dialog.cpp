/*
 * Builds an OPENFILENAMEA from the constructor's arguments and runs a save dialog with it. The
 * filter and default extension strings are owned by the object, and m_ofn points into them and
 * into the file name buffer. The chosen path is then read back and split into file name and
 * extension.
 */
#include "mfc/file_dialog.h"

#include <cstring>

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog) {
    if (lpszFilter) {
        m_strFilter = lpszFilter;
        // "Text|*.txt||" becomes "Text\0*.txt\0\0", and the pushed NUL adds one more, so the list
        // always ends in two NULs.
        for (char& c : m_strFilter)
            if (c == '|') c = '\0';
        m_strFilter.push_back('\0');
    }
    if (lpszDefExt) m_strDefExt = lpszDefExt;
    if (lpszFileName) {
        // The last byte is never copied into and stays zero from the initializer, so a long name
        // is cut off but still terminated.
        std::strncpy(m_szFileName, lpszFileName, sizeof m_szFileName - 1);
    }
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hwndOwner = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    m_ofn.lpstrFilter = m_strFilter.empty() ? nullptr : m_strFilter.c_str();
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrDefExt = m_strDefExt.empty() ? nullptr : m_strDefExt.c_str();
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal() {
    // Open dialogs always return IDCANCEL.
    if (m_bOpenFileDialog) return IDCANCEL;
    return GetSaveFileNameA(&m_ofn) ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const {
    CString path = GetPathName();
    // Only '/' separates directories here.
    int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}
