// Dialogs made from templates, drawn from their controls, modal or modeless.
#include "interactive_drawing.h"

#include "desktop/dialog.h"

namespace host {

namespace {

using namespace drawn;

// Draws a dialog's own controls over the picture and turns overlay mouse and key input into
// messages to them. A modal layer claims all input and is Done once its dialog is ended. A
// modeless one takes only clicks on it, or keys while it holds the focus, and is never Done.
class DialogLayer : public InteractiveDesktop::Layer {
public:
    DialogLayer(InteractiveDesktop& desktop, HWND dialog, bool modal) : Layer(desktop), dialog_(dialog), modal_(modal) {}

    HWND Dialog() const { return dialog_; }

    void Draw(HDC dc) override {
        RECT outer = Outer();
        DrawFrame(dc, outer, TextOf(dialog_), HasCloseBox());
        const HWND focus = GetFocus();
        // The low word of DM_GETDEFID is the default button's id; it is used only when no button
        // has the focus.
        const int defaultId = LOWORD(SendMessageA(dialog_, DM_GETDEFID, 0, 0));
        const bool buttonFocused = focus && KindOf(focus) == Control::Button;
        // The controls' texts in the font the dialog was laid out with, so that they fit.
        HGDIOBJ captionFont = SelectObject(dc, qplatform::DialogFont(dialog_));
        for (HWND c : qplatform::DialogControls(dialog_)) {
            LONG_PTR style = GetWindowLongPtrA(c, GWL_STYLE);
            if (!(style & WS_VISIBLE)) continue;
            // Moves the control from the dialog's client coordinates into the picture.
            RECT r = ControlRect(c);
            const bool enabled = !(style & WS_DISABLED);
            const Control kind = KindOf(c);
            if (kind == Control::Icon) {
                DrawIcon(dc, r.left, r.top, reinterpret_cast<HICON>(SendMessageA(c, STM_GETICON, 0, 0)));
            } else if (kind == Control::Text) {
                Text(dc, r.left, r.top, TextOf(c), enabled ? kText : kGrayText);
            } else if (kind == Control::Edit) {
                std::string text = TextOf(c);
                // A password field shows its mark in place of every character.
                if (char mark = (char)SendMessageA(c, EM_GETPASSWORDCHAR, 0, 0)) text.assign(text.size(), mark);
                DrawField(dc, r, text, Field(c), c == focus, enabled);
            } else if (kind == Control::Button) {
                // The focused button is the one Enter presses; otherwise the default one.
                bool isDefault = buttonFocused ? c == focus : GetDlgCtrlID(c) == defaultId;
                DrawButton(dc, r, TextOf(c), isDefault, c == focus, enabled);
            }
        }
        if (captionFont) SelectObject(dc, captionFont);
    }

    bool Input(const OverlayInput& in) override {
        // Once the window is destroyed, a modal layer still claims input until its loop sees it
        // ended, while a modeless one lets input through.
        if (!IsWindow(dialog_)) return modal_;
        switch (in.message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            // A click outside is claimed by a modal dialog and left to whatever lies beneath when
            // modeless.
            if (!Inside(Outer(), in.point)) return modal_;
            if (in.message == WM_LBUTTONDOWN && HasCloseBox() && Inside(CloseBox(Outer()), in.point)) {
                SendMessageA(dialog_, WM_CLOSE, 0, 0);  // answers as Cancel
                return true;
            }
            HWND hit = nullptr;
            // Where controls overlap, the last one in DialogControls order wins, because hit keeps
            // being overwritten.
            for (HWND c : qplatform::DialogControls(dialog_))
                if ((GetWindowLongPtrA(c, GWL_STYLE) & WS_VISIBLE) && Inside(ControlRect(c), in.point)) hit = c;
            if (in.message == WM_RBUTTONDOWN) {
                HWND target = hit ? hit : dialog_;
                RECT r{};
                GetClientRect(target, &r);
                // The context menu is placed at the middle of the clicked control, or of the
                // dialog, rather than at the click, in the screen coordinates WM_CONTEXTMENU
                // carries.
                POINT screen{r.right / 2, r.bottom / 2};
                ClientToScreen(target, &screen);
                SendMessageA(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), MAKELPARAM(screen.x, screen.y));
                return true;
            }
            // A disabled control takes the click without reacting, and only edits and buttons
            // receive the focus.
            if (hit && IsWindowEnabled(hit)) {
                const Control kind = KindOf(hit);
                if (kind == Control::Edit || kind == Control::Button) SetFocus(hit);
                if (kind == Control::Edit) PlaceCaret(hit, in.point.x, in.shift);
                if (kind == Control::Button) SendMessageA(hit, BM_CLICK, 0, 0);
            }
            return true;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MOUSEMOVE:
            // Release and movement are claimed over the frame, and everywhere while modal, so the
            // page beneath sees none of them.
            return modal_ || Inside(Outer(), in.point);
        case WM_KEYDOWN:
        case WM_CHAR:
            // A modeless dialog takes keys only while its window or one of its children has the
            // focus; otherwise they go on to the page.
            if (!modal_ && !HasFocus()) return false;
            if (in.message == WM_KEYDOWN) Key(in.key, in.shift, in.ctrl);
            else Char((char)in.key);
            return true;
        default:
            return modal_;
        }
    }

    // A modeless layer is never Done; DropClosedDialogs removes it once its window is gone.
    bool Done() const override { return modal_ && IsDialogEnded(dialog_, nullptr); }
    // Ends the dialog with IDCANCEL, as the close box and Escape do, when the modal loop is left
    // early.
    void Dismiss() override {
        if (!IsDialogEnded(dialog_, nullptr)) EndDialog(dialog_, IDCANCEL);
    }
    bool Visible() const override { return IsWindow(dialog_) && IsWindowVisible(dialog_); }

private:
    // What an edit shows of its selection and caret, in the order its text is drawn.
    static FieldState Field(HWND edit) {
        // EM_GETSEL writes both ends through the pointers it is given.
        DWORD start = 0, end = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return FieldState{start, end, qplatform::EditCaret(edit)};
    }

    // A click in an edit puts its caret there (with Shift, the selection grows to it).
    void PlaceCaret(HWND edit, int x, bool shift) {
        std::string text = TextOf(edit);
        if (char mark = (char)SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0)) text.assign(text.size(), mark);
        const FieldState field = Field(edit);
        // Measures with the dialog's font on the desktop's measuring context, as Draw shows it, so
        // the click maps to the character that is seen.
        HGDIOBJ old = SelectObject(Measuring(), qplatform::DialogFont(dialog_));
        const size_t at = FieldIndexAt(Measuring(), ControlRect(edit), text, field.caret, x);
        SelectObject(Measuring(), old);
        // The anchor is the end of the selection away from the caret: with 2..6 selected and the
        // caret at 6, a Shift-click at index 3 selects 2..3.
        const size_t anchor = field.caret == field.selectionStart ? field.selectionEnd : field.selectionStart;
        SendMessageA(edit, EM_SETSEL, shift ? anchor : at, (LPARAM)at);
    }

    // A caption with a system menu has its close box.
    bool HasCloseBox() const {
        const LONG_PTR style = GetWindowLongPtrA(dialog_, GWL_STYLE);
        // WS_CAPTION is two style bits, so both must be present; WS_SYSMENU without a full caption
        // gives no close box.
        return (style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU);
    }

    bool HasFocus() const {
        HWND f = GetFocus();
        return f && (f == dialog_ || IsChild(dialog_, f));
    }

    RECT Outer() const {
        RECT client{};
        GetClientRect(dialog_, &client);
        // The frame is the client area plus a one-pixel border on each side and the caption bar,
        // centred in the picture: a 200x100 client gives a box of 202 by 102 + kCaptionHeight.
        return Centered(Picture(), client.right + 2, client.bottom + kCaptionHeight + 2);
    }

    RECT ControlRect(HWND c) const {
        RECT outer = Outer();
        RECT r{};
        GetWindowRect(c, &r);
        POINT tl{r.left, r.top};
        ScreenToClient(dialog_, &tl);
        // Shifts the control past the frame's border and caption bar, keeping the size of its
        // window rectangle.
        int x = outer.left + 1 + tl.x, y = outer.top + 1 + kCaptionHeight + tl.y;
        return RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    }

    void Key(WPARAM key, bool shift, bool ctrl) {
        HWND focus = GetFocus();
        const bool edit = focus && IsChild(dialog_, focus) && KindOf(focus) == Control::Edit;
        // Caret and Delete keys go to the edit as key-downs without Shift, which the edit reads
        // itself.
        if (edit && (key == kVkLeft || key == kVkRight || key == kVkHome || key == kVkEnd || key == kVkDelete)) {
            SendMessageA(focus, WM_KEYDOWN, key, 0);  // the edit reads Shift itself
        } else if (edit && key == kVkA && ctrl) {
            // Sent as 0x01, the character Ctrl+A produces, which the edit treats as select all.
            SendMessageA(focus, WM_CHAR, 0x01, 1);  // Ctrl+A's character: select all
        } else if (key == kVkTab) {
            // WM_NEXTDLGCTL with wParam 1 moves to the previous control and with 0 to the next.
            SendMessageA(dialog_, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        } else if (key == kVkReturn) {
            // Enter clicks a focused button of this dialog; otherwise it presses the default
            // button by its id.
            if (focus && IsChild(dialog_, focus) && KindOf(focus) == Control::Button)
                SendMessageA(focus, BM_CLICK, 0, 0);
            else
                qplatform::PressDialogButton(dialog_, LOWORD(SendMessageA(dialog_, DM_GETDEFID, 0, 0)));
        } else if (key == kVkEscape) {
            qplatform::PressDialogButton(dialog_, IDCANCEL);
        } else if (key == kVkBack) {
            // Backspace goes through Char as '\b', so the focused edit handles it as a typed
            // character.
            Char('\b');
        }
    }

    void Char(char ch) {
        HWND focus = GetFocus();
        if (!focus || !IsChild(dialog_, focus)) return;
        // A focused button takes only the space bar, which clicks it; any other character is
        // dropped.
        if (KindOf(focus) == Control::Button) {
            if (ch == ' ') SendMessageA(focus, BM_CLICK, 0, 0);
            return;
        }
        // The unsigned char cast keeps characters above 127 from sign-extending into a huge
        // WPARAM.
        SendMessageA(focus, WM_CHAR, (WPARAM)(unsigned char)ch, 1);
    }

    HWND dialog_;
    bool modal_;
};

}  // namespace

void InteractiveDesktop::DialogShown(HWND dialog) {
    // Only the creating thread draws, so a call from any other thread is handed to `elsewhere`.
    if (OtherThread()) return elsewhere_.DialogShown(dialog);
    // Drawn while shown; a modal one is taken over by its loop.
    for (const auto& layer : modeless_)
        if (static_cast<DialogLayer*>(layer.get())->Dialog() == dialog) return;
    modeless_.push_back(std::make_shared<DialogLayer>(*this, dialog, false));
}
void InteractiveDesktop::RunModalDialog(HWND dialog) {
    // A dialog first shown modeless and then run modally is taken off the modeless list, so it is
    // not drawn twice or handed input twice.
    if (OtherThread()) return elsewhere_.RunModalDialog(dialog);
    // A modal dialog is no modeless one.
    modeless_.erase(std::remove_if(modeless_.begin(), modeless_.end(),
                                   [dialog](const std::shared_ptr<Layer>& l) {
                                       return static_cast<DialogLayer*>(l.get())->Dialog() == dialog;
                                   }),
                    modeless_.end());
    // The layer lives on this stack frame; Run takes it back out of modal_ before returning.
    DialogLayer layer(*this, dialog, true);
    Run(layer);
}
// Runs at the start of each Draw; until then, Visible already hides a dialog whose window is
// destroyed.
void InteractiveDesktop::DropClosedDialogs() {
    modeless_.erase(std::remove_if(modeless_.begin(), modeless_.end(),
                                   [](const std::shared_ptr<Layer>& l) {
                                       return !IsWindow(static_cast<DialogLayer*>(l.get())->Dialog());
                                   }),
                    modeless_.end());
}


}  // namespace host
