// Menus of the plug-in module: the full and the small context menu, in English and
// Japanese. Items follow their popup; MF_END marks the last item of each level.
#include "desktop/menu.h"
#include "res/npquelix_resource.h"

namespace npquelix_res {

using qplatform::MenuItemResource;

const MenuItemResource kViewMenu[] = {
    {MF_POPUP | MF_END, 0, "Popup"},
    {MF_POPUP, 0, "Image Info."},
    {0, 32774, "Show"},
    {MF_POPUP | MF_END, 0, "Color"},
    {0, 32772, "White"},
    {MF_CHECKED | MF_END, 32773, "Black"},
    {MF_POPUP, 0, "Quality Box"},
    {0, 32769, "New QBOX"},
    {0, 32770, "Enable QBOX"},
    {0, 32771, "Disable QBOX"},
    {MF_POPUP | MF_END, 0, "Ambient Level"},
    {0, 32776, "Level 1"},
    {0, 32777, "Level 2"},
    {0, 32778, "Level 3"},
    {0, 32779, "Level 4"},
    {MF_END, 32780, "Level 5"},
    {MF_POPUP, 0, "Focus Sensitivity"},
    {0, 32781, "Level 0"},
    {0, 32782, "Level 1"},
    {0, 32783, "Level 2"},
    {0, 32784, "Level 3"},
    {0, 32785, "Level 4"},
    {0, 32786, "Level 5"},
    {0, 32787, "Level 6"},
    {0, 32788, "Level 7"},
    {0, 32789, "Level 8"},
    {MF_END, 32790, "Level 9"},
    {MF_POPUP, 0, "Image Quality"},
    {0, 32791, "Level 0"},
    {0, 32792, "Level 1"},
    {0, 32793, "Level 2"},
    {0, 32794, "Level 3"},
    {0, 32795, "Level 4"},
    {0, 32796, "Level 5"},
    {0, 32797, "Level 6"},
    {0, 32798, "Level 7"},
    {0, 32799, "Level 8"},
    {MF_END, 32800, "Level 9"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_END, 32775, "Save As File"},
};

const MenuItemResource kViewMenuJp[] = {
    {MF_POPUP | MF_END, 0, "Popup"},
    {MF_POPUP, 0, "ビデオ情報"},
    {0, 32774, "表示"},
    {MF_POPUP | MF_END, 0, "文字色"},
    {0, 32772, "白"},
    {MF_CHECKED | MF_END, 32773, "黒"},
    {MF_POPUP, 0, "フォーカスエリア設定"},
    {0, 32769, "新規作成"},
    {0, 32770, "表示"},
    {0, 32771, "非表示"},
    {MF_POPUP | MF_END, 0, "外部の画質"},
    {0, 32776, "レベル 1"},
    {0, 32777, "レベル 2"},
    {0, 32778, "レベル 3"},
    {0, 32779, "レベル 4"},
    {MF_END, 32780, "レベル 5"},
    {MF_POPUP, 0, "フォーカス感度"},
    {0, 32781, "レベル 0"},
    {0, 32782, "レベル 1"},
    {0, 32783, "レベル 2"},
    {0, 32784, "レベル 3"},
    {0, 32785, "レベル 4"},
    {0, 32786, "レベル 5"},
    {0, 32787, "レベル 6"},
    {0, 32788, "レベル 7"},
    {0, 32789, "レベル 8"},
    {MF_END, 32790, "レベル 9"},
    {MF_POPUP, 0, "画質"},
    {0, 32791, "レベル 0"},
    {0, 32792, "レベル 1"},
    {0, 32793, "レベル 2"},
    {0, 32794, "レベル 3"},
    {0, 32795, "レベル 4"},
    {0, 32796, "レベル 5"},
    {0, 32797, "レベル 6"},
    {0, 32798, "レベル 7"},
    {0, 32799, "レベル 8"},
    {MF_END, 32800, "レベル 9"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_END, 32775, "ファイルに保存"},
};

const MenuItemResource kSrcMenu[] = {
    {MF_POPUP | MF_END, 0, "Popup"},
    {MF_POPUP, 0, "Image Info."},
    {0, 32774, "Show"},
    {MF_POPUP | MF_END, 0, "Color"},
    {0, 32772, "White"},
    {MF_CHECKED | MF_END, 32773, "Black"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_END, 32775, "Save As File"},
};

const MenuItemResource kSrcMenuJp[] = {
    {MF_POPUP | MF_END, 0, "Popup"},
    {MF_POPUP, 0, "ビデオ情報"},
    {0, 32774, "表示"},
    {MF_POPUP | MF_END, 0, "文字色"},
    {0, 32772, "白"},
    {MF_CHECKED | MF_END, 32773, "黒"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_END, 32775, "ファイルに保存"},
};

#define MENU(id, items) {id, items, sizeof items / sizeof items[0]}
extern const qplatform::MenuResource kMenus[] = {
    MENU(IDR_VIEW_MENU, kViewMenu),
    MENU(IDR_VIEW_MENU_JP, kViewMenuJp),
    MENU(IDR_SRC_MENU, kSrcMenu),
    MENU(IDR_SRC_MENU_JP, kSrcMenuJp),
};
extern const size_t kMenuCount = sizeof kMenus / sizeof kMenus[0];

}  // namespace npquelix_res
