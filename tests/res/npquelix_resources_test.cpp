// The plug-in module's resources, loaded by id through the class library as the
// module loads them. How the desktop shows menus and dialogs: tests/platform/desktop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mfc/mfc.h"
#include "res/npquelix_resource.h"
#include "win/system.h"
#include "scoped_locale.h"

namespace {

// ---- strings ----

TEST(StringTableTest, EnglishAtEvenIdsJapaneseAtTheNextInTheAnsiCodePage) {
    CString s;
    ASSERT_TRUE(s.LoadString(IDS_NO_ZOOM));
    EXPECT_EQ(s, "Zoom Control Device or Lens not mounted in this CAM");
    ASSERT_TRUE(s.LoadString(IDS_INVALID_FILEPATH));
    EXPECT_EQ(s, "Invalid FilePath !!!");
    // 299 is just below the table's first id and has no string, so LoadString reports failure.
    EXPECT_FALSE(s.LoadString(299));
    // Each even id and the odd id after it, its Japanese counterpart per the test's name, must
    // both load.
    for (UINT id : {300u, 302u, 304u, 306u, 308u, 316u, 318u, 320u, 322u}) {
        EXPECT_TRUE(s.LoadString(id)) << id;
        EXPECT_TRUE(s.LoadString(id + 1)) << id + 1;
    }
    // Under the Japanese locale the odd-id strings come back as code page 932 bytes and are
    // compared byte for byte.
    ScopedLocale japanese("ja_JP.UTF-8");
    ASSERT_TRUE(s.LoadString(IDS_FILENAME_NULL + 1));
    EXPECT_EQ(s, "\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42");  // ファイル名がありません。
    char buf[8];
    // An 8-byte buffer holds 7 characters plus the terminator; the return is the count copied, 7,
    // not the string's full length.
    EXPECT_EQ(LoadStringA(nullptr, IDS_NO_ZOOM, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "Zoom Co");
}

// Every string of the table, Japanese in the bytes of code page 932.
TEST(StringTableTest, EveryStringInBothLanguages) {
    struct Row {
        UINT id;
        const char* text;
    };
    const Row english[] = {
        {300, "PanTilt Control Device not mounted in this CAM"},
        {302, "Zoom Control Device or Lens not mounted in this CAM"},
        {304, "You have no access right for video control."},
        {306, "You have no access right for Pan/Tilt/Zoom control."},
        {308, "Mismatched Version. You should install the Delvano Server Netscape Plug-in above"},
        {316, "Delvano Server Creation failed(1)."},
        {318, "FileName is NULL !!!"},
        {320, "Bad Image - size 0 !!!"},
        {322, "Invalid FilePath !!!"},
    };
    const Row japanese[] = {
        {301, "\x83\x70\x83\x93\x81\x5e\x83\x60\x83\x8b\x83\x67\x83\x52\x83\x93\x83\x67\x83\x8d\x81\x5b\x83\x8b\x83\x66\x83\x6f\x83\x43\x83\x58\x82\xaa\x83\x7d\x83\x45\x83\x93\x83\x67\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1\x81\x42"},  // パン／チルトコントロールデバイスがマウントされていません。
        {303, "\x83\x59\x81\x5b\x83\x80\x83\x52\x83\x93\x83\x67\x83\x8d\x81\x5b\x83\x8b\x83\x66\x83\x6f\x83\x43\x83\x58\x82\xdc\x82\xbd\x82\xcd\x83\x59\x81\x5b\x83\x80\x82\xaa\x83\x7d\x83\x45\x83\x93\x83\x67\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1\x81\x42"},  // ズームコントロールデバイスまたはズームがマウントされていません。
        {305, "\x83\x72\x83\x66\x83\x49\x83\x52\x83\x93\x83\x67\x83\x8d\x81\x5b\x83\x8b\x82\xc9\x8a\xd6\x82\xb7\x82\xe9\x83\x41\x83\x4e\x83\x5a\x83\x58\x8c\xa0\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42"},  // ビデオコントロールに関するアクセス権がありません。
        {307, "\x83\x70\x83\x93\x81\x5e\x83\x60\x83\x8b\x83\x67\x81\x5e\x83\x59\x81\x5b\x83\x80\x83\x52\x83\x93\x83\x67\x83\x8d\x81\x5b\x83\x8b\x82\xc9\x8a\xd6\x82\xb7\x82\xe9\x83\x41\x83\x4e\x83\x5a\x83\x58\x8c\xa0\x8c\xc0\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42"},  // パン／チルト／ズームコントロールに関するアクセス権限がありません。
        {309, "\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x82\xaa\x93\x4b\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1\x81\x42\x90\x84\x8f\xa7\x82\xb3\x82\xea\x82\xbd\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x82\xcc\x44\x65\x6c\x76\x61\x6e\x6f\x20\x4e\x65\x74\x73\x63\x61\x70\x65\x20\x50\x6c\x75\x67\x2d\x69\x6e\x81\x40\x83\x52\x83\x93\x83\x67\x83\x8d\x81\x5b\x83\x8b\x82\xf0\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5b\x83\x8b\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42"},  // バージョンが適していません。推奨されたバージョンのDelvano Netscape Plug-in　コントロールをインストールしてください。
        {317, "\x44\x65\x6c\x76\x61\x6e\x6f\x20\x53\x65\x72\x76\x65\x72\x83\x4e\x83\x89\x83\x43\x83\x41\x83\x93\x83\x67\x82\xcc\x8d\xec\x90\xac\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42"},  // Delvano Serverクライアントの作成に失敗しました。
        {319, "\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42"},  // ファイル名がありません。
        {321, "\x96\xb3\x8c\xf8\x82\xc8\x89\xe6\x91\x9c\x82\xc5\x82\xb7\x81\x42\x81\x7c\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x54\x83\x43\x83\x59\x82\x4f"},  // 無効な画像です。－　ファイルサイズ０
        {323, "\x96\xb3\x8c\xf8\x82\xc8\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x70\x83\x58\x82\xc5\x82\xb7\x81\x42"},  // 無効なファイルパスです。
    };
    CString s;
    // The English rows are loaded before the locale changes.
    for (const Row& row : english) {
        ASSERT_TRUE(s.LoadString(row.id)) << row.id;
        EXPECT_EQ(std::string((const char*)s), row.text) << row.id;
    }
    ScopedLocale locale("ja_JP.UTF-8");
    char buf[256];
    for (const Row& row : japanese) {
        // A return of zero or less gives an empty string, so a missing id fails the comparison
        // instead of reading whatever buf holds.
        int n = LoadStringA(nullptr, row.id, buf, sizeof buf);
        EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0), row.text) << row.id;
    }
}

TEST(VersionTest, TheBrowserFindsTheMimeTypeAndExtensions) {
    // GetModuleHandleA(nullptr) gives the running executable's own module, whose version resource
    // is searched.
    const qplatform::VersionResource* v = qplatform::FindVersionResource(GetModuleHandleA(nullptr));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->fileVersion[3], 25);
    std::string mime, ext, open;
    // A key that is missing leaves its string empty, which fails the checks below; if a key
    // repeats, the last match wins.
    for (size_t i = 0; i < v->count; ++i) {
        std::string key = v->strings[i].key;
        if (key == "MIMEType") mime = v->strings[i].value;
        if (key == "FileExtents") ext = v->strings[i].value;
        if (key == "FileOpenName") open = v->strings[i].value;
    }
    EXPECT_EQ(mime, "application/x-quelix");
    EXPECT_EQ(ext, "qlx,qx");
    EXPECT_EQ(open, "Quelix File (*.qlx;*.qx)");
}

// ---- menus ----

TEST(MenuResourceTest, FullAndSmallMenusHoldEveryItemWithBlackChecked) {
    CMenu full, small;
    // The full and small menus are separate resources loaded into separate objects.
    ASSERT_TRUE(full.LoadMenu(IDR_VIEW_MENU));
    ASSERT_TRUE(small.LoadMenu(IDR_SRC_MENU));
    CString text;
    // The top level holds one popup named Popup, reached by position 0.
    full.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "Popup");
    CMenu* sub = full.GetSubMenu(0);
    ASSERT_NE(sub, nullptr);
    // DescribeMenu prints two spaces per nesting level, " >" after each popup, the command id
    // after each item, " [x]" on checked items and "-" for a separator. Black starts checked.
    EXPECT_EQ(qplatform::DescribeMenu(*sub),
              "Image Info. >\n  Show 32774\n  Color >\n    White 32772\n    Black 32773 [x]\n"
              "Quality Box >\n  New QBOX 32769\n  Enable QBOX 32770\n  Disable QBOX 32771\n  Ambient Level >\n"
              "    Level 1 32776\n    Level 2 32777\n    Level 3 32778\n    Level 4 32779\n    Level 5 32780\n"
              "Focus Sensitivity >\n  Level 0 32781\n  Level 1 32782\n  Level 2 32783\n  Level 3 32784\n"
              "  Level 4 32785\n  Level 5 32786\n  Level 6 32787\n  Level 7 32788\n  Level 8 32789\n"
              "  Level 9 32790\n"
              "Image Quality >\n  Level 0 32791\n  Level 1 32792\n  Level 2 32793\n  Level 3 32794\n"
              "  Level 4 32795\n  Level 5 32796\n  Level 6 32797\n  Level 7 32798\n  Level 8 32799\n"
              "  Level 9 32800\n"
              "-\nSave As File 32775\n");
    // The small menu is the Image Info popup, a separator and Save As File from the full one, with
    // the same ids.
    EXPECT_EQ(qplatform::DescribeMenu(*small.GetSubMenu(0)),
              "Image Info. >\n  Show 32774\n  Color >\n    White 32772\n    Black 32773 [x]\n-\nSave As File 32775\n");
}

TEST(MenuResourceTest, JapaneseMenusCarryTheSameIdsAndJapaneseTexts) {
    ScopedLocale japanese("ja_JP.UTF-8");
    CMenu full, small;
    ASSERT_TRUE(full.LoadMenu(IDR_VIEW_MENU_JP));
    ASSERT_TRUE(small.LoadMenu(IDR_SRC_MENU_JP));
    CMenu* sub = full.GetSubMenu(0);
    CString text;
    // MF_BYCOMMAND also finds items inside nested popups: 32786 is Level 5 under Focus
    // Sensitivity.
    sub->GetMenuString(ID_SAVE_AS_FILE, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x95\xdb\x91\xb6");  // ファイルに保存
    sub->GetMenuString(32786, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "\x83\x8c\x83\x78\x83\x8b 5");  // レベル 5, an ordinary blank
    EXPECT_EQ(sub->GetMenuState(ID_TEXT_BLACK, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
    // 6 items in the full popup: four popups, a separator and Save As File. The small one holds
    // the Image Info popup, a separator and Save As File, 3 in all.
    EXPECT_EQ(sub->GetMenuItemCount(), 6);
    EXPECT_EQ(small.GetSubMenu(0)->GetMenuItemCount(), 3);
}

// Every item in order, in code page 932 (several texts have 0x5C as a trail byte).
TEST(MenuResourceTest, JapaneseMenusHoldEveryItemInOrder) {
    ScopedLocale japanese("ja_JP.UTF-8");
    CMenu full, small;
    ASSERT_TRUE(full.LoadMenu(IDR_VIEW_MENU_JP));
    ASSERT_TRUE(small.LoadMenu(IDR_SRC_MENU_JP));
    CString text;
    full.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "Popup");
    small.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "Popup");
    EXPECT_EQ(full.GetMenuItemCount(), 1);
    EXPECT_EQ(small.GetMenuItemCount(), 1);
    // Pieces such as "\x83" "f" are split because a hex escape takes every hex digit that follows
    // it; joined, \x83f would be a single escape. A "\\" is the 0x5C trail byte written as an
    // escaped backslash.
    EXPECT_EQ(qplatform::DescribeMenu(*full.GetSubMenu(0)),
              "\x83r\x83" "f\x83I\x8f\xee\x95\xf1 >\n"  // ビデオ情報 >
              "  \x95\\\x8e\xa6 32774\n"  //   表示 32774
              "  \x95\xb6\x8e\x9a\x90" "F >\n"  //   文字色 >
              "    \x94\x92 32772\n"  //     白 32772
              "    \x8d\x95 32773 [x]\n"  //     黒 32773 [x]
              "\x83t\x83H\x81[\x83J\x83X\x83G\x83\x8a\x83" "A\x90\xdd\x92\xe8 >\n"  // フォーカスエリア設定 >
              "  \x90V\x8bK\x8d\xec\x90\xac 32769\n"  //   新規作成 32769
              "  \x95\\\x8e\xa6 32770\n"  //   表示 32770
              "  \x94\xf1\x95\\\x8e\xa6 32771\n"  //   非表示 32771
              "  \x8aO\x95\x94\x82\xcc\x89\xe6\x8e\xbf >\n"  //   外部の画質 >
              "    \x83\x8c\x83x\x83\x8b 1 32776\n"  //     レベル 1 32776
              "    \x83\x8c\x83x\x83\x8b 2 32777\n"  //     レベル 2 32777
              "    \x83\x8c\x83x\x83\x8b 3 32778\n"  //     レベル 3 32778
              "    \x83\x8c\x83x\x83\x8b 4 32779\n"  //     レベル 4 32779
              "    \x83\x8c\x83x\x83\x8b 5 32780\n"  //     レベル 5 32780
              "\x83t\x83H\x81[\x83J\x83X\x8a\xb4\x93x >\n"  // フォーカス感度 >
              "  \x83\x8c\x83x\x83\x8b 0 32781\n"  //   レベル 0 32781
              "  \x83\x8c\x83x\x83\x8b 1 32782\n"  //   レベル 1 32782
              "  \x83\x8c\x83x\x83\x8b 2 32783\n"  //   レベル 2 32783
              "  \x83\x8c\x83x\x83\x8b 3 32784\n"  //   レベル 3 32784
              "  \x83\x8c\x83x\x83\x8b 4 32785\n"  //   レベル 4 32785
              "  \x83\x8c\x83x\x83\x8b 5 32786\n"  //   レベル 5 32786
              "  \x83\x8c\x83x\x83\x8b 6 32787\n"  //   レベル 6 32787
              "  \x83\x8c\x83x\x83\x8b 7 32788\n"  //   レベル 7 32788
              "  \x83\x8c\x83x\x83\x8b 8 32789\n"  //   レベル 8 32789
              "  \x83\x8c\x83x\x83\x8b 9 32790\n"  //   レベル 9 32790
              "\x89\xe6\x8e\xbf >\n"  // 画質 >
              "  \x83\x8c\x83x\x83\x8b 0 32791\n"  //   レベル 0 32791
              "  \x83\x8c\x83x\x83\x8b 1 32792\n"  //   レベル 1 32792
              "  \x83\x8c\x83x\x83\x8b 2 32793\n"  //   レベル 2 32793
              "  \x83\x8c\x83x\x83\x8b 3 32794\n"  //   レベル 3 32794
              "  \x83\x8c\x83x\x83\x8b 4 32795\n"  //   レベル 4 32795
              "  \x83\x8c\x83x\x83\x8b 5 32796\n"  //   レベル 5 32796
              "  \x83\x8c\x83x\x83\x8b 6 32797\n"  //   レベル 6 32797
              "  \x83\x8c\x83x\x83\x8b 7 32798\n"  //   レベル 7 32798
              "  \x83\x8c\x83x\x83\x8b 8 32799\n"  //   レベル 8 32799
              "  \x83\x8c\x83x\x83\x8b 9 32800\n"  //   レベル 9 32800
              "-\n"
              "\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x95\xdb\x91\xb6 32775\n");  // ファイルに保存 32775
    EXPECT_EQ(qplatform::DescribeMenu(*small.GetSubMenu(0)),
              "\x83r\x83" "f\x83I\x8f\xee\x95\xf1 >\n"  // ビデオ情報 >
              "  \x95\\\x8e\xa6 32774\n"  //   表示 32774
              "  \x95\xb6\x8e\x9a\x90" "F >\n"  //   文字色 >
              "    \x94\x92 32772\n"  //     白 32772
              "    \x8d\x95 32773 [x]\n"  //     黒 32773 [x]
              "-\n"
              "\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x95\xdb\x91\xb6 32775\n");  // ファイルに保存 32775
}

TEST(MenuResourceTest, CheckMarksFollowCommandsThroughNestedPopupsPerMenuObject) {
    CMenu full, small;
    ASSERT_TRUE(full.LoadMenu(IDR_VIEW_MENU));
    ASSERT_TRUE(small.LoadMenu(IDR_SRC_MENU));
    // CheckMenuItem returns the item's previous state, so unchecking Black returns MF_CHECKED and
    // checking White returns MF_UNCHECKED.
    EXPECT_EQ(full.CheckMenuItem(ID_TEXT_BLACK, MF_UNCHECKED), (UINT)MF_CHECKED);
    EXPECT_EQ(full.CheckMenuItem(ID_TEXT_WHITE, MF_CHECKED), (UINT)MF_UNCHECKED);
    // Lookup by command searches nested popups, so an item two levels down can be checked from the
    // top menu object.
    EXPECT_EQ(full.CheckMenuItem(32778, MF_CHECKED), (UINT)MF_UNCHECKED);  // inside Quality Box > Ambient Level
    EXPECT_TRUE(full.GetMenuState(32778, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(full.GetMenuState(ID_TEXT_WHITE, MF_BYCOMMAND) & MF_CHECKED);
    // The small menu's marks are its own.
    EXPECT_TRUE(small.GetMenuState(ID_TEXT_BLACK, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(small.GetMenuState(ID_TEXT_WHITE, MF_BYCOMMAND) & MF_CHECKED);
    // Ids a menu lacks check nothing.
    EXPECT_EQ(small.CheckMenuItem(32778, MF_CHECKED), (UINT)-1);
    EXPECT_EQ(full.GetMenuState(32801, MF_BYCOMMAND), (UINT)-1);
}

// ---- the PIN dialogs ----

// Both PIN dialog templates as the view expects them: frame, font, and every
// control with its id, text, place, size and style, in tab order.
TEST(DialogResourceTest, TemplatesHoldEveryControlInTabOrder) {
    struct Control {
        int id;
        const char* text;  // in the dialog's code page
        short x, y, cx, cy;
        DWORD style;  // besides WS_CHILD | WS_VISIBLE
    };
    // Edit style shared by both templates: a password field that scrolls horizontally, with a
    // border and a tab stop.
    const DWORD kEdit = ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const DWORD kLabel = SS_LEFT | WS_GROUP;
    struct Dialog {
        UINT id;
        const char* locale;
        const char* caption;
        short cx, cy;
        WORD points;
        DWORD style, exStyle;
        // Controls are listed in the template's item order, which is also the order compared
        // against d->items.
        Control controls[4];
    };
    // kFrame has no WS_VISIBLE, so Create leaves the dialog hidden, as checked after it.
    const DWORD kFrame = DS_MODALFRAME | DS_SYSMODAL | DS_SETFOREGROUND | DS_SETFONT | WS_POPUP | WS_CAPTION;
    const Dialog dialogs[] = {
        {IDD_ENCKEY, "C", "Image Encryption Mode", 187, 82, 8, kFrame, WS_EX_STATICEDGE,
         {{IDC_PIN, "", 96, 15, 66, 14, kEdit},
          {IDOK, "OK", 35, 41, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
          {IDCANCEL, "Cancel", 97, 41, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
          {IDC_STATIC, "Enter your PIN number :", 11, 17, 79, 8, kLabel}}},
        {IDD_ENCKEY_JP, "ja_JP.UTF-8",
         "\x89\xe6\x91\x9c\x88\xc3\x8d\x86\x89\xbb\x83\x82\x81\x5b\x83\x68",  // 画像暗号化モード
         234, 76, 10, kFrame | WS_SYSMENU, 0,
         {{IDC_PIN_JP, "", 156, 18, 65, 14, kEdit},
          {IDOK, "\x8a\x6d\x94\x46", 59, 43, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},  // 確認
          {IDCANCEL, "\x83\x4c\x83\x83\x83\x93\x83\x5a\x83\x8b", 124, 43, 50, 14,
           BS_PUSHBUTTON | WS_TABSTOP},  // キャンセル
          {IDC_STATIC,
           "\x88\xc3\x8d\x86\x89\xbb\x82\xcc\x88\xc3\x8f\xd8\x94\xd4\x8d\x86\x82\xf0\x93\xfc\x97"
           "\xcd\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2\x81\x42:",  // 暗号化の暗証番号を入力して下さい。:
           12, 20, 141, 8, kLabel}}},
    };
    for (const Dialog& want : dialogs) {
        SCOPED_TRACE(want.id);
        // The locale is set per dialog so its caption and control texts are read in that dialog's
        // code page.
        ScopedLocale locale(want.locale);
        const qplatform::DialogResource* d = qplatform::FindDialogResource(AfxGetResourceHandle(), want.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->style, want.style);
        EXPECT_EQ(d->exStyle, want.exStyle);
        EXPECT_EQ(d->cx, want.cx);
        EXPECT_EQ(d->cy, want.cy);
        EXPECT_STREQ(d->fontFace, "System");
        EXPECT_EQ(d->pointSize, want.points);
        // Exactly four items, since the loop below indexes items 0 to 3.
        ASSERT_EQ(d->count, 4u);

        CDialog dlg(want.id, nullptr);
        ASSERT_TRUE(dlg.Create(want.id));
        char text[64];
        ::GetWindowTextA(dlg, text, sizeof text);
        EXPECT_STREQ(text, want.caption);
        EXPECT_FALSE(dlg.IsWindowVisible());
        for (size_t i = 0; i < 4; ++i) {
            const Control& ctl = want.controls[i];
            SCOPED_TRACE(ctl.id);
            const qplatform::DialogItemResource& item = d->items[i];
            EXPECT_EQ(item.id, ctl.id);
            EXPECT_EQ(item.x, ctl.x);
            EXPECT_EQ(item.y, ctl.y);
            EXPECT_EQ(item.cx, ctl.cx);
            EXPECT_EQ(item.cy, ctl.cy);
            HWND c = ::GetDlgItem(dlg, ctl.id);
            ASSERT_NE(c, nullptr);
            ::GetWindowTextA(c, text, sizeof text);
            EXPECT_STREQ(text, ctl.text);
            // The style is compared exactly, so any extra style bit in the template fails.
            EXPECT_EQ(DWORD(::GetWindowLongPtrA(c, GWL_STYLE)), ctl.style | WS_CHILD | WS_VISIBLE);
        }
        // Tab order: edit, OK, Cancel and round again; the label is no stop.
        HWND edit = ::GetDlgItem(dlg, want.controls[0].id);
        HWND ok = ::GetNextDlgTabItem(dlg, edit, FALSE);
        HWND cancel = ::GetNextDlgTabItem(dlg, ok, FALSE);
        EXPECT_EQ(ok, ::GetDlgItem(dlg, IDOK));
        EXPECT_EQ(cancel, ::GetDlgItem(dlg, IDCANCEL));
        EXPECT_EQ(::GetNextDlgTabItem(dlg, cancel, FALSE), edit);
        // The label has no WS_TABSTOP and is last in item order, so the next stop after it wraps
        // around to the edit.
        EXPECT_EQ(::GetNextDlgTabItem(dlg, ::GetDlgItem(dlg, IDC_STATIC), FALSE), edit);
        // Destroyed before the next template is created, since both dialogs use the IDOK, IDCANCEL
        // and IDC_STATIC ids.
        dlg.DestroyWindow();
    }
}

}  // namespace
