/*
 * Keeps a one-line text with an anchor and a caret, and every change ends in one of two calls.
 * Moves and clicks end in Select, which clamps both ends to the text. Typing and deleting end in
 * Replace, which swaps the selection for text cut to the limit and then collapses the caret after
 * it.
 */
#include "desktop/edit_line.h"

#include <algorithm>

namespace qplatform {

void EditLine::SetText(const std::string& text) {
    text_ = text;
    anchor_ = caret_ = 0;
}

void EditLine::Select(size_t anchor, size_t caret) {
    anchor_ = std::min(anchor, text_.size());
    caret_ = std::min(caret, text_.size());
}

void EditLine::MoveCaret(Move move, bool extend) {
    size_t to = caret_;
    switch (move) {
    case Move::Left:
        // Without extend, a selection collapses to its left end instead of moving: anchor 5 and
        // caret 2 give caret 2 with nothing selected.
        if (!extend && anchor_ != caret_) to = SelectionStart();
        else if (to > 0) --to;
        break;
    case Move::Right:
        if (!extend && anchor_ != caret_) to = SelectionEnd();
        else if (to < text_.size()) ++to;
        break;
    case Move::Home: to = 0; break;
    case Move::End: to = text_.size(); break;
    }
    PlaceCaret(to, extend);
}

void EditLine::PlaceCaret(size_t index, bool extend) { Select(extend ? anchor_ : index, index); }

void EditLine::Replace(const std::string& text) {
    const size_t start = SelectionStart(), end = SelectionEnd();
    const size_t kept = text_.size() - (end - start);
    // kept is the text outside the selection. With limit 10, an 8-character text and 3 selected,
    // kept is 5 and room is 5, so typing "abcdefg" adds "abcde".
    const size_t room = kept < limit_ ? limit_ - kept : 0;
    const std::string added = text.substr(0, room);
    // A selection is taken away only for what replaces it, as a full field takes nothing.
    if (added.empty() && !text.empty()) return;
    text_.replace(start, end - start, added);
    anchor_ = caret_ = start + added.size();
}

void EditLine::DeleteBack() {
    // With nothing selected, the character before the caret becomes the selection, so Replace with
    // empty text removes it; at position 0 Replace changes nothing.
    if (anchor_ == caret_ && caret_ > 0) anchor_ = caret_ - 1;
    Replace(std::string());
}

void EditLine::DeleteForward() {
    if (anchor_ == caret_ && caret_ < text_.size()) anchor_ = caret_ + 1;
    Replace(std::string());
}

}  // namespace qplatform
