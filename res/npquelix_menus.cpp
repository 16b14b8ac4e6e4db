// Menus of the plug-in module: the full and the small context menu. Each menu is one
// table with both languages' texts, so the English and the Japanese menu carry the
// same ids and flags. Items follow their popup; MF_END marks the last item of each level.
#include <array>
#include <cstddef>

#include "desktop/menu.h"
#include "res/npquelix_resource.h"

namespace npquelix_res {

namespace {

using qplatform::MenuItemResource;

struct MenuItem {
    UINT flags;
    UINT id;
    const char* english;
    const char* japanese;
};

// One language's items of a menu table.
template <size_t N>
constexpr std::array<MenuItemResource, N> InLanguage(const MenuItem (&items)[N], bool japanese) {
    std::array<MenuItemResource, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = {items[i].flags, items[i].id, japanese ? items[i].japanese : items[i].english};
    return out;
}

// A level item, and the ten of a 0-9 popup with ids first .. first + 9 (the last closes it).
#define LEVEL(n, id) {0, id, "Level " #n, "レベル " #n}
#define LEVELS_0_TO_9(first)                                                                             \
    LEVEL(0, first), LEVEL(1, first + 1), LEVEL(2, first + 2), LEVEL(3, first + 3), LEVEL(4, first + 4), \
        LEVEL(5, first + 5), LEVEL(6, first + 6), LEVEL(7, first + 7), LEVEL(8, first + 8),              \
        {MF_END, first + 9, "Level 9", "レベル 9"}

// Both menus open with the same popup and its first two submenus.
#define POPUP_IMAGE_INFO_AND_COLOR                                                        \
    {MF_POPUP | MF_END, 0, "Popup", "Popup"}, {MF_POPUP, 0, "Image Info.", "ビデオ情報"}, \
        {0, 32774, "Show", "表示"}, {MF_POPUP | MF_END, 0, "Color", "文字色"},            \
        {0, 32772, "White", "白"}, {MF_CHECKED | MF_END, 32773, "Black", "黒"}

constexpr MenuItem kViewMenu[] = {
    POPUP_IMAGE_INFO_AND_COLOR,
    {MF_POPUP, 0, "Quality Box", "フォーカスエリア設定"},
    {0, 32769, "New QBOX", "新規作成"},
    {0, 32770, "Enable QBOX", "表示"},
    {0, 32771, "Disable QBOX", "非表示"},
    {MF_POPUP | MF_END, 0, "Ambient Level", "外部の画質"},
    LEVEL(1, 32776),
    LEVEL(2, 32777),
    LEVEL(3, 32778),
    LEVEL(4, 32779),
    {MF_END, 32780, "Level 5", "レベル 5"},
    {MF_POPUP, 0, "Focus Sensitivity", "フォーカス感度"},
    LEVELS_0_TO_9(32781),  // 32781-32790
    {MF_POPUP, 0, "Image Quality", "画質"},
    LEVELS_0_TO_9(32791),  // 32791-32800
    {MF_SEPARATOR, 0, nullptr, nullptr},
    {MF_END, 32775, "Save As File", "ファイルに保存"},
};

constexpr MenuItem kSrcMenu[] = {
    POPUP_IMAGE_INFO_AND_COLOR,
    {MF_SEPARATOR, 0, nullptr, nullptr},
    {MF_END, 32775, "Save As File", "ファイルに保存"},
};

constexpr auto kViewMenuEn = InLanguage(kViewMenu, false);
constexpr auto kViewMenuJp = InLanguage(kViewMenu, true);
constexpr auto kSrcMenuEn = InLanguage(kSrcMenu, false);
constexpr auto kSrcMenuJp = InLanguage(kSrcMenu, true);

}  // namespace

#define MENU(id, items) {id, items.data(), items.size()}
extern const qplatform::MenuResource kMenus[] = {
    MENU(IDR_VIEW_MENU, kViewMenuEn),
    MENU(IDR_VIEW_MENU_JP, kViewMenuJp),
    MENU(IDR_SRC_MENU, kSrcMenuEn),
    MENU(IDR_SRC_MENU_JP, kSrcMenuJp),
};
extern const size_t kMenuCount = sizeof kMenus / sizeof kMenus[0];

}  // namespace npquelix_res
