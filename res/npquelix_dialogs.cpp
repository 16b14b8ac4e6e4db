// The PIN dialogs of the plug-in module (sizes in dialog units).
#include "desktop/dialog.h"
#include "res/npquelix_resource.h"

namespace npquelix_res {

using qplatform::DialogItemResource;

// Tab order: edit, OK, Cancel, label.
const DialogItemResource kEncKeyItems[] = {
    {"Edit", "", IDC_PIN, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 96, 15, 66, 14},
    {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 35, 41, 50, 14},
    {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 97, 41, 50, 14},
    {"Static", "Enter your PIN number :", IDC_STATIC, SS_LEFT | WS_GROUP | WS_VISIBLE, 0, 11, 17, 79, 8},
};

// Japanese form of the same PIN dialog. The items are in the same order, so the edit again comes
// first in the tab order. It uses its own edit id, IDC_PIN_JP, with the controls shifted and the
// label widened to 141 units for the longer text.
const DialogItemResource kEncKeyJpItems[] = {
    {"Edit", "", IDC_PIN_JP, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 156, 18, 65, 14},
    {"Button", "確認", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 59, 43, 50, 14},
    {"Button", "キャンセル", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 124, 43, 50, 14},
    {"Static", "暗号化の暗証番号を入力して下さい。:", IDC_STATIC, SS_LEFT | WS_GROUP | WS_VISIBLE, 0, 12, 20, 141, 8},
};

// Expands to an array followed by its element count, the two trailing fields a DialogResource
// takes. It gives the count only when passed a true array; given a pointer, sizeof would measure
// the pointer instead.
#define ITEMS(a) a, sizeof a / sizeof a[0]
// Both PIN dialogs are system-modal, use the System font and are keyed by resource id. The English
// one adds a static edge and has no system menu; the Japanese one has WS_SYSMENU and uses 10-point
// type in a 234 x 76 frame.
extern const qplatform::DialogResource kDialogs[] = {
    {IDD_ENCKEY, DS_MODALFRAME | DS_SYSMODAL | DS_SETFOREGROUND | DS_SETFONT | WS_POPUP | WS_CAPTION,
     WS_EX_STATICEDGE, 0, 0, 187, 82, "Image Encryption Mode", "System", 8, ITEMS(kEncKeyItems)},
    {IDD_ENCKEY_JP, DS_MODALFRAME | DS_SYSMODAL | DS_SETFOREGROUND | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0, 0, 0, 234, 76, "画像暗号化モード", "System", 10, ITEMS(kEncKeyJpItems)},
};
// Derived from the table, so it stays right when a dialog is added; 2 here.
extern const size_t kDialogCount = sizeof kDialogs / sizeof kDialogs[0];

}  // namespace npquelix_res
