// Saving the frame on the screen: the compressed frame as received, or the decoded
// picture as a BMP file.
#include "view/common/picture_geometry.h"
#include "view/common/save_command.h"
#include "view/winquelixview.h"

void CWinQuelixView::SaveImage() { OnSaveAsFile(); }

void CWinQuelixView::OnSaveAsFile() {
    // The view reports nothing beyond the writers' own message boxes.
    RunSaveCommandOf(this, &m_bProgressive);
    Play();
}

BOOL CWinQuelixView::SaveCompressedImage(LPCSTR lpszPath) {
    return SaveCompressedFrame(
        lpszPath, {reinterpret_cast<const BYTE*>(&m_qlxHeader), m_recvBuf, m_nFrameLength, m_bRecvHoldsImage}, m_nLanguage);
}

BOOL CWinQuelixView::SaveBitmapImage(LPCSTR lpszPath) {
    return SaveBitmapFrame(lpszPath,
                           {&m_decodedHeader.file, &m_decodedHeader.info,
                            m_pDecodeBuf ? m_pDecodeBuf + PICTURE_PIXELS_OFFSET : nullptr,
                            m_pDecodeBuf ? size_t(PICTURE_BUFFER_SIZE - PICTURE_PIXELS_OFFSET) : 0, m_nFrameLength,
                            m_nImageWidth, m_nImageHeight, m_pictureFlags.pal, m_pictureFlags.resolution, m_pictureFlags.rotation},
                           m_nLanguage);
}
