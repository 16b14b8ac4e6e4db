#include "view/enckeydlg.h"

#include "res/npquelix_resource.h"

namespace {
constexpr int PIN_MAX_CHARS = 11;
}

BEGIN_MESSAGE_MAP(CEncKeyDlgBase, CDialog)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CEncKeyDlgBase::CEncKeyDlgBase(UINT nIDTemplate, int nIDPin, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_nIDPin(nIDPin) {
    Create(nIDTemplate, pParent);
}

// The base destroys a window that still exists.
CEncKeyDlgBase::~CEncKeyDlgBase() = default;

void CEncKeyDlgBase::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, m_nIDPin, m_strPin);
    DDV_MaxChars(pDX, m_strPin, PIN_MAX_CHARS);
}

void CEncKeyDlgBase::PostNcDestroy() { CDialog::PostNcDestroy(); }

void CEncKeyDlgBase::OnOK() {
    m_bAccepted = 1;
    CDialog::OnOK();
}

void CEncKeyDlgBase::OnContextMenu(CWnd*, CPoint) { NextDlgCtrl(); }

CEncKeyDlg::CEncKeyDlg(CWnd* pParent) : CEncKeyDlgBase(IDD_ENCKEY, IDC_PIN, pParent) {}

CEncKeyDlgJp::CEncKeyDlgJp(CWnd* pParent) : CEncKeyDlgBase(IDD_ENCKEY_JP, IDC_PIN_JP, pParent) {}
