// How the desktop shows boxes, menus, dialogs and the save dialog, through the
// class library as modules use them, on the headless desktop that answers from
// queues and records what it showed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desktop/dialog.h"
#include "desktop/headless/headless_desktop.h"
#include "gdi/gdi.h"
#include "desktop/resources.h"
#include "mfc/mfc.h"
#include "win/clock.h"
#include "win/loop_seam.h"
#include "win/system.h"
#include "temp_folder.h"

namespace {

// A module's worth of resources: a string, a popup menu and a PIN dialog.
constexpr UINT kNothingToSave = 318;
// Menu resource id loaded by PopupMenuTest.
constexpr UINT kMenuId = 130;
constexpr UINT kSaveCommand = 32775;
// kLevel0 to kLevel9 span ten command ids, 32781 to 32790, routed to one handler by
// ON_COMMAND_RANGE; only Level 0, 4 and 9 appear in the menu.
constexpr UINT kLevel0 = 32781;
constexpr UINT kLevel9 = 32790;
constexpr UINT kPinDialogId = 132;
constexpr int kPinEdit = 1001;

const qplatform::StringResource kStrings[] = {{kNothingToSave, "Nothing to save."}};
// Each item gives flags, a command id and text, and MF_END closes the current level. "View" is the
// only top-level popup. It holds the "Focus" popup (closed by Level 9), a separator and Save,
// which closes "View".
const qplatform::MenuItemResource kMenuItems[] = {
    {MF_POPUP | MF_END, 0, "View"},
    {MF_POPUP, 0, "Focus"},
    {0, kLevel0, "Level 0"},
    {0, kLevel0 + 4, "Level 4"},
    {MF_END, kLevel9, "Level 9"},
    {MF_SEPARATOR, 0, ""},
    {MF_END, kSaveCommand, "Save to File"},
};
const qplatform::MenuResource kMenus[] = {{kMenuId, kMenuItems, sizeof kMenuItems / sizeof kMenuItems[0]}};
// The edit, the default OK button, Cancel and a label. The three tab stops give the focus order
// edit, OK, Cancel that the right-click test walks.
const qplatform::DialogItemResource kPinItems[] = {
    {"Edit", "", kPinEdit, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 96, 15, 66, 14},
    {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 35, 41, 50, 14},
    {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 97, 41, 50, 14},
    {"Static", "Enter your PIN number :", IDC_STATIC, SS_LEFT | WS_GROUP | WS_VISIBLE, 0, 11, 17, 79, 8},
};
// The PIN dialog's template has no WS_VISIBLE, so a created dialog stays hidden until shown.
const qplatform::DialogResource kDialogs[] = {
    {kPinDialogId, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION, 0, 0, 0, 187, 82, "Image Encryption Mode",
     "System", 8, kPinItems, sizeof kPinItems / sizeof kPinItems[0]},
};
constexpr UINT kIconId = 7;
// Pixels row by row: 0xFF0000 and 0x00FF00 on the first row, 0x0000FF and 0xFFFFFF on the second,
// as IconTest reads them back.
const uint32_t kIconPixels[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
const qplatform::IconResource kIcons[] = {{kIconId, 2, 2, kIconPixels}};
// Fills the resource set once during static initialisation, pointing at the tables above with
// their counts.
const qplatform::ResourceSet kResources = [] {
    qplatform::ResourceSet s;
    s.strings = kStrings;
    s.stringCount = 1;
    s.menus = kMenus;
    s.menuCount = 1;
    s.dialogs = kDialogs;
    s.dialogCount = 1;
    s.icons = kIcons;
    s.iconCount = 1;
    return s;
}();
// Registers the set during static initialisation, before any test runs. This lets lookups by id
// (LoadMenu, AfxMessageBox, dialog creation, LoadIcon) find these tables.
const qplatform::ResourceRegistration kRegistration(&kResources);

qplatform::HeadlessDesktop& Headless() { return qplatform::GetHeadlessDesktop(); }

// ---- message boxes ----

TEST(DesktopTest, HeadlessMessageBoxesAreRecordedInOrderAndAnsweredFromTheQueue) {
    auto& desk = qplatform::GetHeadlessDesktop();
    // Drops earlier answers and records, so the counts below see only this test.
    desk.Clear();
    // One queued answer, taken by the first box; the second finds the queue empty and gets IDOK.
    desk.QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "first", "Quelix", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "second", nullptr, MB_OK), IDOK) << "no answer queued: OK";
    auto shown = desk.TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, "messagebox");
    EXPECT_EQ(shown[0].text, "first");
    EXPECT_EQ(shown[0].caption, "Quelix");
    EXPECT_EQ(shown[1].text, "second");
    // A null caption is shown as "Error".
    EXPECT_EQ(shown[1].caption, "Error");
    // TakeShown hands over the records and leaves the list empty.
    EXPECT_TRUE(desk.Shown().empty());
}

// A host's own desktop takes the boxes; removing it brings the headless one back.
TEST(DesktopTest, AnInstalledDesktopShowsTheBoxesUntilRemoved) {
    // Overrides only MessageBox; other calls fall to the base Desktop, which dismisses menus.
    struct Answering : qplatform::Desktop {
        std::vector<std::string> texts;
        int MessageBox(HWND, const std::string& text, const std::string&, UINT) override {
            texts.push_back(text);
            return IDNO;
        }
    } host;
    Headless().Clear();
    qplatform::SetDesktop(&host);
    EXPECT_EQ(MessageBoxA(nullptr, "to the host", "Quelix", MB_YESNO), IDNO);
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kSaveCommand, "Save to File");
    // Queued on the headless desktop, which is not installed at this point. The answer goes
    // unused, the host's menu returns 0, and the Clear at the end drops the leftover answer.
    Headless().QueueMenuAnswer(kSaveCommand);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0) << "a desktop without menus dismisses them";
    DestroyMenu(menu);
    // Null restores the headless desktop.
    qplatform::SetDesktop(nullptr);
    EXPECT_EQ(MessageBoxA(nullptr, "headless again", "Quelix", MB_OK), IDOK);
    EXPECT_EQ(host.texts, std::vector<std::string>{"to the host"});
    // The host's box and menu leave no record on the headless desktop.
    auto shown = Headless().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "headless again");
    Headless().Clear();
}

TEST(MessageBoxTest, AfxMessageBoxShowsTheStringWithTheModuleName) {
    Headless().Clear();
    // Loads the string by id; the caption is the module's name, here the test executable's.
    EXPECT_EQ(AfxMessageBox(kNothingToSave, MB_OK), IDOK);
    std::vector<qplatform::ShownItem> shown = Headless().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Nothing to save.");
    EXPECT_EQ(shown[0].caption, "platform_desktop_tests");
}


// ---- menus ----

// A window that takes menu commands, as the view does.
class CMenuOwner : public CWnd {
public:
    // Commands received, in arrival order.
    std::vector<UINT> commands;
    afx_msg void OnSave() { commands.push_back(kSaveCommand); }
    // Receives the id from anywhere in the kLevel0 to kLevel9 range.
    afx_msg void OnFocusLevel(UINT id) { commands.push_back(id); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMenuOwner, CWnd)
    ON_COMMAND(kSaveCommand, OnSave)
    ON_COMMAND_RANGE(kLevel0, kLevel9, OnFocusLevel)
END_MESSAGE_MAP()

TEST(PopupMenuTest, TheChosenCommandArrivesAsWmCommandAndDismissalSendsNothing) {
    Headless().Clear();
    CMenuOwner owner;
    // A popup placed at 100,50, so client point 10,20 maps to screen 110,70, the point recorded
    // for the menu.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 100, 50, 360, 243, nullptr, nullptr));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMenuId));
    // Four menus take four answers. Level 4 (kLevel0 + 4) goes to OnFocusLevel and 0 dismisses.
    // 32801 is in no menu, so it is recorded as 0. Save goes to OnSave.
    Headless().QueueMenuAnswer(32785);
    Headless().QueueMenuAnswer(0);
    Headless().QueueMenuAnswer(32801);  // not in the menu: dismissed
    Headless().QueueMenuAnswer(kSaveCommand);
    CPoint pt(10, 20);
    owner.ClientToScreen(&pt);
    for (int i = 0; i < 4; ++i) {
        // TrackPopupMenu returns TRUE for every answer, dismissals included.
        EXPECT_TRUE(menu.GetSubMenu(0)->TrackPopupMenu(0, pt.x, pt.y, &owner));
        // Dispatches the command posted to the owner before the next menu opens.
        qplatform::PumpPendingMessages();
    }
    EXPECT_EQ(owner.commands, (std::vector<UINT>{32785, kSaveCommand}));
    std::vector<qplatform::ShownItem> shown = Headless().TakeShown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].kind, "menu");
    EXPECT_EQ(shown[0].point.x, 110);
    EXPECT_EQ(shown[0].point.y, 70);
    EXPECT_EQ(shown[0].owner, owner.m_hWnd);
    EXPECT_EQ(shown[0].answer, 32785);
    EXPECT_EQ(shown[1].answer, 0);
    EXPECT_EQ(shown[2].answer, 0);
    owner.DestroyWindow();
}

// ---- dialogs ----

class CPinDialog : public CDialog {
public:
    // Takes the template id and the edit's control id, which data exchange uses.
    CPinDialog(UINT idd, int idcPin) : CDialog(idd, nullptr), m_idcPin(idcPin) {}
    // Written by data exchange only when OK ends the dialog; cancelling leaves it empty.
    CString m_strPin;
    int m_bAccepted = 0;
    int m_idcPin;
    int timerTicks = 0;

protected:
    // DDX_Text links the edit with m_strPin. DDV_MaxChars caps it at 11 characters, which shows up
    // as the edit's limit once the dialog is created.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, m_idcPin, m_strPin);
        DDV_MaxChars(pDX, m_strPin, 11);
    }
    // The flag is set before the base OnOK runs data exchange and ends the dialog.
    void OnOK() override {
        m_bAccepted = 1;
        CDialog::OnOK();
    }
    // A right-click moves the focus to the next tab stop, wrapping after the last.
    afx_msg void OnContextMenu(CWnd*, CPoint) { NextDlgCtrl(); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPinDialog, CDialog)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

class PinDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Headless().Clear();
        // Time stands at 0 and moves only when a script advances it, so timer ticks can be counted
        // exactly.
        qplatform::UseManualClock(0);
    }
    void TearDown() override {
        // Delivers whatever is still queued while the manual clock is in place, then restores the
        // real clock.
        qplatform::PumpPendingMessages();
        qplatform::UseRealClock();
        Headless().Clear();
    }
};

TEST_F(PinDialogTest, ModelessDialogLimitsTheEditAndOkStoresThePin) {
    CPinDialog dlg(kPinDialogId, kPinEdit);
    // Modeless: Create returns with the window hidden, since the template lacks WS_VISIBLE.
    ASSERT_TRUE(dlg.Create(kPinDialogId));
    EXPECT_FALSE(dlg.IsWindowVisible());
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, "Image Encryption Mode");
    HWND edit = ::GetDlgItem(dlg, kPinEdit);
    ASSERT_NE(edit, nullptr);
    // The limit comes from DDV_MaxChars and the '*' from ES_PASSWORD.
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 11);
    EXPECT_EQ(SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0), '*');
    // The edit, the first tab stop, has the focus after creation.
    EXPECT_EQ(::GetFocus(), edit);

    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dlg.IsWindowVisible());
    Headless().TypeText(dlg, "123456789012");
    char text[32];
    ::GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "12345678901");  // the twelfth character is refused
    // The field is full, so the pasted "99" is refused and the text stays.
    Headless().PasteText(dlg, "99");
    ::GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "12345678901");
    EXPECT_EQ(dlg.m_bAccepted, 0);
    // No data has been exchanged yet, so nothing is accepted before OK.
    EXPECT_TRUE(dlg.m_strPin.IsEmpty());

    // What a desktop shows of it: the PIN only as password characters.
    EXPECT_EQ(qplatform::DescribeDialog(dlg),
              "edit 1001 \"***********\" password\n"
              "button 1 \"OK\" default\n"
              "button 2 \"Cancel\"\n"
              "static \"Enter your PIN number :\"\n");
    // OK runs OnOK, whose data exchange copies the 11 characters into m_strPin.
    Headless().PressButton(dlg, IDOK);
    EXPECT_EQ(dlg.m_bAccepted, 1);
    EXPECT_EQ(dlg.m_strPin, "12345678901");
    EXPECT_FALSE(dlg.IsWindowVisible());  // ended: hidden, the object and window stay
    EXPECT_TRUE(::IsWindow(dlg));
    std::vector<qplatform::ShownItem> shown = Headless().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "dialog");
    EXPECT_EQ(shown[0].window, dlg.m_hWnd);
}

TEST(IconTest, IconsLoadByIdAndDrawAtTheirOwnSize) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    HICON icon = LoadIconA(self, MAKEINTRESOURCE(kIconId));
    ASSERT_NE(icon, nullptr);
    // The "#7" string form names the same id and yields the same handle.
    EXPECT_EQ(LoadIconA(self, "#7"), icon);
    // Another id, a bare '#', trailing characters after the number, and a plain name all find
    // nothing.
    for (const char* missing : {"#8", "#", "#7x", "seven"}) EXPECT_EQ(LoadIconA(self, missing), nullptr) << missing;
    HDC dc = CreateCompatibleDC(nullptr);
    // A 4 by 4 target: the 2 by 2 icon drawn at 1,1 covers 1 to 2 in both directions, leaving 3,3
    // at 0.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ASSERT_TRUE(DrawIcon(dc, 1, 1, icon));
    // A null icon fails to draw.
    EXPECT_FALSE(DrawIcon(dc, 0, 0, nullptr));
    SelectObject(dc, old);
    qplatform::Pixels p;
    ASSERT_TRUE(qplatform::ReadBitmapPixels(bitmap, &p));
    EXPECT_EQ(p.At(1, 1), 0xFF0000u);
    EXPECT_EQ(p.At(2, 1), 0x00FF00u);
    EXPECT_EQ(p.At(1, 2), 0x0000FFu);
    EXPECT_EQ(p.At(2, 2), 0xFFFFFFu);
    EXPECT_EQ(p.At(3, 3), 0u);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(PinDialogTest, CancelLeavesThePinUnacceptedAndEmptyOkIsAccepted) {
    CPinDialog cancelled(kPinDialogId, kPinEdit);
    ASSERT_TRUE(cancelled.Create(kPinDialogId));
    cancelled.ShowWindow(SW_SHOW);
    Headless().TypeText(cancelled, "4321");
    // Cancel runs no data exchange, so the typed "4321" never reaches m_strPin.
    Headless().PressButton(cancelled, IDCANCEL);
    EXPECT_EQ(cancelled.m_bAccepted, 0);
    EXPECT_TRUE(cancelled.m_strPin.IsEmpty());
    EXPECT_FALSE(cancelled.IsWindowVisible());

    CPinDialog empty(kPinDialogId, kPinEdit);
    ASSERT_TRUE(empty.Create(kPinDialogId));
    empty.ShowWindow(SW_SHOW);
    // An empty PIN passes the 11-character check and is accepted.
    Headless().PressButton(empty, IDOK);
    EXPECT_EQ(empty.m_bAccepted, 1);
    EXPECT_TRUE(empty.m_strPin.IsEmpty());
}

TEST_F(PinDialogTest, RightClicksMoveTheFocusAlongTheTabOrder) {
    CPinDialog dlg(kPinDialogId, kPinEdit);
    ASSERT_TRUE(dlg.Create(kPinDialogId));
    HWND edit = ::GetDlgItem(dlg, kPinEdit);
    HWND ok = ::GetDlgItem(dlg, IDOK);
    HWND cancel = ::GetDlgItem(dlg, IDCANCEL);
    EXPECT_EQ(::GetFocus(), edit);
    // The label is no tab stop, but the dialog's handler still moves the focus on, from the edit
    // to OK.
    Headless().RightClick(dlg, IDC_STATIC);  // the label
    EXPECT_EQ(::GetFocus(), ok);
    Headless().RightClick(dlg, IDOK);
    EXPECT_EQ(::GetFocus(), cancel);
    // From Cancel the focus wraps back to the edit.
    Headless().RightClick(dlg, 0);  // the dialog itself; the label is no tab stop
    EXPECT_EQ(::GetFocus(), edit);
    // The edit handles the right-click itself, so the dialog's handler does not run.
    Headless().RightClick(dlg, kPinEdit);  // the edit keeps the click to itself
    EXPECT_EQ(::GetFocus(), edit);
}

// A window whose timer keeps ticking while a modal dialog is open.
class CTicker : public CWnd {
public:
    int ticks = 0;
    // Counts every WM_TIMER.
    afx_msg void OnTimer(UINT) { ++ticks; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTicker, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(PinDialogTest, ModalDialogIsAnsweredFromTheQueueWhileTimersKeepFiring) {
    CTicker ticker;
    ASSERT_TRUE(ticker.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Timer 10, firing every 100 ms of the manual clock.
    ticker.SetTimer(10, 100);
    int ticksSeenInside = -1;
    // The script runs inside DoModal's loop. Three 100 ms advances fire the ticker's timer three
    // times while the dialog is open. Run records that count, and "\r" presses the default OK
    // button.
    Headless().QueueDialogScript({
        qplatform::DialogStep::TypeText("2468"),
        qplatform::DialogStep::AdvanceClock(100),
        qplatform::DialogStep::AdvanceClock(100),
        qplatform::DialogStep::AdvanceClock(100),
        qplatform::DialogStep::Run([&](HWND) { ticksSeenInside = ticker.ticks; }),
        qplatform::DialogStep::TypeText("\r"),
    });
    CPinDialog dlg(kPinDialogId, kPinEdit);
    // DoModal creates the dialog from the template id given to the constructor.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(ticksSeenInside, 3);
    EXPECT_EQ(dlg.m_bAccepted, 1);
    EXPECT_EQ(dlg.m_strPin, "2468");
    EXPECT_EQ(dlg.m_hWnd, nullptr);  // a modal dialog's window is gone when it returns

    // Without a script the dialog is cancelled rather than left waiting.
    CPinDialog unanswered(kPinDialogId, kPinEdit);
    // With no script queued, the dialog ends at once with IDCANCEL and no data exchange.
    EXPECT_EQ(unanswered.DoModal(), IDCANCEL);
    EXPECT_EQ(unanswered.m_bAccepted, 0);
    ticker.DestroyWindow();
}

// ---- the save dialog and files ----

TEST(SaveDialogTest, AnswersFromTheQueueWithTheDefaultExtensionAndWritesTheFile) {
    Headless().Clear();
    const TempFolder folder("quelix_save_test");
    std::string dir = folder.path() + "/";
    std::string base = dir + "quelix_save_test";
    // The answer has no extension; the second DoModal gets the queued cancel.
    Headless().QueueSaveFileAnswer(base);
    Headless().QueueSaveFileCancel();
    const char filter[] = "BMP Files (*.bmp)|*.bmp|Quelix Files (*.qlx)|*.qlx||";
    // FALSE makes a save dialog. ".bmp" is the default extension, and "image" is the proposed
    // name, recorded as the shown text.
    CFileDialog dlg(FALSE, ".bmp", "image", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, nullptr);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The default extension is appended to an answer that has none.
    EXPECT_EQ(dlg.GetPathName(), CString((base + ".bmp").c_str()));
    CFileDialog again(FALSE, ".bmp", "image", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, nullptr);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    std::vector<qplatform::ShownItem> shown = Headless().TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, "savefile");
    EXPECT_EQ(shown[0].text, "image");
    // The record keeps the filter with one of its two closing bars dropped, and the default
    // extension without its dot.
    EXPECT_EQ(shown[0].detail, "filter=BMP Files (*.bmp)|*.bmp|Quelix Files (*.qlx)|*.qlx| defext=bmp");

    // Create for writing, exclusive: an existing file is truncated.
    for (const char* content : {"longer content", "BM"}) {
        // modeCreate truncates an existing file, so the second pass leaves just the 2 bytes of
        // "BM".
        CFile* file = new CFile(dlg.GetPathName(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
        file->Write(content, (UINT)strlen(content));
        file->Close();
        delete file;
    }
    CFile check;
    ASSERT_TRUE(check.Open(dlg.GetPathName(), CFile::modeRead));
    EXPECT_EQ(check.GetLength(), 2u);
    check.Close();

    bool caught = false;
    try {
        // The missing directory makes the constructor throw a CFileException pointer, which the
        // handler frees with Delete.
        CFile bad((dir + "no/such/dir/x.bmp").c_str(), CFile::modeCreate | CFile::modeWrite);
    } catch (CFileException* e) {
        caught = true;
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        e->Delete();
    }
    EXPECT_TRUE(caught);
}

}  // namespace
