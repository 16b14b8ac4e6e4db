// Resource ids of the video control module and the accessors of its resource data.
#pragma once

#include <cstdint>

#include "desktop/resources.h"

namespace qplatform {
}

// strings
#define IDS_QUELIX 1              // the control's user type name
#define IDS_QUELIX_PPG 2          // the property page's type name
#define IDS_QUELIX_PPG_CAPTION 200
// (English at the even id, Japanese at the next)
#define IDS_CTL_NO_PANTILT 300
#define IDS_CTL_NO_ZOOM 302
#define IDS_CTL_NO_VIDEO_RIGHT 304
#define IDS_CTL_NO_PTZ_RIGHT 306
#define IDS_CTL_CLIENT_CREATE_FAILED 316
#define IDS_CTL_FILENAME_NULL 318
#define IDS_CTL_BAD_IMAGE_SIZE0 320
#define IDS_CTL_INVALID_FILEPATH 322

// bitmaps, icons, dialogs
#define IDB_QUELIX 1
#define IDI_ABOUTDLL 1
#define IDD_PROPPAGE_QUELIX 200
#define IDD_ABOUTBOX_QUELIX 100
#define IDC_ABOUT_VERSION 101
#define IDD_CTL_ENCKEY 203
#define IDD_CTL_ENCKEY_JP 208
#define IDC_CTL_PIN 201
#define IDC_CTL_PIN_JP 202

// menus (loaded by the control by language)
#define IDR_CTL_MENU 201
#define IDR_CTL_MENU_JP 207
#define IDR_CTL_SHORT_MENU 212
#define IDR_CTL_SHORT_MENU_JP 215

// context-menu commands (the plug-in's names, the module's own numbers)
#define ID_CTL_QBOX_NEW 32769
#define ID_CTL_QBOX_ENABLE 32770
#define ID_CTL_QBOX_DISABLE 32771
#define ID_CTL_IMAGEINFO_SHOW 32773
#define ID_CTL_TEXT_WHITE 32775
#define ID_CTL_TEXT_BLACK 32776
#define ID_CTL_SAVE_AS_FILE 32779
#define ID_CTL_AMBIENT_LEVEL1 32780
#define ID_CTL_AMBIENT_LEVEL5 32784
#define ID_CTL_QUALITY_LEVEL0 32785
#define ID_CTL_QUALITY_LEVEL9 32794
#define ID_CTL_FOCUS_LEVEL0 32795
#define ID_CTL_FOCUS_LEVEL9 32804

namespace quelix_res {

// A small picture held as data: 24-bit pixels, top row first, 0xRRGGBB.
struct Image {
    int width;
    int height;
    const uint32_t* pixels;
};

// Everything the module holds; registered with the desktop when the module loads.
const qplatform::ResourceSet& Resources();
const qplatform::VersionResource& Version();
const qplatform::TypeLibraryData& TypeLibrary();
// Bitmap 1 (the toolbox bitmap) and icon 1 (the module icon).
const Image& ToolboxBitmap();
const Image& ModuleIcon();

}  // namespace quelix_res
