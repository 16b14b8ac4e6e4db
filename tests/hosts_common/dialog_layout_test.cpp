// The modules' own dialog templates laid out and drawn: every text fits its control in
// the font the dialog is drawn in, and a PIN dialog drawn by the interactive desktop
// paints its whole label, the " :" included, inside the label's control.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/dialog.h"
#include "desktop/resources.h"
#include "gdi/gdi.h"
#include "desktop_page.h"
#include "memory_canvas.h"
#include "res/npquelix_resource.h"
#include "res/quelix_resource.h"
#include "snapshot.h"
#include "scoped_locale.h"

// The templates of the three modules, compiled in here.
namespace npquelix_res {
extern const qplatform::DialogResource kDialogs[];
extern const size_t kDialogCount;
}  // namespace npquelix_res
namespace quelix_res {
extern const qplatform::DialogResource kDialogs[];
extern const size_t kDialogCount;
}  // namespace quelix_res
namespace quelixaudio_res {
extern const qplatform::DialogResource kDialogs[];
extern const size_t kDialogCount;
}  // namespace quelixaudio_res

namespace {

constexpr uint32_t kText = 0x000000;

// One module's dialogs, registered as its resources while the object lives.
class ModuleDialogs {
public:
    ModuleDialogs(const qplatform::DialogResource* dialogs, size_t count) {
        set_.dialogs = dialogs;
        set_.dialogCount = count;
        id_ = qplatform::RegisterResources(dialogs, &set_);  // the templates lie in this program
    }
    ~ModuleDialogs() { qplatform::UnregisterResources(id_); }

private:
    qplatform::ResourceSet set_;
    int id_ = 0;
};

struct Module {
    const char* name;
    const qplatform::DialogResource* dialogs;
    size_t count;
};
const Module kModules[] = {
    {"NPQuelix", npquelix_res::kDialogs, npquelix_res::kDialogCount},
    {"Quelix", quelix_res::kDialogs, quelix_res::kDialogCount},
    {"QuelixAudio", quelixaudio_res::kDialogs, quelixaudio_res::kDialogCount},
};

bool HasJapanese(const char* utf8) {
    for (const char* p = utf8; *p; ++p)
        if ((unsigned char)*p >= 0x80) return true;
    return false;
}

std::string TextOf(HWND hwnd) {
    char text[512] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

RECT RectIn(HWND dialog, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    POINT tl{r.left, r.top};
    ScreenToClient(dialog, &tl);
    return RECT{tl.x, tl.y, tl.x + (r.right - r.left), tl.y + (r.bottom - r.top)};
}

// The font a template names, made here as the system makes it: its point size on a 96-dpi screen.
HFONT TemplatesFont(const qplatform::DialogResource& d) {
    return CreateFontA(-(int)((d.pointSize * 96 + 36) / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, d.fontFace);
}

SIZE Extent(HFONT font, const std::string& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{};
    GetTextExtentPoint32A(dc, text.data(), (int)text.size(), &s);
    SelectObject(dc, old);
    DeleteDC(dc);
    return s;
}

// Every text of every template, each module's Japanese ones in the Japanese code page:
// as wide as it is drawn in the dialog's font, it fits its control, and the control its dialog.
TEST(DialogLayoutTest, EveryTemplatesTextsFitTheirControlsInTheDialogsFont) {
    // The window a property page's child dialog lives in.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DialogLayoutTestOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    for (const Module& m : kModules) {
        ModuleDialogs registered(m.dialogs, m.count);
        for (size_t i = 0; i < m.count; ++i) {
            const qplatform::DialogResource& d = m.dialogs[i];
            SCOPED_TRACE(std::string(m.name) + " dialog " + std::to_string(d.id));
            ScopedLocale locale(HasJapanese(d.caption) ? "ja_JP.UTF-8" : "C.UTF-8");
            HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(d.id), owner, nullptr, 0);
            ASSERT_NE(dlg, nullptr);
            HFONT font = qplatform::DialogFont(dlg);
            ASSERT_NE(font, nullptr);
            RECT client{};
            GetClientRect(dlg, &client);
            std::vector<HWND> controls = qplatform::DialogControls(dlg);
            ASSERT_EQ(controls.size(), d.count);
            for (size_t k = 0; k < d.count; ++k) {
                const qplatform::DialogItemResource& item = d.items[k];
                const RECT r = RectIn(dlg, controls[k]);
                EXPECT_LE(r.right, client.right) << item.text;
                EXPECT_LE(r.bottom, client.bottom) << item.text;
                if ((item.style & SS_TYPEMASK) == SS_ICON && strcmp(item.className, "Static") == 0) continue;
                const std::string text = TextOf(controls[k]);
                if (text.empty()) continue;
                const SIZE s = Extent(font, text);
                EXPECT_LE(s.cx, r.right - r.left) << item.text;
                EXPECT_LE(s.cy, r.bottom - r.top) << item.text;
            }
            DestroyWindow(dlg);
        }
    }
    DestroyWindow(owner);
}

// The base units of a template's font, measured here: the average width of the 52 Latin
// letters, rounded to a whole pixel, and the height of a line.
SIZE BaseUnitsOf(const qplatform::DialogResource& d) {
    HFONT font = TemplatesFont(d);
    const SIZE letters = Extent(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    DeleteObject(font);
    return SIZE{(letters.cx * 2 + 52) / 104, letters.cy};
}

// Every template in pixels: its size and each control's place and size are its dialog
// units times its own font's base units, a quarter across and an eighth down, rounded to
// the nearest pixel (halves up).
TEST(DialogLayoutTest, EveryTemplatesPixelsAreItsUnitsTimesItsFontsBaseUnitsRounded) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DialogUnitsTestOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    int rounded = 0;  // values where rounding down would have given one pixel less
    for (const Module& m : kModules) {
        ModuleDialogs registered(m.dialogs, m.count);
        for (size_t i = 0; i < m.count; ++i) {
            const qplatform::DialogResource& d = m.dialogs[i];
            SCOPED_TRACE(std::string(m.name) + " dialog " + std::to_string(d.id));
            ASSERT_TRUE(d.style & DS_SETFONT);
            const SIZE base = BaseUnitsOf(d);
            ASSERT_GT(base.cx, 0);
            // A quarter and an eighth of a base unit, to the nearest pixel.
            auto across = [&](int v) {
                const double exact = v * base.cx / 4.0;
                const int pixels = (int)std::floor(exact + 0.5);
                rounded += pixels > (int)std::floor(exact);
                return pixels;
            };
            auto down = [&](int v) { return (int)std::floor(v * base.cy / 8.0 + 0.5); };
            HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(d.id), owner, nullptr, 0);
            ASSERT_NE(dlg, nullptr);
            RECT client{};
            GetClientRect(dlg, &client);
            EXPECT_EQ(client.right, across(d.cx));
            EXPECT_EQ(client.bottom, down(d.cy));
            std::vector<HWND> controls = qplatform::DialogControls(dlg);
            ASSERT_EQ(controls.size(), d.count);
            for (size_t k = 0; k < d.count; ++k) {
                const qplatform::DialogItemResource& item = d.items[k];
                const RECT r = RectIn(dlg, controls[k]);
                EXPECT_EQ(r.left, across(item.x)) << item.text;
                EXPECT_EQ(r.top, down(item.y)) << item.text;
                EXPECT_EQ(r.right - r.left, across(item.cx)) << item.text;
                EXPECT_EQ(r.bottom - r.top, down(item.cy)) << item.text;
            }
            DestroyWindow(dlg);
        }
    }
    EXPECT_GT(rounded, 0) << "no value tells rounding from cutting";
    DestroyWindow(owner);
}

// A dialog shown over a page in an SDL window of the dummy video driver; the frame
// that shows it is kept, and Escape closes it.
class DrawnDialogTest : public desktop_page::DesktopPageTest {
protected:
    DrawnDialogTest() : DesktopPageTest("DialogLayoutTestPage", DefWindowProcA) {}

    // Reads the label's place once the dialog is made; a button ends it.
    static INT_PTR Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
        if (msg == WM_INITDIALOG) {
            for (HWND c : qplatform::DialogControls(dlg))
                if (TextOf(c) == *wanted_) labelRect_ = RectIn(dlg, c);
            return TRUE;
        }
        if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
            EndDialog(dlg, LOWORD(wp));
            return TRUE;
        }
        return FALSE;
    }

    // Shows the dialog modally until a frame showing it was kept; returns that frame and
    // the place of the control whose text is `label`, in the dialog's client area.
    qplatform::Pixels Show(UINT id, const std::string& label, RECT* labelInDialog) {
        shown_ = false;
        OnFrames([this](const qplatform::Pixels& shown) {
            if (desktop_page::Find(shown, desktop_page::kCaption).Empty()) return false;
            frame_ = shown;
            shown_ = true;
            desktop_page::PushKey(SDLK_ESCAPE);
            return true;
        });
        labelRect_ = {};
        wanted_ = &label;
        EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(id), page_, Proc, 0), IDCANCEL);
        *labelInDialog = labelRect_;
        return frame_;
    }

    bool shown_ = false;
    qplatform::Pixels frame_;
    static inline RECT labelRect_{};
    static inline const std::string* wanted_ = nullptr;
};

// The label's text drawn apart in the template's font, black on the dialog's face, into
// a bitmap twice the control's width: what a label of that font shows, and where.
qplatform::Pixels DrawnApart(const qplatform::DialogResource& d, const std::string& text, int width, int height) {
    HFONT font = TemplatesFont(d);
    MemoryCanvas canvas(width, height);
    HGDIOBJ oldFont = SelectObject(canvas.dc, font);
    canvas.Fill(RGB(0xF0, 0xF0, 0xF0));
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, RGB(0, 0, 0));
    TextOutA(canvas.dc, 0, 0, text.data(), (int)text.size());
    SelectObject(canvas.dc, oldFont);
    qplatform::Pixels out = canvas.Read();
    DeleteObject(font);
    return out;
}

// The English and Japanese PIN dialogs of both video modules, drawn: the label's text
// drawn apart in the template's font has all its ink inside the control's width, its
// last glyph (the colon) included, and the drawn dialog shows exactly that inside the
// label's control.
TEST_F(DrawnDialogTest, APinDialogsLabelIsPaintedWholeInsideItsControl) {
    struct Case {
        const Module* module;
        UINT id;
        const char* label;  // UTF-8
        const char* last;   // the label's last glyph
    };
    const Case cases[] = {
        {&kModules[0], IDD_ENCKEY, "Enter your PIN number :", ":"},
        {&kModules[0], IDD_ENCKEY_JP, "暗号化の暗証番号を入力して下さい。:", ":"},
        {&kModules[1], IDD_CTL_ENCKEY, "Enter your PIN number :", ":"},
        {&kModules[1], IDD_CTL_ENCKEY_JP, "暗号化の暗証番号を入力して下さい。:", ":"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module->name) + " dialog " + std::to_string(c.id));
        ModuleDialogs registered(c.module->dialogs, c.module->count);
        const qplatform::DialogResource* d = qplatform::FindDialogResource(GetModuleHandleA(nullptr), c.id);
        ASSERT_NE(d, nullptr);
        ScopedLocale locale(HasJapanese(c.label) ? "ja_JP.UTF-8" : "C.UTF-8");
        const std::string label = qplatform::AnsiFromUtf8(c.label);
        RECT r{};
        const qplatform::Pixels frame = Show(c.id, label, &r);
        ASSERT_TRUE(shown_);
        const int width = r.right - r.left, height = r.bottom - r.top;
        ASSERT_GT(width, 0);

        // Drawn apart, the text ends inside the control's width, and its last glyph has ink
        // there, past where the text without it ends.
        const qplatform::Pixels apart = DrawnApart(*d, label, 2 * width, height);
        const std::string head = label.substr(0, label.size() - strlen(c.last));
        HFONT font = TemplatesFont(*d);
        const int headEnd = Extent(font, head).cx;
        DeleteObject(font);
        int inkRight = -1;
        bool lastGlyphInk = false;
        for (int y = 0; y < apart.height; ++y)
            for (int x = 0; x < apart.width; ++x)
                if ((apart.At(x, y) & 0xFFFFFF) == kText) {
                    inkRight = std::max(inkRight, x);
                    if (x >= headEnd) lastGlyphInk = true;
                }
        EXPECT_TRUE(lastGlyphInk) << "the last glyph draws nothing";
        EXPECT_LT(inkRight, width) << "the text ends past its control";

        // The dialog's client area starts below the caption bar, one pixel in from the frame.
        const desktop_page::Box caption = desktop_page::Find(frame, desktop_page::kCaption);
        const int left = caption.left + r.left, top = caption.bottom + 1 + r.top;
        ASSERT_LE(left + width, frame.width);
        ASSERT_LE(top + height, frame.height);
        int differing = 0, ink = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t shown = frame.At(left + x, top + y) & 0xFFFFFF;
                ink += shown == kText;
                differing += shown != (apart.At(x, y) & 0xFFFFFF);
            }
        EXPECT_GT(ink, 0) << "no text in the label's control";
        EXPECT_EQ(differing, 0) << "the label's control shows other pixels than its text in the template's font";
        if (const char* dir = getenv("QX_DIALOG_PNG_DIR")) {
            std::string error;
            host::WritePng(std::string(dir) + "/dialog_" + std::to_string(c.id) + ".png", frame, &error);
        }
    }
}

}  // namespace
