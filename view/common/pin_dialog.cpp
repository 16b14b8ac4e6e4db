/*
 * A PIN entry dialog base that exchanges its edit text with m_strPin, with a length limit, and
 * records acceptance on OK.
 */
#include "view/common/pin_dialog.h"

void CPinDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, m_nIDPin, m_strPin);
    DDV_MaxChars(pDX, m_strPin, PIN_MAX_CHARS);
}

void CPinDialog::OnOK() {
    m_bAccepted = 1;
    CDialog::OnOK();
}
