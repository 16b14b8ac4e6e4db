// Resource ids of the audio control module and the accessors of its resource data.
#pragma once

#include "desktop/resources.h"

// strings
#define IDS_QUELIXAUDIO 1  // the control's user type name
#define IDS_QUELIXAUDIO_PPG 2  // the property page's type name
#define IDS_QUELIXAUDIO_PPG_CAPTION 200

// bitmaps and dialogs (the module holds no bitmap: registration names bitmap 1 all the same)
#define IDB_QUELIXAUDIO 1
#define IDD_PROPPAGE_QUELIXAUDIO 200

namespace quelixaudio_res {

// Everything the module holds; registered with the desktop when the module loads.
const qplatform::ResourceSet& Resources();
const qplatform::VersionResource& Version();
const qplatform::TypeLibraryData& TypeLibrary();

}  // namespace quelixaudio_res
