// The interactive desktop in an SDL window of the dummy video driver: what it draws
// over the page and how mouse and keys (SDL events pushed while a box, menu or
// dialog is open) answer it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "desktop/dialog.h"
#include "desktop/file_dialog.h"
#include "desktop/menu.h"
#include "desktop/resources.h"
#include "desktop_page.h"
#include "temp_folder.h"

namespace {

using desktop_page::Box;
using desktop_page::Find;
using desktop_page::kCaption;
using desktop_page::PushKey;

constexpr UINT kPinDialog = 300;
constexpr int kPinEdit = 301;
const qplatform::DialogItemResource kPinItems[] = {
    {"Edit", "", kPinEdit, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 95, 12, 80, 14},
    {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 39, 36, 50, 14},
    {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 100, 36, 50, 14},
    {"Static", "Enter your PIN number :", IDC_STATIC, SS_LEFT | WS_VISIBLE, 0, 10, 14, 82, 8},
};
constexpr UINT kPinDialogWithMenu = 302;  // the same with a system menu
const qplatform::DialogResource kDialogs[] = {
    {kPinDialog, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION, 0, 0, 0, 187, 66, "Image Encryption Mode",
     "System", 8, kPinItems, sizeof kPinItems / sizeof kPinItems[0]},
    {kPinDialogWithMenu, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 187, 66,
     "Image Encryption Mode", "System", 8, kPinItems, sizeof kPinItems / sizeof kPinItems[0]},
};
const qplatform::ResourceSet kResources = [] {
    qplatform::ResourceSet s;
    s.dialogs = kDialogs;
    s.dialogCount = sizeof kDialogs / sizeof kDialogs[0];
    return s;
}();
const qplatform::ResourceRegistration kRegistration(&kResources);

constexpr uint32_t kPage = 0x204060;       // the page's own picture
constexpr uint32_t kFace = 0xF0F0F0;       // menus and dialogs
constexpr uint32_t kButtonFace = 0xE1E1E1;
constexpr uint32_t kHighlight = 0x0078D7;  // the menu item under the mouse
constexpr uint32_t kField = 0xFFFFFF;      // an edit field

LRESULT PageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH b = CreateSolidBrush(RGB(0x20, 0x40, 0x60));
        RECT r{};
        GetClientRect(h, &r);
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// The white edit field, below the caption bar and its white text.
Box Field(const qplatform::Pixels& p) {
    Box caption = Find(p, kCaption);
    return caption.Empty() ? caption : Find(p, kField, caption.bottom + 1);
}

std::vector<uint32_t> Cut(const qplatform::Pixels& p, const Box& b) {
    std::vector<uint32_t> out;
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x) out.push_back(p.At(x, y));
    return out;
}

void PushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
}

void PushKeyWith(SDL_Keycode key, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// The columns of a box of the picture that hold black ink, as runs from left to right.
std::vector<std::pair<int, int>> InkRuns(const qplatform::Pixels& p, const Box& b) {
    std::vector<std::pair<int, int>> runs;
    for (int x = b.left; x <= b.right; ++x) {
        bool ink = false;
        for (int y = b.top; y <= b.bottom; ++y) ink |= (p.At(x, y) & 0xFFFFFF) == 0;
        if (!ink) continue;
        if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
        else runs.emplace_back(x, x);
    }
    return runs;
}

void PushMouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        e.button.clicks = 1;
    }
    SDL_PushEvent(&e);
}

void PushClick(int x, int y) {
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    PushMouse(SDL_MOUSEBUTTONUP, x, y);
}

class InteractiveDesktopTest : public desktop_page::DesktopPageTest {
protected:
    InteractiveDesktopTest() : DesktopPageTest("InteractiveDesktopTestPage", PageProc) {}
};

TEST_F(InteractiveDesktopTest, MessageBoxesAnswerEnterEscapeAndAClickOnTheirButtons) {
    Box caption;
    bool pageBeside = false;
    OnFrames([&](const qplatform::Pixels& p) {
        caption = Find(p, kCaption);
        pageBeside = (p.At(2, 2) & 0xFFFFFF) == kPage;  // the page still shows around the box
        PushKey(SDLK_RETURN);
        return true;
    });
    EXPECT_EQ(MessageBoxA(page_, "Nothing to save.", "Quelix", MB_OKCANCEL), IDOK);
    ASSERT_FALSE(caption.Empty());
    EXPECT_TRUE(pageBeside);
    EXPECT_GT(caption.right - caption.left, 150);

    OnFrames([](const qplatform::Pixels&) {
        PushKey(SDLK_ESCAPE);
        return true;
    });
    EXPECT_EQ(MessageBoxA(page_, "Stop?", "Quelix", MB_OKCANCEL), IDCANCEL);

    // Yes is the default, drawn with its ring; No is the plain button lowest on the picture.
    OnFrames([](const qplatform::Pixels& p) {
        for (int y = p.height - 1; y >= 0; --y) {
            int run = 0;
            for (int x = 0; x < p.width; ++x) {
                run = (p.At(x, y) & 0xFFFFFF) == kButtonFace ? run + 1 : 0;
                if (run == 40) {
                    PushClick(x, y - 8);
                    return true;
                }
            }
        }
        return false;
    });
    EXPECT_EQ(MessageBoxA(page_, "Replace it?", "Save As", MB_YESNO), IDNO);
}

TEST_F(InteractiveDesktopTest, ABoxFromAnotherThreadGoesToTheDesktopBeside) {
    qplatform::GetHeadlessDesktop().Clear();
    qplatform::GetHeadlessDesktop().QueueMessageBoxAnswer(IDCANCEL);
    int answer = 0;
    std::thread([&] { answer = MessageBoxA(nullptr, "Failed to convert a stream.", "Quelix", MB_OKCANCEL); }).join();
    EXPECT_EQ(answer, IDCANCEL);
    ASSERT_EQ(qplatform::GetHeadlessDesktop().Shown().size(), 1u);
    EXPECT_EQ(qplatform::GetHeadlessDesktop().Shown()[0].text, "Failed to convert a stream.");
    EXPECT_EQ(frames_, 0);  // nothing drawn
    qplatform::GetHeadlessDesktop().Clear();
}

class MenuTest : public InteractiveDesktopTest {
protected:
    void SetUp() override {
        InteractiveDesktopTest::SetUp();
        menu_ = CreatePopupMenu();
        AppendMenuA(menu_, MF_STRING, 101, "Play");
        AppendMenuA(menu_, MF_STRING | MF_CHECKED, 102, "Show Text");
        AppendMenuA(menu_, MF_STRING | MF_GRAYED, 103, "Save");
        AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
        HMENU sub = CreatePopupMenu();
        AppendMenuA(sub, MF_STRING, 201, "High");
        AppendMenuA(sub, MF_STRING, 202, "Low");
        // Eight more: a popup's item count fills the high byte of its state.
        for (UINT id = 203; id <= 210; ++id) AppendMenuA(sub, MF_STRING, id, "Level");
        AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Quality");
    }
    void TearDown() override {
        DestroyMenu(menu_);
        InteractiveDesktopTest::TearDown();
    }

    UINT Track(int x, int y) {
        POINT screen{x, y};
        ClientToScreen(page_, &screen);
        return TrackPopupMenu(menu_, TPM_RETURNCMD, screen.x, screen.y, 0, page_, nullptr);
    }

    HMENU menu_ = nullptr;
};

TEST_F(MenuTest, AClickChoosesAtThePointAndTheCheckMarkIsDrawn) {
    constexpr int kX = 60, kY = 40;
    int step = 0, rowTop = 0, rowHeight = 0;
    bool openAtPoint = false, checkDrawn = false, plainRowClear = true;
    OnFrames([&](const qplatform::Pixels& p) {
        if (step == 0) {
            openAtPoint = (p.At(kX + 2, kY + 2) & 0xFFFFFF) == kFace && (p.At(kX - 2, kY + 2) & 0xFFFFFF) == kPage;
            PushMouse(SDL_MOUSEMOTION, kX + 40, kY + 5);  // over the first item: it lights up
            ++step;
            return false;
        }
        Box lit = Find(p, kHighlight);
        if (lit.Empty()) return false;
        rowTop = lit.top;
        rowHeight = lit.bottom - lit.top + 1;
        // The tick sits left of the text of the second row; the first row has none.
        for (int y = rowTop + rowHeight; y < rowTop + 2 * rowHeight; ++y)
            for (int x = lit.left + 4; x < lit.left + 18; ++x) checkDrawn |= (p.At(x, y) & 0xFFFFFF) == 0;
        for (int y = rowTop; y < rowTop + rowHeight; ++y)
            for (int x = lit.left + 4; x < lit.left + 18; ++x) plainRowClear &= (p.At(x, y) & 0xFFFFFF) == kHighlight;
        // The grayed third row does not choose; the second does.
        PushClick(kX + 40, rowTop + 2 * rowHeight + rowHeight / 2);
        PushClick(kX + 40, rowTop + rowHeight + rowHeight / 2);
        return true;
    });
    EXPECT_EQ(Track(kX, kY), 102u);
    EXPECT_TRUE(openAtPoint);
    EXPECT_GT(rowHeight, 10);
    EXPECT_TRUE(checkDrawn);
    EXPECT_TRUE(plainRowClear);
}

TEST_F(MenuTest, KeysChooseInSubmenusEscapeAndAClickBesideDismiss) {
    struct Case {
        const char* name;
        std::vector<SDL_Keycode> keys;
        bool clickBeside;
        UINT want;
    } cases[] = {
        {"down twice, enter", {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, false, 102},
        {"up wraps to the popup, right, down, enter", {SDLK_UP, SDLK_RIGHT, SDLK_DOWN, SDLK_RETURN}, false, 202},
        {"the popup's last item", {SDLK_UP, SDLK_RIGHT, SDLK_UP, SDLK_RETURN}, false, 210},
        {"enter on a grayed item, then escape", {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_ESCAPE}, false, 0},
        // Escape closes only the submenu: Down then wraps round to the first item.
        {"escape closes the submenu first", {SDLK_UP, SDLK_RIGHT, SDLK_ESCAPE, SDLK_DOWN, SDLK_RETURN}, false, 101},
        {"a click beside", {}, true, 0},
    };
    for (const Case& c : cases) {
        OnFrames([&](const qplatform::Pixels&) {
            for (SDL_Keycode k : c.keys) PushKey(k);
            if (c.clickBeside) PushClick(5, 300);
            return true;
        });
        EXPECT_EQ(Track(60, 40), c.want) << c.name;
    }
}

// The mouse goes from the popup's row across the menu's border into the submenu, which
// stays open on the way, and chooses its second row there.
TEST_F(MenuTest, TheWayFromARowAcrossTheBorderIntoItsSubmenuKeepsItOpen) {
    int step = 0;
    Box menu;
    OnFrames([&](const qplatform::Pixels& p) {
        if (step++ == 0) {
            menu = Find(p, kFace);
            PushMouse(SDL_MOUSEMOTION, menu.left + 20, menu.bottom - 10);  // the last row: the popup
            return false;
        }
        const int y = menu.bottom - 10;
        PushMouse(SDL_MOUSEMOTION, menu.right + 1, y);  // the border
        PushMouse(SDL_MOUSEMOTION, menu.right + 30, y + 22);
        PushClick(menu.right + 30, y + 22);
        return true;
    });
    EXPECT_EQ(Track(60, 10), 202u);
}

// The presenter's popup window showing `popup`, by its place on the screen.
SDL_Window* PopupWindow(HWND page, const desktop_page::ShownPopup& popup) {
    POINT screen{0, 0};
    for (Uint32 id = 1; id < 1000; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (!w || !(SDL_GetWindowFlags(w) & SDL_WINDOW_POPUP_MENU)) continue;
        SDL_Window* main = nullptr;
        for (Uint32 other = 1; other < 1000 && !main; ++other) {
            SDL_Window* m = SDL_GetWindowFromID(other);
            if (m && !(SDL_GetWindowFlags(m) & SDL_WINDOW_POPUP_MENU)) main = m;
        }
        int mx = 0, my = 0, px = 0, py = 0, pw = 0, ph = 0;
        SDL_GetWindowPosition(main, &mx, &my);
        SDL_GetWindowPosition(w, &px, &py);
        SDL_GetWindowSize(w, &pw, &ph);
        if (px - mx == popup.at.x && py - my == popup.at.y && pw == popup.pixels.width && ph == popup.pixels.height)
            return w;
    }
    (void)page;
    (void)screen;
    return nullptr;
}

void PushClickIn(SDL_Window* window, int x, int y) {
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(window);
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = SDL_GetWindowID(window);
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.clicks = 1;
        }
        SDL_PushEvent(&e);
    }
}

// In a window of 320 x 157 the ten-row submenu cannot fit: it opens in a popup window
// right beside its parent, whole, its last row lit by the keys, and the mouse chooses
// there a row the window itself could not show.
TEST_F(MenuTest, ASubmenuTheWindowHasNoRoomForOpensWholeBesideItsParent) {
    MoveWindow(page_, 0, 0, 320, 157, TRUE);
    UpdateWindow(page_);
    int step = 0;
    Box parent, lit;
    desktop_page::ShownPopup submenu;
    bool clicked = false;
    OnFrames([&](const qplatform::Pixels& p) {
        if (p.width != 320) return false;
        if (step == 0) {
            PushKey(SDLK_UP);  // wraps to the submenu's row
            PushKey(SDLK_RIGHT);
            PushKey(SDLK_UP);  // wraps to its last row
            ++step;
            return false;
        }
        if (popups_.size() != 1) return false;
        parent = Find(p, kFace);
        submenu = popups_[0];
        lit = Find(submenu.pixels, kHighlight);
        if (lit.Empty()) return false;
        // The eighth row.
        const int rowHeight = lit.bottom - lit.top + 1;
        if (SDL_Window* w = PopupWindow(page_, submenu)) {
            PushClickIn(w, submenu.pixels.width / 2, 1 + 7 * rowHeight + rowHeight / 2);
            clicked = true;
        }
        return true;
    });
    EXPECT_EQ(Track(100, 30), 208u);  // the menu itself fits in the window
    ASSERT_FALSE(parent.Empty());
    ASSERT_FALSE(lit.Empty());
    EXPECT_TRUE(clicked) << "no popup window where the popup was drawn";
    const int rowHeight = lit.bottom - lit.top + 1;
    // Whole: ten rows in the border, the last one lit.
    EXPECT_EQ(submenu.pixels.height, 2 + 10 * rowHeight);
    EXPECT_EQ(lit.bottom, submenu.pixels.height - 2);
    EXPECT_GT(submenu.at.y + submenu.pixels.height, 157) << "it would have fitted the window";
    // Beside the parent, not over it.
    EXPECT_GT(submenu.at.x, parent.right);
    EXPECT_LE(submenu.at.x, parent.right + 3);
}

// Forty rows are more than the screen is tall: the menu takes the screen's height and
// scrolls, so that the row the keys light always shows.
TEST_F(InteractiveDesktopTest, AMenuTallerThanTheScreenScrollsToTheLitRow) {
    HMENU menu = CreatePopupMenu();
    for (UINT id = 1; id <= 40; ++id) AppendMenuA(menu, MF_STRING, id, ("Level " + std::to_string(id)).c_str());
    SDL_Rect screen{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
    ASSERT_LT(screen.h, 40 * 22);
    int step = 0;
    desktop_page::ShownPopup shown;
    Box lit;
    OnFrames([&](const qplatform::Pixels&) {
        if (step++ == 0) {
            PushKey(SDLK_UP);  // wraps to the last row
            return false;
        }
        if (popups_.size() != 1) return false;
        shown = popups_[0];
        lit = Find(shown.pixels, kHighlight);
        PushKey(SDLK_RETURN);
        return true;
    });
    POINT at{10, 10};
    ClientToScreen(page_, &at);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, page_, nullptr), 40u);
    DestroyMenu(menu);
    EXPECT_EQ(shown.pixels.height, screen.h);
    ASSERT_FALSE(lit.Empty()) << "the lit row is not in sight";
    // Near the bottom, above the strip with the down arrow.
    EXPECT_LT(lit.bottom, shown.pixels.height - 2);
    EXPECT_GT(lit.bottom, shown.pixels.height - 2 - 22 - 24);
}

// ---- dialogs ----

struct PinResult {
    std::string pin;
    bool answered = false;  // by a button's command, not dismissed by the host
    std::string initial;    // the field's text when the dialog opens
};

INT_PTR PinProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrA(dlg, GWLP_USERDATA, lp);
        SendMessageA(GetDlgItem(dlg, kPinEdit), EM_LIMITTEXT, 11, 0);
        SetDlgItemTextA(dlg, kPinEdit, reinterpret_cast<PinResult*>(lp)->initial.c_str());
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        auto* result = reinterpret_cast<PinResult*>(GetWindowLongPtrA(dlg, GWLP_USERDATA));
        char text[32] = {};
        GetDlgItemTextA(dlg, kPinEdit, text, sizeof text);
        result->pin = text;
        result->answered = true;
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

TEST_F(InteractiveDesktopTest, APinDialogIsTypedIntoWithoutShowingThePin) {
    // Types `pin` once the dialog shows, keeps the field's picture, then presses `keys`.
    auto run = [&](const char* pin, std::vector<SDL_Keycode> keys, std::vector<uint32_t>* field,
                   std::vector<uint32_t>* emptyField, PinResult* result) {
        int step = 0;
        Box box;
        OnFrames([&, pin, keys](const qplatform::Pixels& p) {
            if (step == 0) {
                box = Field(p);
                if (box.Empty()) return false;
                if (emptyField) *emptyField = Cut(p, box);
                PushText(pin);
                ++step;
                return false;
            }
            *field = Cut(p, box);
            for (SDL_Keycode k : keys) PushKey(k);
            return true;
        });
        return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(kPinDialog), page_, PinProc,
                               reinterpret_cast<LPARAM>(result));
    };
    std::vector<uint32_t> first, second, empty;
    PinResult ok, cancelled;
    EXPECT_EQ(run("123456789012", {SDLK_BACKSPACE, SDLK_RETURN}, &first, &empty, &ok), IDOK);
    EXPECT_EQ(ok.pin, "1234567890");  // eleven kept of twelve, one taken back
    // Tab to OK, Tab to Cancel: Enter presses the focused button.
    EXPECT_EQ(run("987654321098", {SDLK_TAB, SDLK_TAB, SDLK_RETURN}, &second, nullptr, &cancelled), IDCANCEL);
    EXPECT_EQ(cancelled.pin, "98765432109");
    // Eleven marks either way: the digits themselves are never drawn.
    EXPECT_NE(first, empty);
    EXPECT_EQ(first, second);

    OnFrames([](const qplatform::Pixels& p) {
        if (Field(p).Empty()) return false;
        PushText("4321");
        PushKey(SDLK_ESCAPE);
        return true;
    });
    PinResult escaped;
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(kPinDialog), page_, PinProc,
                              reinterpret_cast<LPARAM>(&escaped)),
              IDCANCEL);
}

// The right end of the caption bar, a bar's height wide: the close box, when there is one,
// is a white cross there, the same mirrored left to right; a click on it answers as Cancel.
TEST_F(InteractiveDesktopTest, ADialogWithASystemMenuHasACloseBoxThatCancels) {
    constexpr uint32_t kWhite = 0xFFFFFF;
    const struct Case {
        UINT dialog;
        bool closeBox;
    } cases[] = {{kPinDialogWithMenu, true}, {kPinDialog, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        int step = 0, white = 0;
        bool mirrored = true;
        OnFrames([&](const qplatform::Pixels& p) {
            if (step++ == 0) {
                const Box bar = Find(p, kCaption);
                if (bar.Empty()) return --step, false;
                const int height = bar.bottom - bar.top + 1;
                const Box end{bar.right - height + 1, bar.top, bar.right, bar.bottom};
                Box ink{p.width, p.height, -1, -1};
                for (int y = end.top; y <= end.bottom; ++y)
                    for (int x = end.left; x <= end.right; ++x)
                        if ((p.At(x, y) & 0xFFFFFF) == kWhite) {
                            ++white;
                            ink = Box{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
                                      std::max(ink.bottom, y)};
                        }
                for (int y = ink.top; y <= ink.bottom; ++y)
                    for (int x = ink.left; x <= ink.right; ++x)
                        mirrored &= ((p.At(x, y) & 0xFFFFFF) == kWhite) ==
                                    ((p.At(ink.left + ink.right - x, y) & 0xFFFFFF) == kWhite);
                PushClick((end.left + end.right) / 2, (end.top + end.bottom) / 2);
                return false;
            }
            if (!c.closeBox) PushKey(SDLK_RETURN);  // still open: Enter is OK
            return true;
        });
        PinResult result;
        EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(c.dialog), page_, PinProc,
                                  reinterpret_cast<LPARAM>(&result)),
                  c.closeBox ? IDCANCEL : IDOK);
        EXPECT_TRUE(result.answered);
        if (c.closeBox) {
            EXPECT_GT(white, 12);
            EXPECT_TRUE(mirrored);
        } else {
            EXPECT_EQ(white, 0);
        }
    }
}

// The PIN field's caret goes where the mouse puts it, between the marks drawn there, and
// its keys move it, select with Shift and delete, while the marks stay marks.
TEST_F(InteractiveDesktopTest, APinFieldsCaretIsPlacedByTheMouseAndMovedByTheKeys) {
    int step = 0;
    Box box;
    size_t marks = 0;
    OnFrames([&](const qplatform::Pixels& p) {
        if (step == 0) {
            box = Field(p);
            if (box.Empty()) return false;
            PushText("12345678");
            ++step;
            return false;
        }
        // Eight marks and the caret after them; a click between the third and the fourth.
        const auto runs = InkRuns(p, Box{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1});
        marks = runs.size();
        if (runs.size() < 8) return true;
        PushClick((runs[2].second + runs[3].first + 1) / 2, (box.top + box.bottom) / 2);
        PushText("x");
        PushKeyWith(SDLK_END, KMOD_LSHIFT);
        PushKey(SDLK_DELETE);
        PushKey(SDLK_HOME);
        PushKey(SDLK_DELETE);
        PushKey(SDLK_RETURN);
        return true;
    });
    PinResult result;
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(kPinDialog), page_, PinProc,
                              reinterpret_cast<LPARAM>(&result)),
              IDOK);
    ASSERT_GE(marks, 8u);
    EXPECT_EQ(result.pin, "23x");

    // A field the dialog gives the focus to has its text selected: typing replaces it.
    OnFrames([](const qplatform::Pixels& p) {
        if (Field(p).Empty()) return false;
        PushText("12");
        PushKey(SDLK_RETURN);
        return true;
    });
    PinResult replaced;
    replaced.initial = "0000";
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(kPinDialog), page_, PinProc,
                              reinterpret_cast<LPARAM>(&replaced)),
              IDOK);
    EXPECT_EQ(replaced.pin, "12");
}

// The save dialog's name field starts with its name selected, so that typing replaces
// it, and edits as a desktop's field does with the keys and the mouse.
TEST_F(InteractiveDesktopTest, TheSaveDialogsNameFieldEditsWithCaretAndSelection) {
    struct Case {
        const char* name;
        std::function<void(const Box& field)> push;
        const char* saved;
    } cases[] = {
        {"typing replaces the selected name", [](const Box&) { PushText("frame1"); }, "frame1.bmp"},
        {"End, Shift+Left twice, typing",
         [](const Box&) {
             PushKey(SDLK_END);
             PushKeyWith(SDLK_LEFT, KMOD_LSHIFT);
             PushKeyWith(SDLK_LEFT, KMOD_RSHIFT);
             PushText("X");
         },
         "imaX.bmp"},
        {"Left, Home, Delete, Right, Delete",
         [](const Box&) {
             PushKey(SDLK_LEFT);
             PushKey(SDLK_HOME);
             PushKey(SDLK_DELETE);
             PushKey(SDLK_RIGHT);
             PushKey(SDLK_DELETE);
         },
         "mge.bmp"},
        {"Right, Ctrl+A, typing",
         [](const Box&) {
             PushKey(SDLK_RIGHT);
             PushText("s");
             PushKeyWith(SDLK_a, KMOD_LCTRL);
             PushText("shot");
         },
         "shot.bmp"},
        {"Right, Tab round to the field again, typing",
         [](const Box&) {
             PushKey(SDLK_RIGHT);
             for (int i = 0; i < 4; ++i) PushKey(SDLK_TAB);
             PushText("t");
         },
         "t.bmp"},
        {"a click at the field's start, typing",
         [](const Box& f) {
             PushClick(f.left + 2, (f.top + f.bottom) / 2);
             PushText("x");
         },
         "ximage.bmp"},
        {"a click at its end, Shift+Home, Backspace, typing",
         [](const Box& f) {
             PushClick(f.right - 2, (f.top + f.bottom) / 2);
             PushKeyWith(SDLK_HOME, KMOD_LSHIFT);
             PushKey(SDLK_BACKSPACE);
             PushText("new");
         },
         "new.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char file[260] = "image";
        OPENFILENAMEA ofn{};
        ofn.hwndOwner = page_;
        ofn.lpstrFilter = "BMP Files (*.bmp)\0*.bmp\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrDefExt = "bmp";
        int step = 0, litInside = 0, litAfter = -1;
        OnFrames([&](const qplatform::Pixels& p) {
            const Box field = Field(p);
            if (field.Empty()) return false;
            // The field's inside, without its border (lit too while it has the focus).
            int lit = 0;
            for (int y = field.top + 1; y < field.bottom; ++y)
                for (int x = field.left + 1; x < field.right; ++x) lit += (p.At(x, y) & 0xFFFFFF) == kHighlight;
            if (step++ == 0) {
                litInside = lit;
                c.push(field);
                return false;
            }
            litAfter = lit;
            PushKey(SDLK_RETURN);
            return true;
        });
        ASSERT_TRUE(GetSaveFileNameA(&ofn));
        EXPECT_STREQ(file, c.saved);
        EXPECT_GT(litInside, 20) << "the initial name is not shown selected";
        EXPECT_EQ(litAfter, 0) << "a selection shows after editing";
    }
}

TEST_F(InteractiveDesktopTest, TheSaveDialogTakesATypedNameWithTheChosenTypesExtension) {
    const TempFolder folder("quelix-interactive");
    const std::string shot = folder.File("shot");
    char file[260] = "frame.bmp";
    OPENFILENAMEA ofn{};
    ofn.hwndOwner = page_;
    ofn.lpstrFilter = "BMP Files (*.bmp)\0*.bmp\0Quelix Files (*.qlx)\0*.qlx\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = "bmp";
    ofn.Flags = OFN_OVERWRITEPROMPT;
    bool nameShown = false;
    OnFrames([&](const qplatform::Pixels& p) {
        Box field = Field(p);
        if (field.Empty()) return false;
        for (int x = field.left; x <= field.right; ++x) nameShown |= (p.At(x, (field.top + field.bottom) / 2) & 0xFFFFFF) == 0;
        for (int i = 0; i < 9; ++i) PushKey(SDLK_BACKSPACE);
        for (size_t at = 0; at < shot.size(); at += 16) PushText(shot.substr(at, 16).c_str());  // a text event holds 31
        PushKey(SDLK_RETURN);
        return true;
    });
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_TRUE(nameShown);
    EXPECT_EQ(std::string(file), shot + ".bmp");
    EXPECT_EQ(ofn.nFilterIndex, 1u);

    // The second type, chosen with Tab and Down, gives its own extension.
    std::snprintf(file, sizeof file, "%s", shot.c_str());
    OnFrames([](const qplatform::Pixels&) {
        PushKey(SDLK_TAB);
        PushKey(SDLK_DOWN);
        PushKey(SDLK_RETURN);
        return true;
    });
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(std::string(file), shot + ".qlx");
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    ofn.nFilterIndex = 1;
    std::snprintf(file, sizeof file, "%s.bmp", shot.c_str());

    // An existing file is replaced only after Yes; Escape cancels the dialog.
    FILE* f = std::fopen(file, "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // One step a frame: each frame's keys are taken by what is open then.
    int step = 0;
    OnFrames([&](const qplatform::Pixels&) {
        switch (step++) {
        case 0: PushKey(SDLK_RETURN); return false;  // save: it asks first
        case 1: PushKey(SDLK_TAB), PushKey(SDLK_RETURN); return false;  // No
        default: PushKey(SDLK_ESCAPE); return true;  // back in the dialog: cancel
        }
    });
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
}

}  // namespace
