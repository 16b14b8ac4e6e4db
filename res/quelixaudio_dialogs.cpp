// The audio control's property page (dialog units): one line of text and nothing to set.
#include "desktop/dialog.h"
#include "res/quelixaudio_resource.h"

namespace quelixaudio_res {

namespace {
const qplatform::DialogItemResource kPageItems[] = {
    {"Static", "The control has no properties to set here.", IDC_STATIC, SS_LEFT | WS_VISIBLE, 0, 10, 10, 230, 8},
};
}  // namespace

extern const qplatform::DialogResource kDialogs[] = {
    {IDD_PROPPAGE_QUELIXAUDIO, WS_CHILD | DS_SETFONT, 0, 0, 0, 250, 62, "", "MS Sans Serif", 8, kPageItems,
     sizeof kPageItems / sizeof kPageItems[0]},
};
extern const size_t kDialogCount = sizeof kDialogs / sizeof kDialogs[0];

}  // namespace quelixaudio_res
