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

constexpr MenuItem kViewMenu[] = {
    {MF_POPUP | MF_END, 0, "Popup", "Popup"},
    {MF_POPUP, 0, "Image Info.", "ビデオ情報"},
    {0, 32774, "Show", "表示"},
    {MF_POPUP | MF_END, 0, "Color", "文字色"},
    {0, 32772, "White", "白"},
    {MF_CHECKED | MF_END, 32773, "Black", "黒"},
    {MF_POPUP, 0, "Quality Box", "フォーカスエリア設定"},
    {0, 32769, "New QBOX", "新規作成"},
    {0, 32770, "Enable QBOX", "表示"},
    {0, 32771, "Disable QBOX", "非表示"},
    {MF_POPUP | MF_END, 0, "Ambient Level", "外部の画質"},
    {0, 32776, "Level 1", "レベル 1"},
    {0, 32777, "Level 2", "レベル 2"},
    {0, 32778, "Level 3", "レベル 3"},
    {0, 32779, "Level 4", "レベル 4"},
    {MF_END, 32780, "Level 5", "レベル 5"},
    {MF_POPUP, 0, "Focus Sensitivity", "フォーカス感度"},
    {0, 32781, "Level 0", "レベル 0"},
    {0, 32782, "Level 1", "レベル 1"},
    {0, 32783, "Level 2", "レベル 2"},
    {0, 32784, "Level 3", "レベル 3"},
    {0, 32785, "Level 4", "レベル 4"},
    {0, 32786, "Level 5", "レベル 5"},
    {0, 32787, "Level 6", "レベル 6"},
    {0, 32788, "Level 7", "レベル 7"},
    {0, 32789, "Level 8", "レベル 8"},
    {MF_END, 32790, "Level 9", "レベル 9"},
    {MF_POPUP, 0, "Image Quality", "画質"},
    {0, 32791, "Level 0", "レベル 0"},
    {0, 32792, "Level 1", "レベル 1"},
    {0, 32793, "Level 2", "レベル 2"},
    {0, 32794, "Level 3", "レベル 3"},
    {0, 32795, "Level 4", "レベル 4"},
    {0, 32796, "Level 5", "レベル 5"},
    {0, 32797, "Level 6", "レベル 6"},
    {0, 32798, "Level 7", "レベル 7"},
    {0, 32799, "Level 8", "レベル 8"},
    {MF_END, 32800, "Level 9", "レベル 9"},
    {MF_SEPARATOR, 0, nullptr, nullptr},
    {MF_END, 32775, "Save As File", "ファイルに保存"},
};

constexpr MenuItem kSrcMenu[] = {
    {MF_POPUP | MF_END, 0, "Popup", "Popup"},
    {MF_POPUP, 0, "Image Info.", "ビデオ情報"},
    {0, 32774, "Show", "表示"},
    {MF_POPUP | MF_END, 0, "Color", "文字色"},
    {0, 32772, "White", "白"},
    {MF_CHECKED | MF_END, 32773, "Black", "黒"},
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
