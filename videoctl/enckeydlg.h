// The control's PIN dialogs: members of the control, built without a parent window
// and run modally once in its life (modal to the host's window). The control reads
// m_bAccepted and m_strPin after the dialog closes.
#pragma once

#include "view/common/pin_dialog.h"

class CEncKeyDlg : public CPinDialog {
public:
    explicit CEncKeyDlg(CWnd* pParent = nullptr);
};

class CEncKeyDlgJp : public CPinDialog {
public:
    explicit CEncKeyDlgJp(CWnd* pParent = nullptr);
};
