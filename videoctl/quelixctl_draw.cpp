// Painting through the off-screen bitmap and the frame road: one response (or the
// last URL image) read, acted on, decoded under the module's lock, cropped, turned,
// stretched and given its overlay.
#include <cstdio>
#include <cstring>

#include "res/quelix_resource.h"
#include "videoctl/ctl_texts.h"
#include "videoctl/quelix.h"
#include "videoctl/quelixctl.h"
#include "view/common/response_intake.h"
#include "view/common/view_texts.h"

namespace {
// The read half's answer when the frame goes on to the decoder.
constexpr int kDecodeFrame = RESPONSE_DECODE_FRAME;
}  // namespace

void CQuelixCtrl::OnDraw(CDC* pdc, const CRect& rcBounds, const CRect&) {
    CDC memDC;
    if (!memDC.CreateCompatibleDC(pdc)) return;
    if (!m_pOffscreen) return;
    CBitmap* pOldBitmap = memDC.SelectObject(m_pOffscreen);
    StatusTextRow row;
    if (m_pClient && m_pClient->m_bConnected) {
        if (m_qbox.IsDragging()) {
            // Only the band, onto the container's device context: the picture stays.
            m_qbox.PaintBand(pdc->GetSafeHdc());
            memDC.SelectObject(pOldBitmap);
            return;
        }
        const int result = DecodeAndDraw(&memDC, FALSE);
        if (StatusRowForResult(result, &row) && (result != STATUS_UNAUTHORIZED_USER || m_intake.authRequired > 16))
            DrawStatusText(&memDC, rcBounds, StatusText(row, m_nLanguage));
    } else if (m_pClient) {
        DrawStatusText(&memDC, rcBounds,
                       StatusText(m_pClient->m_nSocketErrors < 3 ? ST_NOT_CONNECTED : ST_CONNECTION_FAILED, m_nLanguage));
    } else if (m_bUrlImage) {
        const int result = DecodeAndDraw(&memDC, TRUE);
        if (StatusRowForResult(result, &row)) DrawStatusText(&memDC, rcBounds, StatusText(row, m_nLanguage));
    } else if (m_nLoadingCount < 1) {
        DrawStatusText(&memDC, rcBounds, StatusText(ST_LOADING, m_nLanguage));
        ++m_nLoadingCount;
    }
    pdc->BitBlt(rcBounds.left, rcBounds.top, rcBounds.Width(), rcBounds.Height(), &memDC, rcBounds.left,
                rcBounds.top, SRCCOPY);
    memDC.SelectObject(pOldBitmap);
}

int CQuelixCtrl::DecodeAndDraw(CDC* pDC, BOOL bUrlImage) {
    const int result = bUrlImage ? ReadUrlImage() : ReadLiveFrame();
    if (result != kDecodeFrame) return result;
    return DecodeFrame(pDC);
}

void CQuelixCtrl::KeepFrameInfo(const FrameFlags& frame, const VitcInfo* pVitc) {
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

int CQuelixCtrl::ReadUrlImage() {
    // The image comes from outside: a short one is not read past its end.
    if (m_nFrameLength < QLX_HEADER_SIZE) return STATUS_NONE;
    std::memcpy(&m_qlxHeader, m_recvBuf, QLX_HEADER_SIZE);
    if (const int status = StoredImageStatus(m_qlxHeader); status != STATUS_NONE) return status;
    const DWORD dataBytes = m_qlxHeader.info.biSizeImage;
    if (dataBytes == 0) return STATUS_NONE;
    const BYTE* data = m_recvBuf + QLX_HEADER_SIZE;
    VitcInfo vitc;
    if (!GetVitcInfo(data, m_nFrameLength - QLX_HEADER_SIZE, &vitc)) {
        SetStatusText(CtlText(CT_BAD_VITC, m_nLanguage));
        return STATUS_BAD_VITC;
    }
    // The decoder must not read past the image that was delivered.
    if (dataBytes > (DWORD)(m_nFrameLength - QLX_HEADER_SIZE)) return STATUS_NONE;
    const FrameFlags frame = ReadFrameFlags(vitc.ImageFlags, vitc.ImageFlags2);
    m_imgResolution = (short)frame.resolution;
    if (frame.resolution > 4) {
        SetStatusText(CtlText(CT_BAD_RESOLUTION, m_nLanguage));
        return STATUS_EMPTY_FRAME;
    }
    KeepFrameInfo(frame, &vitc);
    m_decompress.lpInput = data;
    return kDecodeFrame;
}

int CQuelixCtrl::ReadLiveFrame() {
    if (!m_pClient) return STATUS_NONE;
    ResMsg msg;
    const int n = m_pClient->ReadFrame(&msg, m_recvBuf, MAX_RECV_SIZE);
    if (n < 0) return STATUS_NONE;
    m_lastHeader = msg.header;

    struct Reactions final : LiveResponseReactions {
        CQuelixCtrl& ctl;
        explicit Reactions(CQuelixCtrl& c) : ctl(c) {}
        void StopFrames() override { ctl.Stop(); }
        void ShowVersionRefused(const ResMsgHeader& header) override {
            char text[256];
            std::snprintf(text, sizeof text, "%s v%d.%d.", CtlText(CT_VERSION_MISMATCH, ctl.m_nLanguage),
                          header.nMajorVersion, header.nMinorVersion);
            AfxMessageBox(text, MB_OK);
        }
        void RequestAuth() override {
            ctl.m_pClient->ReqAuth(ctl.m_strUser, ctl.m_strPassword);
            ctl.m_pClient->ReqParameters();
        }
        void ShowNoVideoRight() override { ctl.ShowMessage(IDS_CTL_NO_VIDEO_RIGHT); }
        void ShowNoPtzRight() override { ctl.ShowMessage(IDS_CTL_NO_PTZ_RIGHT); }
        void TakeParameters(const ResMsg& params) override { ctl.OnParameters(params); }
        void KeepFrame(const FrameFlags& frame, const VitcInfo* vitc) override { ctl.KeepFrameInfo(frame, vitc); }
        void FrameRefused(int status) override {
            ctl.SetStatusText(CtlText(status == STATUS_BAD_RESOLUTION ? CT_BAD_RESOLUTION : CT_BAD_VITC, ctl.m_nLanguage));
        }
    } reactions(*this);
    const int result =
        TakeLiveResponse(msg, m_recvBuf, n, &m_intake, &m_bOlderServer, &reactions, &m_qlxHeader);
    if (result != RESPONSE_DECODE_FRAME) return result;
    m_nFrameLength = n;
    m_decompress.lpInput = m_recvBuf;
    return kDecodeFrame;
}

int CQuelixCtrl::DecodeFrame(CDC* pDC) {
    m_decompress.lpbiInput = &m_qlxHeader.info;
    m_decompress.lpbiOutput = &m_decodedHeader.info;
    m_decompress.lpOutput = m_decodeBuf + PICTURE_PIXELS_OFFSET;
    m_decompress.lpszKey = nullptr;

    if (m_bEncrypted) {
        if (!m_bPinAsked) {
            m_bPinAsked = 1;
            Stop();
            if (m_bJapanese)
                m_encKeyDlgJp.DoModal();
            else
                m_encKeyDlg.DoModal();
            Play();
        }
        const int accepted = m_bJapanese ? m_encKeyDlgJp.m_bAccepted : m_encKeyDlg.m_bAccepted;
        if (!accepted) return STATUS_ENCRYPTED;
        m_decompress.lpszKey = m_bJapanese ? (LPCSTR)m_encKeyDlgJp.m_strPin : (LPCSTR)m_encKeyDlg.m_strPin;
    }

    if (Decompress(&m_decompress) != 0) return m_bEncrypted ? STATUS_ENCRYPTED : STATUS_BAD_VITC;
    // A picture larger than any frame (its size is the frame's own) would be turned past
    // the image areas: refused like a frame the decoder could not read.
    if (!PictureFitsFrameRoad(m_decodedHeader.info.biWidth, m_decodedHeader.info.biHeight))
        return m_bEncrypted ? STATUS_ENCRYPTED : STATUS_BAD_VITC;

    m_decodedHeader.file.bfSize = m_decodedHeader.info.biSizeImage + PICTURE_PIXELS_OFFSET;
    TagDecodedSize(&m_qlxHeader, m_decodedHeader.file.bfSize);
    WriteFileHeader(m_decodeBuf, m_decodedHeader.file);
    WriteInfoHeader(m_decodeBuf, m_decodedHeader.info);
    std::memcpy(m_decodeBuf + PICTURE_INFO_OFFSET + sizeof(BITMAPINFOHEADER), m_decodedHeader.extra,
                sizeof m_decodedHeader.extra);

    SIZE display = TurnAndSize(PictureTurn{m_decodeBuf, m_scratchBuf, &m_nImageWidth, &m_nImageHeight}, m_bPal,
                               m_nFrameResolution, m_nRotation, m_imgExpand);
    if (m_bFixedSize) {
        display.cx = m_nFixedWidth;
        display.cy = m_nFixedHeight;
    } else {
        ResizeWindow(display.cx, display.cy, TRUE);
    }
    // No stretch mode of the control's own: the context keeps its default.
    StretchPicture(pDC->GetSafeHdc(), m_decodeBuf, display.cx, display.cy);

    if (m_bShowText && m_nOverlayItems) {
        const OverlayFrame overlay{m_nFrameTime,
                                   m_nFrameMilliseconds,
                                   m_nChannel,
                                   (uint8_t)m_nOverlayItems,
                                   m_bOlderServer || !m_strSRC.IsEmpty(),
                                   m_strCameraTitle};
        // A client that counted nothing since the last statistics tick.
        const bool silent = m_pClient && m_pClient->m_nFrames == 0 && m_pClient->m_nBytes == 0;
        m_overlay.DrawFrameOverlay(pDC->GetSafeHdc(), m_szOverlayText, m_bFrameHasTime ? &overlay : nullptr,
                                   silent ? CtlText(CT_NO_RESPONSE, m_nLanguage) : nullptr, display.cx, &m_nFontHeight,
                                   &m_nFontWidth, m_nTextColor);
    }
    return STATUS_FRAME_DRAWN;
}

int CQuelixCtrl::Decompress(DecompressParams* pParams) {
    EnterCriticalSection(&g_csDecompress);
    const int status = decompress601_ex(pParams);
    LeaveCriticalSection(&g_csDecompress);
    return status != 0 ? -2 : 0;
}

void CQuelixCtrl::CropPalToNtsc(int nResolution, BYTE* pPicture) { ::CropPalToNtsc(nResolution, pPicture); }

int CQuelixCtrl::RotateImage(int nAngle) {
    return ::RotateImage(PictureTurn{m_decodeBuf, m_scratchBuf, &m_nImageWidth, &m_nImageHeight}, nAngle);
}

int CQuelixCtrl::RotateQuarter(int nAngle) {
    return ::RotateQuarter(PictureTurn{m_decodeBuf, m_scratchBuf, &m_nImageWidth, &m_nImageHeight}, nAngle);
}

void CQuelixCtrl::CopyRotate90(BYTE* pTarget, const BYTE* pSource) {
    ::CopyRotate90(pTarget, pSource, m_nImageWidth, m_nImageHeight);
}

void CQuelixCtrl::CopyRotate270(BYTE* pTarget, const BYTE* pSource) {
    ::CopyRotate270(pTarget, pSource, m_nImageWidth, m_nImageHeight);
}

int CQuelixCtrl::FlipRows() { return ::FlipRows(m_decodeBuf); }

int CQuelixCtrl::MirrorRows() { return ::MirrorRows(m_decodeBuf); }

void CQuelixCtrl::ResizeWindow(int nWidth, int nHeight, BOOL bApply) {
    if (bApply && (nWidth != m_nLastCtlWidth || nHeight != m_nLastCtlHeight)) {
        m_rcDisplay.SetRect(m_rcDisplay.left, m_rcDisplay.top, m_rcDisplay.left + nWidth, m_rcDisplay.top + nHeight);
        if (SetControlSize(nWidth, nHeight)) {
            m_nLastCtlWidth = nWidth;
            m_nLastCtlHeight = nHeight;
        } else {
            SetStatusText(CtlText(CT_RESIZE_FAILED, m_nLanguage));
        }
    }
    SetModifiedFlag(TRUE);
}

void CQuelixCtrl::SetStatusText(LPCSTR lpszText) {
    std::snprintf(m_szStatusText, sizeof m_szStatusText, "%s", lpszText);
}

void CQuelixCtrl::DrawStatusText(CDC* pDC, const CRect& rect, LPCSTR lpszText) {
    ::DrawStatusText(pDC->GetSafeHdc(), rect, lpszText);
}

void CQuelixCtrl::ShowMessage(UINT nID) { AfxMessageBox(nID + (UINT)m_nLanguage, MB_OK); }
