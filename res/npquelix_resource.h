// Resource ids of the plug-in module and the accessors of its resource data.
#pragma once

#include "desktop/resources.h"

// menus
#define IDR_SRC_MENU 144
#define IDR_SRC_MENU_JP 145
#define IDR_VIEW_MENU 201
#define IDR_VIEW_MENU_JP 207

// dialogs and their controls
#define IDD_ENCKEY 132
#define IDD_ENCKEY_JP 136
#define IDC_PIN 1001
#define IDC_PIN_JP 1004

// strings (English at the even id, Japanese at the next)
#define IDS_NO_PANTILT 300
#define IDS_NO_ZOOM 302
#define IDS_NO_VIDEO_RIGHT 304
#define IDS_NO_PTZ_RIGHT 306
#define IDS_VERSION_MISMATCH 308
#define IDS_CLIENT_CREATE_FAILED 316
#define IDS_FILENAME_NULL 318
#define IDS_BAD_IMAGE_SIZE0 320
#define IDS_INVALID_FILEPATH 322

// menu commands
#define ID_QBOX_NEW 32769
#define ID_QBOX_ENABLE 32770
#define ID_QBOX_DISABLE 32771
#define ID_TEXT_WHITE 32772
#define ID_TEXT_BLACK 32773
#define ID_IMAGEINFO_SHOW 32774
#define ID_SAVE_AS_FILE 32775
#define ID_AMBIENT_LEVEL1 32776
#define ID_AMBIENT_LEVEL5 32780
#define ID_FOCUS_LEVEL0 32781
#define ID_FOCUS_LEVEL9 32790
#define ID_QUALITY_LEVEL0 32791
#define ID_QUALITY_LEVEL9 32800
#define ID_FRAME_TIMER_START 4465
#define ID_FRAME_TIMER_STOP 4466

namespace npquelix_res {
// Everything the module holds; registered with the desktop when the module loads,
// so that the module's handle finds it.
const qplatform::ResourceSet& Resources();
// The version data the browser reads (MIME type, extensions, open-file name, version).
const qplatform::VersionResource& Version();
}  // namespace npquelix_res
