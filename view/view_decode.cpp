// The frame painter's first half: take one response (or the stored URL image),
// act on it, read the frame's flags, ask for the PIN, decode; then the picture's
// geometry and the overlay.
#include <cstdio>
#include <cstring>

#include "npplugin/quelixplugininstance.h"
#include "res/npquelix_resource.h"
#include "view/common/picture_geometry.h"
#include "view/common/response_intake.h"
#include "view/decompress_lock.h"
#include "view/enckeydlg.h"
#include "view/winquelixview.h"

namespace {
// The read half's answer when the frame goes on to the decoder.
constexpr int kDecodeFrame = RESPONSE_DECODE_FRAME;
}  // namespace

int CWinQuelixView::DecodeAndDraw(HDC hdc, BOOL bUrlImage) {
    const int result = bUrlImage ? ReadStoredFrame() : ReadLiveFrame();
    if (result != kDecodeFrame) return result;
    return DecodeFrame(hdc);
}

void CWinQuelixView::KeepFrameInfo(const FrameFlags& frame, const VitcInfo* pVitc) {
    m_bFrameHasTime = pVitc != nullptr;
    if (pVitc) {
        m_nFrameTime = pVitc->nTime;
        m_nFrameMilliseconds = pVitc->nMilliseconds;
    }
    m_nFrameResolution = frame.resolution;
    m_bPal = frame.pal;
    m_bPanTiltPresent = frame.panTiltPresent;
    m_bZoomPresent = frame.zoomPresent;
    m_nRotation = frame.rotation;
    m_bEncrypted = frame.encrypted;
    m_nChannel = frame.channel;
}

int CWinQuelixView::ReadLiveFrame() {
    if (!m_pClient) return STATUS_NONE;
    ResMsg msg;
    const int n = m_pClient->ReadFrame(&msg, m_recvBuf, MAX_RECV_SIZE);
    if (n < 0) return STATUS_NONE;
    m_lastHeader = msg.header;

    struct Reactions final : LiveResponseReactions {
        CWinQuelixView& view;
        explicit Reactions(CWinQuelixView& v) : view(v) {}
        void StopFrames() override { view.Stop(); }
        void ShowVersionRefused(const ResMsgHeader&) override { view.ShowMessage(IDS_VERSION_MISMATCH); }
        void RequestAuth() override {
            view.m_pClient->ReqAuth(view.m_strUser, view.m_strPassword);
            view.m_pClient->ReqParameters();
        }
        void ShowNoVideoRight() override { view.ShowMessage(IDS_NO_VIDEO_RIGHT); }
        void ShowNoPtzRight() override { view.ShowMessage(IDS_NO_PTZ_RIGHT); }
        void TakeParameters(const ResMsg& params) override { view.OnParameters(params); }
        void KeepFrame(const FrameFlags& frame, const VitcInfo* vitc) override { view.KeepFrameInfo(frame, vitc); }
    } reactions(*this);
    const int result =
        TakeLiveResponse(msg, m_recvBuf, n, &m_intake, &m_bOlderServer, &reactions, &m_qlxHeader);
    if (result != RESPONSE_DECODE_FRAME) return result;
    m_nFrameLength = n;
    m_decompress.lpInput = m_recvBuf;
    return kDecodeFrame;
}

int CWinQuelixView::ReadStoredFrame() {
    if (m_nFrameLength < QLX_HEADER_SIZE) return STATUS_NONE;
    std::memcpy(&m_qlxHeader, m_recvBuf, QLX_HEADER_SIZE);
    if (const int status = StoredImageStatus(m_qlxHeader); status != STATUS_NONE) return status;
    const DWORD dataBytes = m_qlxHeader.info.biSizeImage;
    if (dataBytes == 0) return STATUS_NONE;
    // The header comes from outside: the decoder must not read past the image.
    if (dataBytes > (DWORD)(m_nFrameLength - QLX_HEADER_SIZE) || dataBytes < (DWORD)VITC_INFO_SIZE)
        return STATUS_NONE;
    const BYTE* data = m_recvBuf + QLX_HEADER_SIZE;
    if (std::memcmp(data, VITC_MARKER, sizeof VITC_MARKER) != 0) return STATUS_BAD_VITC;
    VitcInfo vitc;
    std::memcpy(&vitc, data, sizeof vitc);
    const FrameFlags frame = ReadFrameFlags(vitc.ImageFlags, vitc.ImageFlags2);
    if (frame.resolution > 4) return STATUS_EMPTY_FRAME;
    KeepFrameInfo(frame, &vitc);
    m_decompress.lpInput = data;
    return kDecodeFrame;
}

int CWinQuelixView::DecodeFrame(HDC hdc) {
    // Without picture buffers there is nowhere to decode to: the frame is dropped.
    if (!m_pDecodeBuf) return STATUS_NONE;
    m_decompress.lpbiInput = reinterpret_cast<const BYTE*>(&m_qlxHeader) + sizeof(BITMAPFILEHEADER);
    m_decompress.lpbiOutput = &m_decodedInfo.bmiHeader;
    m_decompress.lpOutput = m_pDecodeBuf + PICTURE_PIXELS_OFFSET;
    m_decompress.lpszKey = nullptr;

    if (m_bEncrypted) {
        if (!m_bPinDlgOpened) {
            m_bPinDlgOpened = 1;
            Stop();
            if (m_nLanguage == 1) {
                m_pEncKeyDlgJp = new CEncKeyDlgJp(nullptr);
                m_pEncKeyDlgJp->ShowWindow(SW_SHOW);
            } else {
                m_pEncKeyDlg = new CEncKeyDlg(nullptr);
                m_pEncKeyDlg->ShowWindow(SW_SHOW);
            }
            Play();
        }
        const int accepted = m_pEncKeyDlgJp ? m_pEncKeyDlgJp->m_bAccepted : m_pEncKeyDlg ? m_pEncKeyDlg->m_bAccepted : 0;
        if (!accepted) return STATUS_ENCRYPTED;
        if (!m_bRedrawnAfterPin) {
            m_bRedrawnAfterPin = 1;
            Redraw();
        }
        m_decompress.lpszKey = m_pEncKeyDlgJp ? (LPCSTR)m_pEncKeyDlgJp->m_strPin : (LPCSTR)m_pEncKeyDlg->m_strPin;
    }

    const int status = Decompress(&m_decompress);
    if (status != 0) {
        if (m_pPluginInstance) {
            char text[64];
            std::snprintf(text, sizeof text, "Image Decompression Error : %d", status);
            m_pPluginInstance->Status(text);
        }
        ++m_nDecodeErrors;
        return m_bEncrypted ? STATUS_ENCRYPTED : STATUS_BAD_VITC;
    }
    // A picture larger than any frame is refused like a frame the decoder could not read.
    if (!PictureFitsFrameRoad(m_decodedInfo.bmiHeader.biWidth, m_decodedInfo.bmiHeader.biHeight)) {
        ++m_nDecodeErrors;
        return m_bEncrypted ? STATUS_ENCRYPTED : STATUS_BAD_VITC;
    }
    m_decodedFileHeader.bfSize = m_decodedInfo.bmiHeader.biSizeImage + PICTURE_PIXELS_OFFSET;
    TagDecodedSize(&m_qlxHeader, m_decodedFileHeader.bfSize);
    WriteFileHeader(m_pDecodeBuf, m_decodedFileHeader);
    WriteInfoHeader(m_pDecodeBuf, m_decodedInfo.bmiHeader);

    // Geometry: PAL crop, the frame's turn, display size, stretch.
    SIZE display = TurnAndSize(PictureTurn{m_pDecodeBuf, m_pScratchBuf, &m_nImageWidth, &m_nImageHeight}, m_bPal,
                               m_nFrameResolution, m_nRotation, m_nExpand);
    int previousMode = 0;
    if (m_bFixedSize) {
        display.cx = m_nFixedWidth;
        display.cy = m_nFixedHeight;
        const int mode = FixedSizeStretchMode(m_nFixedWidth, m_nFixedHeight, m_nImageWidth, m_nImageHeight);
        previousMode = mode ? SetStretchBltMode(hdc, mode) : 0;
    } else {
        ResizeWindow(display.cx, display.cy, TRUE);
    }
    StretchPicture(hdc, m_pDecodeBuf, display.cx, display.cy);
    if (previousMode) SetStretchBltMode(hdc, previousMode);

    if (m_bShowText && m_nOverlayFlags) {
        const OverlayFrame overlay{m_nFrameTime,     m_nFrameMilliseconds,
                                   m_nChannel,       m_nOverlayFlags,
                                   m_bOlderServer || !m_strSrc.IsEmpty(), m_strCameraTitle};
        m_overlay.DrawFrameOverlay(hdc, m_szOverlayText, m_bFrameHasTime ? &overlay : nullptr, nullptr, display.cx,
                                   &m_nFontHeight, &m_nFontWidth, m_nTextColor);
    }
    return STATUS_FRAME_DRAWN;
}

int CWinQuelixView::Decompress(DecompressParams* pParams) {
    EnterCriticalSection(&g_csDecompress);
    const int status = decompress601_ex(pParams);
    LeaveCriticalSection(&g_csDecompress);
    return status;
}
