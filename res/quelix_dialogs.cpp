// Dialogs of the video control module: the property page, the About box and the
// two PIN dialogs (sizes in dialog units).
#include "desktop/dialog.h"
#include "res/quelix_resource.h"

namespace quelix_res {

using qplatform::DialogItemResource;

namespace {
// The property page holds a single label, placed inside the 250 x 62 child dialog declared below.
const DialogItemResource kPageItems[] = {
    {"Static", "The control has no properties to set here.", IDC_STATIC, SS_LEFT | WS_VISIBLE, 0, 10, 10, 230, 8},
};
// On an SS_ICON static, the text "#1" names icon resource 1 (IDI_ABOUTDLL, the module icon) by
// ordinal. The version label is the only item here with an id of its own, IDC_ABOUT_VERSION. Its
// text repeats the numbers held in Version().
const DialogItemResource kAboutItems[] = {
    {"Static", "#1", IDC_STATIC, SS_ICON | WS_VISIBLE, 0, 10, 10, 20, 20},
    {"Static", "Delvano Server ActiveX Control Module", IDC_STATIC, SS_LEFT | WS_VISIBLE, 0, 40, 10, 160, 8},
    {"Static", "Version 1, 0, 1, 25", IDC_ABOUT_VERSION, SS_LEFT | WS_VISIBLE, 0, 40, 25, 170, 8},
    {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 204, 10, 32, 14},
};
// Tab order: edit, OK, Cancel, label.
const DialogItemResource kEncKeyItems[] = {
    {"Edit", "", IDC_CTL_PIN, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 95, 12, 80, 14},
    {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 39, 36, 50, 14},
    {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 100, 36, 50, 14},
    {"Static", "Enter your PIN number :", IDC_STATIC, SS_LEFT | WS_VISIBLE, 0, 10, 14, 82, 8},
};
// Japanese PIN dialog with the same item order as the English one, so the edit with IDC_CTL_PIN_JP
// again comes first in the tab order. Its controls are shifted and its label widened to fit the
// 240 x 73 frame.
const DialogItemResource kEncKeyJpItems[] = {
    {"Edit", "", IDC_CTL_PIN_JP, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 156, 16, 72,
     14},
    {"Button", "確認", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 65, 42, 50, 14},
    {"Button", "キャンセル", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 125, 42, 50, 14},
    {"Static", "暗号化の暗証番号を入力して下さい。:", IDC_STATIC, SS_LEFT | WS_VISIBLE, 0, 11, 17, 143, 8},
};
}  // namespace

// Expands to an array and its element count; it must be given an array, not a pointer.
#define ITEMS(a) a, sizeof a / sizeof a[0]
// Four dialogs keyed by id. The page is a captionless WS_CHILD, meant to sit inside a property
// sheet. The About box and both PIN dialogs are modal popups with a caption and a system menu.
// Unlike the plug-in's PIN dialogs, none of them is DS_SYSMODAL.
extern const qplatform::DialogResource kDialogs[] = {
    {IDD_PROPPAGE_QUELIX, WS_CHILD | DS_SETFONT, 0, 0, 0, 250, 62, "", "MS Sans Serif", 8, ITEMS(kPageItems)},
    {IDD_ABOUTBOX_QUELIX, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 240, 46,
     "About Quelix Control", "MS Sans Serif", 8, ITEMS(kAboutItems)},
    {IDD_CTL_ENCKEY, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 187, 66,
     "Image Encryption Mode", "System", 8, ITEMS(kEncKeyItems)},
    {IDD_CTL_ENCKEY_JP, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 240, 73,
     "画像暗号化モード", "System", 10, ITEMS(kEncKeyJpItems)},
};
// Computed from the table; 4 here.
extern const size_t kDialogCount = sizeof kDialogs / sizeof kDialogs[0];

}  // namespace quelix_res
