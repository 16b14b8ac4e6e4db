// What the PIN dialogs of both video modules share: the PIN edit exchanged with
// m_strPin and limited to 11 characters, and OK marking the PIN accepted before the
// class library's OK takes the text and ends the dialog. Cancel keeps both members.
#pragma once

#include "mfc/mfc.h"

inline constexpr int PIN_MAX_CHARS = 11;

class CPinDialog : public CDialog {
public:
    CString m_strPin;
    int m_bAccepted = 0;

protected:
    CPinDialog(UINT nIDTemplate, int nIDPin, CWnd* pParent) : CDialog(nIDTemplate, pParent), m_nIDPin(nIDPin) {}

    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    int m_nIDPin;
};
