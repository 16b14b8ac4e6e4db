// The plug-in's PIN dialogs: modeless, created hidden by their constructor and kept
// by the view for its whole life. The view reads m_bAccepted and m_strPin while it
// paints; OK or Cancel only hides the window, and nothing shows it again.
#pragma once

#include "view/common/pin_dialog.h"

// What both languages add to the shared PIN dialog: a window made at once, and a
// right click that moves the focus on instead of opening a menu.
class CEncKeyDlgBase : public CPinDialog {
public:
    ~CEncKeyDlgBase() override;

protected:
    CEncKeyDlgBase(UINT nIDTemplate, int nIDPin, CWnd* pParent);

    // The object outlives its window: the view deletes it.
    void PostNcDestroy() override;
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);

    DECLARE_MESSAGE_MAP()
};

class CEncKeyDlg : public CEncKeyDlgBase {
public:
    explicit CEncKeyDlg(CWnd* pParent = nullptr);
};

class CEncKeyDlgJp : public CEncKeyDlgBase {
public:
    explicit CEncKeyDlgJp(CWnd* pParent = nullptr);
};
