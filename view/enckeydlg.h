// The plug-in's PIN dialogs: modeless, created hidden by their constructor and kept
// by the view for its whole life. The view reads m_bAccepted and m_strPin while it
// paints; OK or Cancel only hides the window, and nothing shows it again.
#pragma once

#include "mfc/mfc.h"

// What both languages share: the PIN edit limited to 11 characters, OK marking the
// PIN accepted, and a right click that moves the focus on instead of opening a menu.
class CEncKeyDlgBase : public CDialog {
public:
    ~CEncKeyDlgBase() override;

    CString m_strPin;
    int m_bAccepted = 0;

protected:
    CEncKeyDlgBase(UINT nIDTemplate, int nIDPin, CWnd* pParent);

    void DoDataExchange(CDataExchange* pDX) override;
    // The object outlives its window: the view deletes it.
    void PostNcDestroy() override;
    void OnOK() override;
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);

    DECLARE_MESSAGE_MAP()

private:
    int m_nIDPin;
};

class CEncKeyDlg : public CEncKeyDlgBase {
public:
    explicit CEncKeyDlg(CWnd* pParent = nullptr);
};

class CEncKeyDlgJp : public CEncKeyDlgBase {
public:
    explicit CEncKeyDlgJp(CWnd* pParent = nullptr);
};
