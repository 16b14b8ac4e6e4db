// The one-line edit model: caret, selection, typing over it, deleting, and the limit.
#include "desktop/edit_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Move = qplatform::EditLine::Move;

// One step: a move (with or without Shift), a click before a character, typed text,
// Backspace, Delete or select all.
struct Step {
    // Each step reads only the fields it needs: move for kMove and kShiftMove, index for the two
    // clicks, text for kType.
    enum Kind { kMove, kShiftMove, kClick, kShiftClick, kType, kBack, kDelete, kAll } kind;
    Move move = Move::Left;
    size_t index = 0;
    std::string text;
};
// Short builders, so each case's steps read like keystrokes.
Step M(Move m) { return Step{Step::kMove, m, 0, {}}; }
Step SM(Move m) { return Step{Step::kShiftMove, m, 0, {}}; }
Step Click(size_t i) { return Step{Step::kClick, Move::Left, i, {}}; }
Step ShiftClick(size_t i) { return Step{Step::kShiftClick, Move::Left, i, {}}; }
Step T(const char* t) { return Step{Step::kType, Move::Left, 0, t}; }
Step Back() { return Step{Step::kBack, Move::Left, 0, {}}; }
Step Del() { return Step{Step::kDelete, Move::Left, 0, {}}; }
Step All() { return Step{Step::kAll, Move::Left, 0, {}}; }

TEST(EditLineTest, KeysAndClicksMoveTheCaretSelectAndEditLikeADesktopField) {
    // Each case starts from "image" under its own limit, optionally all selected. It lists the
    // expected text, selection range and caret after its steps.
    struct Case {
        const char* name;
        size_t limit;
        bool startSelected;
        std::vector<Step> steps;
        const char* text;
        size_t selectionStart, selectionEnd, caret;
    } cases[] = {
        {"typing replaces the selected text", 100, true, {T("frame1")}, "frame1", 6, 6, 6},
        {"set text puts the caret at the start", 100, false, {T("x")}, "ximage", 1, 1, 1},
        {"End, Shift+Left twice, type", 100, false, {M(Move::End), SM(Move::Left), SM(Move::Left), T("X")}, "imaX", 4, 4, 4},
        {"Shift+Left past the start stays", 100, false, {M(Move::Right), SM(Move::Left), SM(Move::Left)}, "image", 0, 1, 0},
        {"Left collapses a selection to its start", 100, true, {M(Move::Left), T("a")}, "aimage", 1, 1, 1},
        {"Right collapses a selection to its end", 100, true, {M(Move::Right), T("s")}, "images", 6, 6, 6},
        {"Home, Delete, Right, Delete", 100, false, {M(Move::End), M(Move::Home), Del(), M(Move::Right), Del()}, "mge", 1, 1, 1},
        {"Backspace takes the selection", 100, true, {Back()}, "", 0, 0, 0},
        {"Backspace at the start does nothing", 100, false, {Back()}, "image", 0, 0, 0},
        {"Delete at the end does nothing", 100, false, {M(Move::End), Del()}, "image", 5, 5, 5},
        {"Shift+Home from the end selects all", 100, false, {M(Move::End), SM(Move::Home)}, "image", 0, 5, 0},
        {"select all then type", 100, false, {All(), T("z")}, "z", 1, 1, 1},
        {"a click places the caret", 100, true, {Click(2), T("-")}, "im-age", 3, 3, 3},
        {"Shift+click selects from the caret", 100, false, {Click(1), ShiftClick(4), T("_")}, "i_e", 2, 2, 2},
        {"a click past the end stops at the end", 100, false, {Click(50)}, "image", 5, 5, 5},
        {"the limit refuses more", 7, false, {M(Move::End), T("1234")}, "image12", 7, 7, 7},
        {"a full field refuses a character", 5, false, {M(Move::End), T("x")}, "image", 5, 5, 5},
        {"a full field takes one over its selection", 5, false, {SM(Move::Right), T("xy")}, "xmage", 1, 1, 1},
    };
    // Example: "End, Shift+Left twice, type" puts the caret at 5, selects 3 to 5 ("ge"), and X
    // replaces it, giving "imaX" with the caret at 4. Under limit 5, "a full field takes one over
    // its selection" selects one character, so only the "x" of "xy" fits: "xmage".
    for (const Case& c : cases) {
        // Names the failing case in gtest's output.
        SCOPED_TRACE(c.name);
        qplatform::EditLine line(c.limit);
        // SetText leaves the caret at 0 with nothing selected, as the second case shows by typing
        // "x" in front.
        line.SetText("image");
        if (c.startSelected) line.SelectAll();
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case Step::kMove: line.MoveCaret(s.move, false); break;
            case Step::kShiftMove: line.MoveCaret(s.move, true); break;
            // A click index past the text stops at its end: Click(50) gives 5.
            case Step::kClick: line.PlaceCaret(s.index, false); break;
            case Step::kShiftClick: line.PlaceCaret(s.index, true); break;
            // Typing replaces the selection and inserts only as many characters as the limit
            // leaves room for: limit 7 takes "12" of "1234".
            case Step::kType: line.Replace(s.text); break;
            case Step::kBack: line.DeleteBack(); break;
            case Step::kDelete: line.DeleteForward(); break;
            case Step::kAll: line.SelectAll(); break;
            }
        }
        EXPECT_EQ(line.Text(), c.text);
        EXPECT_EQ(line.SelectionStart(), c.selectionStart);
        EXPECT_EQ(line.SelectionEnd(), c.selectionEnd);
        // The caret need not equal SelectionEnd: after Right then Shift+Left the selection is 0 to
        // 1 with the caret at 0, and a further Shift+Left stays there.
        EXPECT_EQ(line.Caret(), c.caret);
    }
}

}  // namespace
