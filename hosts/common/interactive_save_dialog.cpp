// The drawn save dialog: a typed path and a type from its filter.
#include "interactive_drawing.h"

#include <sys/stat.h>

#include "desktop/desktop.h"
#include "desktop/edit_line.h"

namespace host {

namespace {

using namespace drawn;

constexpr size_t kMaxPath = 259;

// Holds the name field, the filter pairs, the chosen filter, the focus among the four controls and
// the result. GetSaveFileName may run the same layer several times, calling Reopen between runs,
// so the typed name and chosen type carry over.
class SaveLayer : public InteractiveDesktop::Layer {
public:
    SaveLayer(InteractiveDesktop& desktop, const qplatform::SaveFileRequest& request)
        : Layer(desktop), name_(kMaxPath), title_(request.title.empty() ? "Save As" : request.title) {
        // The initial name selected: what is typed replaces it.
        name_.SetText(request.initialName);
        name_.SelectAll();
        // `filter` is a flat list of description/pattern pairs, and a trailing unpaired entry is
        // dropped. {"Text", "*.txt", "All", "*.*"} gives two filters.
        for (size_t i = 0; i + 1 < request.filter.size(); i += 2)
            filters_.push_back({request.filter[i], request.filter[i + 1]});
        // `filterIndex` counts from 1. A value of 0 or one past the end keeps the first filter.
        if (request.filterIndex >= 1 && request.filterIndex <= filters_.size()) filter_ = request.filterIndex - 1;
    }

    // IDOK with the typed name, IDCANCEL, or 0 while open.
    int Result() const { return result_; }
    const std::string& Name() const { return name_.Text(); }
    // Clearing the result makes Done false again, so the next Run shows the dialog with its state
    // kept.
    void Reopen() { result_ = 0; }
    DWORD FilterIndex() const { return (DWORD)filter_ + 1; }
    // The extension of the chosen type ("*.qlx" gives "qlx"); `fallback` for a type without one.
    std::string Extension(const std::string& fallback) const {
        if (filter_ >= filters_.size()) return fallback;
        const std::string& pattern = filters_[filter_].pattern;
        // "*.txt;*.text" yields "txt;*.text", which holds ';' and so gives the fallback. "*.*"
        // yields "*", which also gives the fallback. A pattern not starting with "*." gives an
        // empty string and the fallback.
        std::string ext = pattern.rfind("*.", 0) == 0 ? pattern.substr(2) : std::string();
        return ext.empty() || ext.find_first_of("*?;") != std::string::npos ? fallback : ext;
    }

    void Draw(HDC dc) override {
        Layout l = Lay();
        DrawFrame(dc, l.outer, title_);
        Text(dc, l.nameLabel.left, l.nameLabel.top, "File name:", kText);
        DrawField(dc, l.name, name_.Text(), FieldState{name_.SelectionStart(), name_.SelectionEnd(), name_.Caret()},
                  focus_ == kName);
        Text(dc, l.typeLabel.left, l.typeLabel.top, "Save as type:", kText);
        Fill(dc, l.type, kFace);
        Border(dc, l.type, focus_ == kType ? kHighlight : kBorder);
        if (filter_ < filters_.size()) Text(dc, l.type.left + 4, l.type.top + 5, filters_[filter_].description, kText);
        // The arrow says the type can be changed (a click or Up/Down).
        int ax = l.type.right - 14, ay = (l.type.top + l.type.bottom) / 2 - 2;
        for (int d = 0; d < 4; ++d) Line(dc, POINT{ax + d, ay + d}, POINT{ax + 8 - d, ay + d}, kText);
        // Save is drawn as the default whenever Cancel lacks the focus, which matches what Press
        // does on Enter.
        DrawButton(dc, l.save, "Save", focus_ != kCancel, focus_ == kSave);
        DrawButton(dc, l.cancel, "Cancel", focus_ == kCancel, focus_ == kCancel);
    }

    bool Input(const OverlayInput& in) override {
        if (in.message == WM_LBUTTONDOWN) {
            Layout l = Lay();
            if (Inside(l.name, in.point)) {
                focus_ = kName;
                // A click puts the caret before the character under the pointer. With Shift held
                // the selection is extended to that point.
                name_.PlaceCaret(FieldIndexAt(Measuring(), l.name, name_.Text(), name_.Caret(), in.point.x), in.shift);
            } else if (Inside(l.type, in.point)) {
                focus_ = kType;
                // Each click on the type box moves to the next type, wrapping from the last to the
                // first.
                NextType(1);
            } else if (Inside(l.save, in.point)) {
                Save();
            } else if (Inside(l.cancel, in.point)) {
                result_ = IDCANCEL;
            }
        } else if (in.message == WM_KEYDOWN) {
            if (in.key == kVkTab) {
                // Shift+Tab adds kFields-1 modulo kFields, which steps back one: from kName (0)
                // the focus goes to kCancel (3).
                focus_ = (focus_ + (in.shift ? kFields - 1 : 1)) % kFields;
                if (focus_ == kName) name_.SelectAll();  // as a dialog's own fields do
            }
            else if (in.key == kVkEscape) result_ = IDCANCEL;
            else if (in.key == kVkReturn) Press();
            else if (focus_ == kName) EditKey(in);
            else if (focus_ == kType && (in.key == kVkDown || in.key == kVkUp)) NextType(in.key == kVkDown ? 1 : -1);
        } else if (in.message == WM_CHAR) {
            const auto ch = (unsigned char)in.key;
            // Characters below 0x20, such as the characters of Backspace, Tab and Enter, are not
            // typed into the name. Those keys are handled in WM_KEYDOWN instead.
            if (focus_ == kName && ch >= 0x20) name_.Replace(std::string(1, (char)ch));
            else if ((focus_ == kSave || focus_ == kCancel) && ch == ' ') Press();
        }
        return true;
    }

    bool Done() const override { return result_ != 0; }
    void Dismiss() override { result_ = IDCANCEL; }

private:
    enum Focus : int { kName, kType, kSave, kCancel, kFields };
    struct Filter {
        std::string description, pattern;
    };
    struct Layout {
        RECT outer, nameLabel, name, typeLabel, type, save, cancel;
    };

    Layout Lay() const {
        Layout l;
        const int width = std::max(300, std::min(440, (int)Picture().cx)),
                  height = 2 + kCaptionHeight + kPad + 26 + 8 + 26 + kPad + kButtonHeight + kPad;
        l.outer = Centered(Picture(), width, height);
        const int x = l.outer.left + 1 + kPad, labelWidth = 100;
        int y = l.outer.top + 1 + kCaptionHeight + kPad;
        const int right = l.outer.right - 1 - kPad;
        // The label starts 4 pixels below the field's top so that its text lines up with the
        // field's text.
        l.nameLabel = RECT{x, y + 4, x + labelWidth, y + 22};
        l.name = RECT{x + labelWidth, y, right, y + 26};
        y += 26 + 8;
        l.typeLabel = RECT{x, y + 4, x + labelWidth, y + 22};
        l.type = RECT{x + labelWidth, y, right, y + 26};
        y += 26 + kPad;
        // Cancel sits at the right edge and Save sits 8 pixels to its left.
        l.cancel = RECT{right - kButtonWidth, y, right, y + kButtonHeight};
        l.save = RECT{l.cancel.left - 8 - kButtonWidth, y, l.cancel.left - 8, y + kButtonHeight};
        return l;
    }

    void NextType(int step) {
        if (filters_.empty()) return;
        const size_t n = filters_.size();
        // Stepping back adds n-1, which moves back one modulo n. With 3 types at 0, a step of -1
        // gives (0+3+2) % 3 = 2.
        filter_ = (filter_ + n + (size_t)(step < 0 ? n - 1 : 1)) % n;
    }

    // Enter: Cancel when it has the focus, otherwise Save.
    void Press() {
        if (focus_ == kCancel) result_ = IDCANCEL;
        else Save();
    }

    void Save() {
        // With an empty name, Save leaves the dialog open.
        if (!name_.Text().empty()) result_ = IDOK;
    }

    // The name field's keys: caret, selection and deleting.
    void EditKey(const OverlayInput& in) {
        using Move = qplatform::EditLine::Move;
        switch (in.key) {
        case kVkBack: name_.DeleteBack(); break;
        case kVkDelete: name_.DeleteForward(); break;
        case kVkLeft: name_.MoveCaret(Move::Left, in.shift); break;
        case kVkRight: name_.MoveCaret(Move::Right, in.shift); break;
        case kVkHome: name_.MoveCaret(Move::Home, in.shift); break;
        case kVkEnd: name_.MoveCaret(Move::End, in.shift); break;
        // Only Ctrl+A is handled here; a plain A arrives as WM_CHAR and is typed.
        case kVkA:
            if (in.ctrl) name_.SelectAll();
            break;
        default: break;
        }
    }

    qplatform::EditLine name_;
    std::string title_;
    std::vector<Filter> filters_;
    size_t filter_ = 0;
    int focus_ = kName;
    int result_ = 0;
};

}  // namespace

bool InteractiveDesktop::GetSaveFileName(const qplatform::SaveFileRequest& request, std::string* path,
                                         DWORD* filterIndex) {
    if (OtherThread()) return elsewhere_.GetSaveFileName(request, path, filterIndex);
    SaveLayer layer(*this, request);
    // Each pass shows the dialog. Cancel, Escape or a dismissal ends the call with false and
    // leaves `path` untouched.
    for (;;) {
        Run(layer);
        if (layer.Result() != IDOK) return false;
        // A name without extension gets the chosen type's, as the system's dialog does.
        std::string chosen = qplatform::WithDefaultExtension(
            layer.Name(), request.defaultExtension.empty() ? std::string() : layer.Extension(request.defaultExtension));
        struct stat st{};
        // The overwrite question is asked only when the request wants it and stat finds something
        // at the path. Any answer but Yes sends the user back to the dialog.
        if (qplatform::AsksBeforeReplacing(request) && stat(chosen.c_str(), &st) == 0 &&
            MessageBox(request.owner, qplatform::OverwriteQuestion(chosen), request.title.empty() ? "Save As" : request.title,
                       MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            layer.Reopen();  // back to the dialog for another name
            continue;
        }
        *path = chosen;
        // `filterIndex` is optional and is written only on success, counting from 1.
        if (filterIndex) *filterIndex = layer.FilterIndex();
        return true;
    }
}

}  // namespace host
