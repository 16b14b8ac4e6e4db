// Saving the frame the control shows: the compressed frame as received, or the decoded
// picture as a BMP file; the outcome goes into the control's status text.
#include <cstdio>

#include "videoctl/quelixctl.h"
#include "view/common/save_command.h"

void CQuelixCtrl::SaveImage() { OnSaveAsFile(); }

void CQuelixCtrl::OnSaveAsFile() {
    const SaveCommandOutcome outcome = RunSaveCommandOf(this, &m_progressiveMode);
    // The status text holds the longest path the dialog returns; a longer one is cut.
    if (outcome.kind == SaveCommandOutcome::Saved)
        std::snprintf(m_szStatusText, sizeof m_szStatusText, "Save Current Frame As %s", (LPCSTR)outcome.path);
    else if (outcome.kind == SaveCommandOutcome::BadExtension)
        std::snprintf(m_szStatusText, sizeof m_szStatusText, "Bad File extension : %s", (LPCSTR)outcome.path);
    Play();
}

// The control's stored frames carry its 48-byte info block, as its frame road keeps it.
BOOL CQuelixCtrl::SaveCompressedImage(LPCSTR lpszPath) {
    return SaveCompressedFrame(
        lpszPath, {reinterpret_cast<const BYTE*>(&m_qlxHeader), m_recvBuf, m_nFrameLength, m_bRecvHoldsImage}, m_nLanguage);
}

// The PAL rows and offset follow the ImgResolution property.
BOOL CQuelixCtrl::SaveBitmapImage(LPCSTR lpszPath) {
    return SaveBitmapFrame(lpszPath,
                           {&m_decodedHeader.file, &m_decodedHeader.info, m_pDecodeBuf + PICTURE_PIXELS_OFFSET,
                            size_t(PICTURE_BUFFER_SIZE - PICTURE_PIXELS_OFFSET), m_nFrameLength, m_nImageWidth,
                            m_nImageHeight, m_pictureFlags.pal, m_imgResolution, m_pictureFlags.rotation},
                           m_nLanguage);
}
