// The control's PIN dialogs: members of the control, run modally once in its life.
// The control reads m_bAccepted and m_strPin after the dialog closes.
#pragma once

#include "mfc/mfc.h"

class CEncKeyDlg : public CDialog {
public:
    explicit CEncKeyDlg(CWnd* pParent = nullptr);

    int m_bAccepted = 0;
    CString m_strPin;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};

class CEncKeyDlgJp : public CDialog {
public:
    explicit CEncKeyDlgJp(CWnd* pParent = nullptr);

    int m_bAccepted = 0;
    CString m_strPin;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};
