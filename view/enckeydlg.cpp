/*
 * Defines the two language variants of the modeless PIN dialog, which differ only in the template
 * and the PIN control id they pass to the shared base.
 */
#include "view/enckeydlg.h"

#include "res/npquelix_resource.h"

BEGIN_MESSAGE_MAP(CEncKeyDlgBase, CPinDialog)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CEncKeyDlgBase::CEncKeyDlgBase(UINT nIDTemplate, int nIDPin, CWnd* pParent)
    : CPinDialog(nIDTemplate, nIDPin, pParent) {
    // The window is made as soon as the object is built, so the view can show it straight after
    // new.
    Create(nIDTemplate, pParent);
}

// The base destroys a window that still exists.
CEncKeyDlgBase::~CEncKeyDlgBase() = default;

// Calls CDialog's version directly rather than CPinDialog's.
void CEncKeyDlgBase::PostNcDestroy() { CDialog::PostNcDestroy(); }

// NextDlgCtrl moves the focus to the next control in tab order.
void CEncKeyDlgBase::OnContextMenu(CWnd*, CPoint) { NextDlgCtrl(); }

CEncKeyDlg::CEncKeyDlg(CWnd* pParent) : CEncKeyDlgBase(IDD_ENCKEY, IDC_PIN, pParent) {}

CEncKeyDlgJp::CEncKeyDlgJp(CWnd* pParent) : CEncKeyDlgBase(IDD_ENCKEY_JP, IDC_PIN_JP, pParent) {}
