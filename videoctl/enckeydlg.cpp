#include "videoctl/enckeydlg.h"

#include "dud6ive.h"
#include "res/quelix_resource.h"

CEncKeyDlg::CEncKeyDlg(CWnd* pParent) : CDialog(IDD_CTL_ENCKEY, pParent) {}

void CEncKeyDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CTL_PIN, m_strPin);
    DDV_MaxChars(pDX, m_strPin, DUD6_MAX_PIN);
}

void CEncKeyDlg::OnOK() {
    m_bAccepted = 1;
    CDialog::OnOK();
}

CEncKeyDlgJp::CEncKeyDlgJp(CWnd* pParent) : CDialog(IDD_CTL_ENCKEY_JP, pParent) {}

void CEncKeyDlgJp::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CTL_PIN_JP, m_strPin);
    DDV_MaxChars(pDX, m_strPin, DUD6_MAX_PIN);
}

void CEncKeyDlgJp::OnOK() {
    m_bAccepted = 1;
    CDialog::OnOK();
}
