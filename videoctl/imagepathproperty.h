// The control's image loader: the data-path property that downloads the SRC /
// ImagePath images. What arrives goes into a ring; every whole image is cut out and
// handed to the control, in order, before the ring is refused more room.
#pragma once

#include <cstdint>

#include "mfc/data_path.h"
#include "quelixnet/mystreambuf.h"
#include "view/common/image_cutter.h"

class CImagePathProperty : public CDataPathProperty {
public:
    static constexpr int32_t STREAM_BUF_SIZE = 0x80000;
    static constexpr int32_t READ_CHUNK = 1024;

    CImagePathProperty();
    ~CImagePathProperty() override;
    CImagePathProperty(const CImagePathProperty&) = delete;
    CImagePathProperty& operator=(const CImagePathProperty&) = delete;

    void OnDataAvailable(DWORD dwSize, DWORD bscfFlag) override;
    void OnStopBinding(HRESULT hresult, LPCSTR szError) override;
    void ResetData() override;

    DWORD ReadStream(DWORD dwCount);
    BOOL ExtractImage(BYTE* pBuffer, int* pLength);
    void DeliverImage(DWORD bscfFlag);

    DWORD m_dwBytesSeen = 0;
    BYTE m_image[BMP_STREAM_IMAGE_MAX];
    CMyStreamBuf* m_pStreamBuf;

private:
    void SetStatusText(LPCSTR lpszText);
    // Hands every whole image of the ring to the control, the last of them with `last`;
    // false when none was whole.
    bool ShowWholeImages(BOOL last);
    // A notification that delivers nothing more: the pull timer, or the end of a download
    // whose last notification showed images while making room.
    void EndDownload(DWORD bscfFlag);
    CutResult m_lastCut = CutResult::Waiting;
    bool m_bShownForRoom = false;  // in the notification running
};
