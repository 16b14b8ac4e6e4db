// The context menus of the two video modules, as one table with both languages'
// texts: the modules give their own command ids, the English and the Japanese menu
// carry the same ids and flags. Items follow their popup; MF_END marks the last item
// of each level.
#pragma once

#include <array>
#include <cstddef>

#include "desktop/menu.h"

namespace quelix_menus {

struct ContextMenuIds {
    UINT nQboxNew;
    UINT nQboxEnable;
    UINT nQboxDisable;
    UINT nImageInfoShow;
    UINT nTextWhite;
    UINT nTextBlack;
    UINT nSaveAsFile;
    UINT nAmbientLevel1;  // levels 1 to 5 in a row
    UINT nFocusLevel0;    // levels 0 to 9 in a row
    UINT nQualityLevel0;  // levels 0 to 9 in a row
};

struct MenuItem {
    UINT flags;
    UINT id;
    const char* english;
    const char* japanese;
};

inline constexpr size_t FULL_MENU_ITEMS = 40;
inline constexpr size_t SHORT_MENU_ITEMS = 8;

namespace detail {

inline constexpr const char* kLevelEnglish[10] = {"Level 0", "Level 1", "Level 2", "Level 3", "Level 4",
                                                  "Level 5", "Level 6", "Level 7", "Level 8", "Level 9"};
// The blank between the word and the digit is an ordinary space.
inline constexpr const char* kLevelJapanese[10] = {"レベル 0", "レベル 1", "レベル 2", "レベル 3", "レベル 4",
                                                   "レベル 5", "レベル 6", "レベル 7", "レベル 8", "レベル 9"};

template <size_t N>
struct Builder {
    std::array<MenuItem, N> items{};
    size_t n = 0;
    constexpr void Add(UINT flags, UINT id, const char* en, const char* jp) { items[n++] = {flags, id, en, jp}; }
    // Levels first..last of a popup, with ids from `id` on; the last closes the popup.
    constexpr void Levels(int first, int last, UINT id) {
        for (int level = first; level <= last; ++level)
            Add(level == last ? MF_END : 0, id + UINT(level - first), kLevelEnglish[level], kLevelJapanese[level]);
    }
    // Both menus open with the popup and its Image Info. submenu.
    constexpr void ImageInfo(const ContextMenuIds& ids) {
        Add(MF_POPUP | MF_END, 0, "Popup", "Popup");
        Add(MF_POPUP, 0, "Image Info.", "ビデオ情報");
        Add(0, ids.nImageInfoShow, "Show", "表示");
        Add(MF_POPUP | MF_END, 0, "Color", "文字色");
        Add(0, ids.nTextWhite, "White", "白");
        Add(MF_CHECKED | MF_END, ids.nTextBlack, "Black", "黒");
    }
    constexpr void SaveAsFile(const ContextMenuIds& ids) {
        Add(MF_SEPARATOR, 0, nullptr, nullptr);
        Add(MF_END, ids.nSaveAsFile, "Save As File", "ファイルに保存");
    }
};

}  // namespace detail

// Image Info., Quality Box, Focus Sensitivity, Image Quality, Save As File.
constexpr std::array<MenuItem, FULL_MENU_ITEMS> FullContextMenu(const ContextMenuIds& ids) {
    detail::Builder<FULL_MENU_ITEMS> b;
    b.ImageInfo(ids);
    b.Add(MF_POPUP, 0, "Quality Box", "フォーカスエリア設定");
    b.Add(0, ids.nQboxNew, "New QBOX", "新規作成");
    b.Add(0, ids.nQboxEnable, "Enable QBOX", "表示");
    b.Add(0, ids.nQboxDisable, "Disable QBOX", "非表示");
    b.Add(MF_POPUP | MF_END, 0, "Ambient Level", "外部の画質");
    b.Levels(1, 5, ids.nAmbientLevel1);
    b.Add(MF_POPUP, 0, "Focus Sensitivity", "フォーカス感度");
    b.Levels(0, 9, ids.nFocusLevel0);
    b.Add(MF_POPUP, 0, "Image Quality", "画質");
    b.Levels(0, 9, ids.nQualityLevel0);
    b.SaveAsFile(ids);
    return b.items;
}

// Image Info. and Save As File only.
constexpr std::array<MenuItem, SHORT_MENU_ITEMS> ShortContextMenu(const ContextMenuIds& ids) {
    detail::Builder<SHORT_MENU_ITEMS> b;
    b.ImageInfo(ids);
    b.SaveAsFile(ids);
    return b.items;
}

// One language's items of a menu table.
template <size_t N>
constexpr std::array<qplatform::MenuItemResource, N> InLanguage(const std::array<MenuItem, N>& items, bool japanese) {
    std::array<qplatform::MenuItemResource, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = {items[i].flags, items[i].id, japanese ? items[i].japanese : items[i].english};
    return out;
}

// A module's four context menus: the full and the short one in English and Japanese.
template <const ContextMenuIds& kIds>
struct ContextMenuSet {
    static constexpr auto kFullEn = InLanguage(FullContextMenu(kIds), false);
    static constexpr auto kFullJp = InLanguage(FullContextMenu(kIds), true);
    static constexpr auto kShortEn = InLanguage(ShortContextMenu(kIds), false);
    static constexpr auto kShortJp = InLanguage(ShortContextMenu(kIds), true);

    static constexpr std::array<qplatform::MenuResource, 4> Resources(UINT full, UINT fullJp, UINT shortEn,
                                                                       UINT shortJp) {
        return {{{full, kFullEn.data(), kFullEn.size()},
                 {fullJp, kFullJp.data(), kFullJp.size()},
                 {shortEn, kShortEn.data(), kShortEn.size()},
                 {shortJp, kShortJp.data(), kShortJp.size()}}};
    }
};

}  // namespace quelix_menus
