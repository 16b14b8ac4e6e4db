// Saving the frame on the screen: the compressed frame as received, or the decoded
// picture as a BMP file.
#include "view/common/bmp_writer.h"
#include "view/common/picture_geometry.h"
#include "view/common/qlx_writer.h"
#include "view/common/view_texts.h"
#include "view/winquelixview.h"

void CWinQuelixView::SaveImage() { OnSaveAsFile(); }

void CWinQuelixView::OnSaveAsFile() {
    CFileDialog dlg(FALSE, ".bmp", "image", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "BMP Files (*.bmp)|*.bmp|Quelix Files (*.qlx)|*.qlx||", this);
    Stop();  // no frame is asked for while the dialog is open
    if (dlg.DoModal() != IDOK) {
        Play();
        return;
    }
    const CString path = dlg.GetPathName();
    if (path.Find(".qlx") >= 0) {
        if (m_bProgressive) {
            AfxMessageBox("Save Image as .QLX file are not allowed in Progressive-Mode ", MB_OK);
            Play();
            return;
        }
        SaveCompressedImage(path);
    } else if (path.Find(".bmp") >= 0) {
        SaveBitmapImage(path);
    }
    Play();
}

BOOL CWinQuelixView::SaveCompressedImage(LPCSTR lpszPath) {
    const CompressedSaveSource src{reinterpret_cast<const BYTE*>(&m_qlxHeader), m_recvBuf, m_nFrameLength,
                                   m_bUrlImage};
    return ReportSaveOutcome(WriteCompressedFile(lpszPath, src), m_nLanguage,
                             StatusText(ST_SAVED_COMPRESSED, m_nLanguage), lpszPath);
}

BOOL CWinQuelixView::SaveBitmapImage(LPCSTR lpszPath) {
    const BitmapSaveSource src{&m_decodedFileHeader,
                               &m_decodedInfo.bmiHeader,
                               m_pDecodeBuf ? m_pDecodeBuf + PICTURE_PIXELS_OFFSET : nullptr,
                               m_pDecodeBuf ? size_t(PICTURE_BUFFER_SIZE - PICTURE_PIXELS_OFFSET) : 0,
                               m_nFrameLength,
                               m_nImageWidth,
                               m_nImageHeight,
                               m_bPal,
                               m_nFrameResolution,
                               m_nRotation};
    return ReportSaveOutcome(WriteBitmapFile(lpszPath, src), m_nLanguage, StatusText(ST_SAVED_BITMAP, m_nLanguage),
                             lpszPath);
}
