/*
 * Binds each PIN dialog class to its own dialog template and PIN field identifier, English or
 * Japanese.
 */
#include "videoctl/enckeydlg.h"

#include "res/quelix_resource.h"

CEncKeyDlg::CEncKeyDlg(CWnd* pParent) : CPinDialog(IDD_CTL_ENCKEY, IDC_CTL_PIN, pParent) {}

CEncKeyDlgJp::CEncKeyDlgJp(CWnd* pParent) : CPinDialog(IDD_CTL_ENCKEY_JP, IDC_CTL_PIN_JP, pParent) {}
