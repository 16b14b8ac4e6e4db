// The class library's file dialog (save dialogs; the answer comes from the desktop).
#pragma once

#include <string>

#include "desktop/file_dialog.h"
#include "mfc/cstring.h"
#include "mfc/module_state.h"
#include "mfc/wnd.h"

class CFileDialog : public CObject {
public:
    // Filter: "Description|pattern|Description|pattern||".
    CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr);

    // IDOK with a path, IDCANCEL otherwise (open dialogs are not offered).
    virtual INT_PTR DoModal();
    CString GetPathName() const { return CString(m_szFileName); }
    CString GetFileName() const;
    CString GetFileExt() const;

    OPENFILENAMEA m_ofn{};

protected:
    BOOL m_bOpenFileDialog;
    std::string m_strFilter;   // NUL-separated
    std::string m_strDefExt;
    char m_szFileName[4096] = {};
};
