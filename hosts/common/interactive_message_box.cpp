// The drawn message box: its text wrapped, its buttons in a row below.
#include "interactive_drawing.h"

#include "desktop/desktop.h"

namespace host {

namespace {

using namespace drawn;

// Holds the buttons that `type` asks for, which of them has the focus, the answer that Escape
// gives and the answer itself. MessageBox runs it with Run and reads Answer once Done turns true,
// which happens as soon as `answer_` is no longer 0.
class BoxLayer : public InteractiveDesktop::Layer {
public:
    BoxLayer(InteractiveDesktop& desktop, const std::string& text, const std::string& caption, UINT type)
        : Layer(desktop), text_(text), caption_(caption) {
        struct Choice {
            int id;
            const char* text;
        };
        static const Choice kOk[] = {{IDOK, "OK"}};
        static const Choice kOkCancel[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        static const Choice kAbortRetryIgnore[] = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
        static const Choice kYesNoCancel[] = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
        static const Choice kYesNo[] = {{IDYES, "Yes"}, {IDNO, "No"}};
        static const Choice kRetryCancel[] = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
        const Choice* choices = kOk;
        size_t count = 1;
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: choices = kOkCancel, count = 2; break;
        case MB_ABORTRETRYIGNORE: choices = kAbortRetryIgnore, count = 3; break;
        case MB_YESNOCANCEL: choices = kYesNoCancel, count = 3; break;
        case MB_YESNO: choices = kYesNo, count = 2; break;
        case MB_RETRYCANCEL: choices = kRetryCancel, count = 2; break;
        // Any type other than the five listed, MB_OK among them, keeps the single OK button.
        default: break;
        }
        for (size_t i = 0; i < count; ++i) {
            buttons_.push_back({choices[i].id, choices[i].text});
            // Only a box with a Cancel button gets an Escape answer this way, so Escape does
            // nothing in Abort/Retry/Ignore or Yes/No.
            if (choices[i].id == IDCANCEL) escape_ = IDCANCEL;
        }
        if (count == 1) escape_ = IDOK;  // a box with one button closes on Escape too
        // MB_DEFBUTTON2 gives index 1 and MB_DEFBUTTON3 gives index 2. A default past the last
        // button, such as DEFBUTTON3 with Yes/No (count 2), falls back to the first button.
        size_t def = (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
        focus_ = def < count ? def : 0;
    }

    int Answer() const { return answer_; }

    void Draw(HDC dc) override {
        // The layout is worked out again on every draw and every click from the current picture
        // size, so the box stays centred if the picture is resized.
        Layout layout = Lay();
        RECT client = DrawFrame(dc, layout.outer, caption_);
        int y = client.top + kPad;
        for (const std::string& line : layout.lines) {
            Text(dc, client.left + kPad, y, line, kText);
            y += layout.lineHeight;
        }
        for (size_t i = 0; i < buttons_.size(); ++i)
            DrawButton(dc, layout.buttons[i], buttons_[i].text, i == focus_, i == focus_);
    }

    bool Input(const OverlayInput& in) override {
        // A click that lands on no button changes nothing. Input returns true in every case, so
        // the box takes all input while it is shown.
        if (in.message == WM_LBUTTONDOWN) {
            Layout layout = Lay();
            for (size_t i = 0; i < buttons_.size(); ++i)
                if (Inside(layout.buttons[i], in.point)) answer_ = buttons_[i].id;
        } else if (in.message == WM_KEYDOWN) {
            if (in.key == kVkReturn) answer_ = buttons_[focus_].id;
            else if (in.key == kVkEscape && escape_) answer_ = escape_;
            else if (in.key == kVkTab || in.key == kVkRight) focus_ = (focus_ + (in.shift ? buttons_.size() - 1 : 1)) % buttons_.size();
            else if (in.key == kVkLeft) focus_ = (focus_ + buttons_.size() - 1) % buttons_.size();
        } else if (in.message == WM_CHAR && in.key == ' ') {
            answer_ = buttons_[focus_].id;
        }
        return true;
    }

    bool Done() const override { return answer_ != 0; }
    // Without an Escape answer the last button answers. Yes/No gives IDNO, and Abort/Retry/Ignore
    // gives IDIGNORE.
    void Dismiss() override { answer_ = escape_ ? escape_ : buttons_.back().id; }

private:
    struct Button {
        int id;
        std::string text;
    };
    struct Layout {
        RECT outer;
        std::vector<std::string> lines;
        int lineHeight;
        std::vector<RECT> buttons;
    };

    Layout Lay() const {
        Layout l;
        SIZE picture = Picture();
        // The wrap width is the picture width less the padding and 40, kept within 200..480. A
        // 400-wide picture gives 336, a 1000-wide one 480, and a 200-wide one 200.
        const int wrap = std::max(200, std::min(480, (int)picture.cx - 2 * kPad - 40));
        l.lines = Wrap(Measuring(), text_, wrap);
        // "Ag" has both an ascender and a descender, so its height covers any line.
        l.lineHeight = Measure(Measuring(), "Ag").cy;
        int textWidth = 0;
        for (const std::string& line : l.lines) textWidth = std::max(textWidth, (int)Measure(Measuring(), line).cx);
        // The row is the buttons at kButtonWidth each with 8-pixel gaps between them. Three
        // buttons give 3*88-8 = 256.
        const int row = (int)buttons_.size() * (kButtonWidth + 8) - 8;
        // The box is as wide as the widest of the text, the button row, the caption plus 24, and
        // 160. Padding on both sides and 2 for the border are added to that.
        int width = std::max({textWidth, row, (int)Measure(Measuring(), caption_).cx + 24, 160}) + 2 * kPad + 2;
        int height = 2 + kCaptionHeight + kPad + (int)l.lines.size() * l.lineHeight + kPad + kButtonHeight + kPad;
        l.outer = Centered(picture, width, height);
        // Centres the button row in the box.
        int x = l.outer.left + (width - row) / 2;
        int y = l.outer.bottom - 1 - kPad - kButtonHeight;
        for (size_t i = 0; i < buttons_.size(); ++i, x += kButtonWidth + 8)
            l.buttons.push_back(RECT{x, y, x + kButtonWidth, y + kButtonHeight});
        return l;
    }

    std::string text_;
    std::string caption_;
    std::vector<Button> buttons_;
    size_t focus_ = 0;
    int escape_ = 0;
    int answer_ = 0;
};

}  // namespace

int InteractiveDesktop::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    // A call from another thread is handed to `elsewhere_`, and its answer is returned as it
    // stands.
    if (OtherThread()) return elsewhere_.MessageBox(owner, text, caption, type);
    BoxLayer box(*this, text, caption, type);
    Run(box);
    return box.Answer();
}

}  // namespace host
