// Menus of the video control module: the full and the short context menu, in English
// and in Japanese, with the control's command ids.
#include "res/context_menus.h"
#include "res/quelix_resource.h"

namespace quelix_res {

namespace {

constexpr quelix_menus::ContextMenuIds kIds = {
    ID_CTL_QBOX_NEW,     ID_CTL_QBOX_ENABLE,    ID_CTL_QBOX_DISABLE, ID_CTL_IMAGEINFO_SHOW, ID_CTL_TEXT_WHITE,
    ID_CTL_TEXT_BLACK,   ID_CTL_SAVE_AS_FILE,   ID_CTL_AMBIENT_LEVEL1, ID_CTL_FOCUS_LEVEL0, ID_CTL_QUALITY_LEVEL0};
constexpr auto kMenuTable = quelix_menus::ContextMenuSet<kIds>::Resources(IDR_CTL_MENU, IDR_CTL_MENU_JP,
                                                                          IDR_CTL_SHORT_MENU, IDR_CTL_SHORT_MENU_JP);

}  // namespace

// Constant-initialised: the registration reads them while the module loads.
extern constinit const qplatform::MenuResource* const kMenus = kMenuTable.data();
extern constinit const size_t kMenuCount = kMenuTable.size();

}  // namespace quelix_res
