// The text of a one-line edit field with its caret and selection, as the keyboard and
// the mouse change it: what the dialogs' edit control and the drawn save dialog's name
// field share.
#pragma once

#include <cstddef>
#include <string>

namespace qplatform {

class EditLine {
public:
    explicit EditLine(size_t limit = 30000) : limit_(limit) {}

    const std::string& Text() const { return text_; }
    // The whole text replaced; the caret goes to its start, nothing selected.
    void SetText(const std::string& text);
    size_t Limit() const { return limit_; }
    // Text already longer stays; only what is typed or pasted is held to it.
    void SetLimit(size_t limit) { limit_ = limit; }

    // Where a selection started and where the caret is (the selection's other end).
    size_t Anchor() const { return anchor_; }
    size_t Caret() const { return caret_; }
    size_t SelectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    size_t SelectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    // Selects from `anchor` to `caret`, each kept inside the text.
    void Select(size_t anchor, size_t caret);
    void SelectAll() { Select(0, text_.size()); }

    enum class Move { Left, Right, Home, End };
    // Moves the caret; with `extend` the selection grows or shrinks with it, otherwise a
    // selection collapses (Left and Right to its own start or end).
    void MoveCaret(Move move, bool extend);
    // Puts the caret before character `index` (the mouse); `extend` as for MoveCaret.
    void PlaceCaret(size_t index, bool extend);

    // Replaces the selection by as much of `text` as the limit leaves room for.
    void Replace(const std::string& text);
    // Backspace and Delete: the selection, or the character before or after the caret.
    void DeleteBack();
    void DeleteForward();

private:
    std::string text_;
    size_t limit_;
    size_t anchor_ = 0;
    size_t caret_ = 0;
};

}  // namespace qplatform
