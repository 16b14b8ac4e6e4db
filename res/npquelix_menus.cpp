// Menus of the plug-in module: the full and the small context menu, in English and
// in Japanese, with the plug-in's command ids.
#include "res/context_menus.h"
#include "res/npquelix_resource.h"

namespace npquelix_res {

namespace {

constexpr quelix_menus::ContextMenuIds kIds = {ID_QBOX_NEW,     ID_QBOX_ENABLE,   ID_QBOX_DISABLE, ID_IMAGEINFO_SHOW,
                                               ID_TEXT_WHITE,   ID_TEXT_BLACK,    ID_SAVE_AS_FILE, ID_AMBIENT_LEVEL1,
                                               ID_FOCUS_LEVEL0, ID_QUALITY_LEVEL0};
constexpr auto kMenuTable =
    quelix_menus::ContextMenuSet<kIds>::Resources(IDR_VIEW_MENU, IDR_VIEW_MENU_JP, IDR_SRC_MENU, IDR_SRC_MENU_JP);

}  // namespace

// Constant-initialised: the registration reads them while the module loads.
extern constinit const qplatform::MenuResource* const kMenus = kMenuTable.data();
extern constinit const size_t kMenuCount = kMenuTable.size();

}  // namespace npquelix_res
