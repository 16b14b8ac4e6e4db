/*
 * Exchanges values between a dialog's controls and its member variables and runs the dialog window
 * itself. UpdateData builds a CDataExchange and hands it to DoDataExchange, where DDX_ and DDV_
 * calls each locate a control, remember it as the last control, and either read it into a member
 * (saving) or write the member into it (loading). A failed check sets m_bFailed, which makes every
 * later DDX_/DDV_ call in the same exchange return at once. OnInitDialog loads the controls and
 * OnOK saves them, ending the dialog only if saving succeeded.
 */
#include "mfc/dialog.h"

#include <cstdio>
#include <cstdlib>

#include "mfc/module_state.h"

// ---- data exchange ----

HWND CDataExchange::PrepareCtrl(int nIDC) {
    // Recording the control here lets Fail put the focus back on it and lets a following DDV_ call
    // act on the same control.
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

// The edit flag tells DDV_MaxChars that EM_LIMITTEXT may be sent to the remembered control.
HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail() {
    m_bFailed = TRUE;
    if (m_hWndLastControl) ::SetFocus(m_hWndLastControl);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->m_bFailed) return;
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!h) return;
    if (pDX->m_bSaveAndValidate) {
        // The buffer is sized to n and GetWindowTextA gets n + 1 so that it has room for the
        // terminating NUL; ReleaseBuffer then fixes the string's length.
        int n = ::GetWindowTextLengthA(h);
        ::GetWindowTextA(h, value.GetBufferSetLength(n), n + 1);
        value.ReleaseBuffer();
    } else {
        ::SetWindowTextA(h, value);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    if (pDX->m_bFailed) return;
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!h) return;
    if (pDX->m_bSaveAndValidate) {
        char buf[64] = {};
        ::GetWindowTextA(h, buf, sizeof buf);
        char* end = nullptr;
        long v = std::strtol(buf, &end, 10);
        // end equals buf only when no digits were read, so "abc" fails while "12abc" is accepted
        // as 12.
        if (end == buf) {
            AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
            pDX->Fail();
            return;
        }
        value = (int)v;
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d", value);
        ::SetWindowTextA(h, buf);
    }
}

// Must follow the DDX_Text for the same control, since loading acts on the control remembered
// there.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (pDX->m_bFailed) return;
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            char text[80];
            std::snprintf(text, sizeof text, "Please enter no more than %d characters.", nChars);
            AfxMessageBox(text, MB_ICONEXCLAMATION);
            pDX->Fail();
        }
    } else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
        ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)nChars, 0);
    }
}

// ---- the dialog ----

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
    if (m_hWnd) DestroyWindow();
}

// Returns FALSE for an object that already has a window. The hook attaches the new HWND to this
// object while the window is being created, so WM_INITDIALOG already reaches HandleInitDialog; the
// hook is cleared afterwards so later windows are not attached.
BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (m_hWnd) return FALSE;
    m_nIDTemplate = nIDTemplate;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    HookNextWindowCreate(&AfxAttachOnCreate, this);
    HWND hwnd = ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDTemplate),
                                     m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr, nullptr, 0);
    HookNextWindowCreate(nullptr, nullptr);
    if (!hwnd) {
        if (m_hWnd) Detach();
        return FALSE;
    }
    // TRUE only when the window the hook attached is the one that was returned.
    return m_hWnd == hwnd;
}

INT_PTR CDialog::DoModal() {
    // Without a parent of its own the dialog is modal to the window it was opened from.
    CWnd* const pGiven = m_pParentWnd;
    CWnd* const pOwner = m_pParentWnd ? m_pParentWnd : GetSafeOwner(nullptr);
    HWND parent = pOwner ? pOwner->m_hWnd : nullptr;
    const BOOL created = Create(m_nIDTemplate, pOwner);
    // The parent member is restored, so a later call without a parent looks up the owner again
    // instead of reusing this one.
    m_pParentWnd = pGiven;
    if (!created) return -1;
    // The owner is disabled only if it was enabled, so an owner that was already disabled stays
    // disabled after the dialog ends.
    bool reenable = parent && ::IsWindowEnabled(parent);
    if (reenable) ::EnableWindow(parent, FALSE);
    ShowWindow(SW_SHOW);
    INT_PTR result = qplatform::RunModalDialog(m_hWnd);
    if (reenable) ::EnableWindow(parent, TRUE);
    if (m_hWnd) DestroyWindow();
    return result;
}

// Returns FALSE when any DDX_/DDV_ call in DoDataExchange failed; the focus is then on the
// offending control.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
// An lParam of 1 makes wParam a control handle, not a next/previous flag.
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (pWndCtrl) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->m_hWnd, 1);
}

// Loads the members into the controls. Returning TRUE leaves the choice of the first focus to the
// system.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

void CDialog::OnOK() {
    // The dialog stays open when validation fails.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}
