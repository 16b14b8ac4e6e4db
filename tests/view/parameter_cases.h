// Parameters responses and what they leave in a video window's full menu and overlay:
// one table for the plug-in's view and the video control, each with its own ids.
#pragma once

#include <algorithm>
#include <vector>

#include "view/common/parameter_marks.h"

namespace parameter_cases {

enum class Group { QboxEnable, QboxDisable, Show, White, Black, Ambient, Focus, Quality };

struct Mark {
    Group group;
    int index = 0;  // the level's place in its popup: Ambient Level 1 is 0
};

struct Case {
    const char* name;
    bool older;  // the server's version is not 1.2
    int qbox, ambient, focus, quality, overlay, color;
    const char* caption;
    std::vector<Mark> checked;  // every checked item of the full menu
    int showText;               // after the first response of the window's life
    int overlayItems;
    int textColor;
    const char* title;
};

inline const std::vector<Case>& Cases() {
    using G = Group;
    static const std::vector<Case> cases = {
        {"1.2 server", false, 0, 3, 5, 7, 0x0E, 1, "A&#66;C",
         {{G::QboxDisable}, {G::White}, {G::Show}, {G::Ambient, 2}, {G::Focus, 5}, {G::Quality, 7}}, 1, 6, 0xFFFFFF,
         "ABC"},
        {"1.0 server", true, 0, 3, 5, 7, 0x0E, 1, "Lobby",
         {{G::QboxDisable}, {G::Black}, {G::Ambient, 2}, {G::Focus, 5}, {G::Quality, 7}}, 0, 1, 0, ""},
        {"1.2 black, no overlay", false, 1, 1, 0, 9, 0, 0, "R&D",
         {{G::QboxEnable}, {G::Black}, {G::Ambient, 0}, {G::Focus, 0}, {G::Quality, 9}}, 0, 0, 0, "R&D"},
        // Values outside a group uncheck it and mark nothing, never an item of another group.
        {"values outside the groups", false, 1, 0x100, 10, 10, 7, 0, "",
         {{G::QboxEnable}, {G::Black}, {G::Show}}, 1, 7, 0, ""},
        {"negative values", false, 1, 0xFF, -1, -3, 7, 0, "",
         {{G::QboxEnable}, {G::Black}, {G::Show}}, 1, 7, 0, ""},
    };
    return cases;
}

// The ids the marks name in a window's menu, in ascending order.
inline std::vector<UINT> Ids(const ParameterMenuIds& ids, const std::vector<Mark>& marks) {
    std::vector<UINT> out;
    for (const Mark& m : marks) {
        switch (m.group) {
        case Group::QboxEnable: out.push_back(ids.nQboxEnable); break;
        case Group::QboxDisable: out.push_back(ids.nQboxDisable); break;
        case Group::Show: out.push_back(ids.nImageInfoShow); break;
        case Group::White: out.push_back(ids.nTextWhite); break;
        case Group::Black: out.push_back(ids.nTextBlack); break;
        case Group::Ambient: out.push_back(ids.nAmbientLevel1 + UINT(m.index)); break;
        case Group::Focus: out.push_back(ids.nFocusLevel0 + UINT(m.index)); break;
        case Group::Quality: out.push_back(ids.nQualityLevel0 + UINT(m.index)); break;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace parameter_cases
