#include "videoctl/imagepathproperty.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "videoctl/quelixctl.h"

CImagePathProperty::CImagePathProperty() : m_pStreamBuf(new (std::nothrow) CMyStreamBuf(STREAM_BUF_SIZE)) {}

CImagePathProperty::~CImagePathProperty() {
    delete m_pStreamBuf;
    m_pStreamBuf = nullptr;
}

void CImagePathProperty::SetStatusText(LPCSTR lpszText) {
    if (m_pControl) static_cast<CQuelixCtrl*>(m_pControl)->SetStatusText(lpszText);
}

void CImagePathProperty::OnDataAvailable(DWORD dwSize, DWORD bscfFlag) {
    m_bShownForRoom = false;
    if (bscfFlag & BSCF_FIRSTDATANOTIFICATION) ResetData();
    if (dwSize != 0 && dwSize > m_dwBytesSeen) {
        const DWORD n = dwSize - m_dwBytesSeen;
        m_dwBytesSeen = dwSize;
        if (ReadStream(n) == n) {
            DeliverImage(bscfFlag);
            return;
        }
    }
    if (m_pControl) EndDownload(bscfFlag);
}

void CImagePathProperty::OnStopBinding(HRESULT hresult, LPCSTR szError) {
    // The download's own failure: the page would otherwise see nothing but a missing picture.
    if (FAILED(hresult)) {
        char text[CTL_STATUS_TEXT_SIZE];
        std::snprintf(text, sizeof text, "Image Download Error - %s", szError && *szError ? szError : "failed");
        SetStatusText(text);
    }
}

DWORD CImagePathProperty::ReadStream(DWORD dwCount) {
    BYTE chunk[READ_CHUNK];
    DWORD sum = 0;
    UINT got = 1;
    if (!m_pStreamBuf) return 0;  // nothing can be shown
    while (dwCount > 0 && got > 0) {
        // Whole images make room before the ring is found too full, or too full for a
        // whole chunk (it refuses a write as long as its free space).
        if (m_pStreamBuf->GetFree() <= READ_CHUNK && WholeImageLength(m_pStreamBuf) > 0)
            m_bShownForRoom = ShowWholeImages(FALSE) || m_bShownForRoom;
        if (m_pStreamBuf->GetFree() < READ_CHUNK) {
            SetStatusText("Stream Buffer Overflows.");
            ResetData();
            return sum;
        }
        got = Read(chunk, (UINT)std::min<DWORD>(dwCount, READ_CHUNK));
        // Only what arrived is read; the ring refuses a write of nothing, which is no fault.
        if (got == 0) break;
        if (m_pStreamBuf->Write(chunk, (int32_t)got) != (int32_t)got) {
            SetStatusText("The state of stream buffer is invalid.");
            ResetData();
            return sum;
        }
        sum += got;
        dwCount -= got;
    }
    return sum;
}

BOOL CImagePathProperty::ExtractImage(BYTE* pBuffer, int* pLength) {
    int32_t length = 0;
    m_lastCut = CutImage(m_pStreamBuf, pBuffer, &length, *pLength);
    switch (m_lastCut) {
    case CutResult::Image:
        *pLength = length;
        return TRUE;
    case CutResult::BadFormat:
        SetStatusText(BMP_STREAM_BAD_FORMAT_TEXT);
        ResetData();
        return FALSE;
    case CutResult::Empty:  // the ring was emptied; the bytes seen stay
    case CutResult::Waiting:
    case CutResult::TooLarge:
        return FALSE;
    }
    return FALSE;
}

void CImagePathProperty::DeliverImage(DWORD bscfFlag) {
    auto* ctl = static_cast<CQuelixCtrl*>(m_pControl);
    if (!ctl) return;
    const BOOL last = (bscfFlag & BSCF_LASTDATANOTIFICATION) != 0;
    if (ShowWholeImages(last)) return;
    if (!last) return;
    // The download ended inside an image: what its header promised never came.
    if (m_lastCut == CutResult::TooLarge)
        SetStatusText("Image Data Error - Image Too Large");
    else if (m_lastCut == CutResult::Waiting && m_pStreamBuf && m_pStreamBuf->GetUsed() > 0)
        SetStatusText("Image Data Error - Incomplete Image");
    EndDownload(bscfFlag);
}

void CImagePathProperty::EndDownload(DWORD bscfFlag) {
    auto* ctl = static_cast<CQuelixCtrl*>(m_pControl);
    // Images taken to make room during the last notification were its images too.
    if ((bscfFlag & BSCF_LASTDATANOTIFICATION) && m_bShownForRoom)
        ctl->EndDownloadWithImage();
    else
        ctl->StartPullTimer();
}

bool CImagePathProperty::ShowWholeImages(BOOL last) {
    auto* ctl = static_cast<CQuelixCtrl*>(m_pControl);
    int length = BMP_STREAM_IMAGE_MAX;
    if (!ctl || !ExtractImage(m_image, &length)) return false;
    for (;;) {
        const bool more = WholeImageLength(m_pStreamBuf) > 0;
        ctl->ShowBmpFrame(m_image, length, last && !more);
        length = BMP_STREAM_IMAGE_MAX;
        if (!more || !ExtractImage(m_image, &length)) return true;
    }
}

void CImagePathProperty::ResetData() {
    CDataPathProperty::ResetData();
    if (m_pStreamBuf) m_pStreamBuf->Clear();
    m_dwBytesSeen = 0;
}
