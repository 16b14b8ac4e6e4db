// A compressed frame saved as received: the 62-byte stored-frame header of the
// current frame, then its data; an image that came from a URL is saved as it came.
// What the receive buffer holds now decides, not which mode the window paints in.
#pragma once

#include "view/common/frame_info.h"
#include "view/common/save_file.h"

struct CompressedSaveSource {
    const BYTE* pHeader;   // QLX_HEADER_SIZE bytes: file header and info block of the frame
    const BYTE* pData;     // the receive buffer
    int nFrameLength;      // bytes of it; 0: no frame yet
    BOOL bStoredImage;     // the buffer holds a whole stored image, header included
};

SaveOutcome WriteCompressedFile(const char* path, const CompressedSaveSource& src);
