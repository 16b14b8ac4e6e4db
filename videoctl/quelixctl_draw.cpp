// Painting through the off-screen bitmap and the frame road: one response (or the
// last URL image) read, acted on, decoded under the module's lock, cropped, turned,
// stretched and given its overlay.
#include <cstdio>
#include <cstring>

#include "res/quelix_resource.h"
#include "videoctl/ctl_texts.h"
#include "videoctl/quelix.h"
#include "videoctl/quelixctl.h"
#include "view/common/frame_road.h"
#include "view/common/view_texts.h"

// Everything is drawn into the off-screen bitmap and then copied to the container. Without that
// bitmap nothing is painted. A connected client decodes live frames. A client that is not
// connected shows a connection text. With no client, a URL image is decoded from the receive
// buffer. Otherwise the loading text appears.
void CQuelixCtrl::OnDraw(CDC* pdc, const CRect& rcBounds, const CRect&) {
    CDC memDC;
    if (!memDC.CreateCompatibleDC(pdc)) return;
    if (!m_pOffscreen) return;
    CBitmap* pOldBitmap = memDC.SelectObject(m_pOffscreen);
    StatusTextRow row;
    if (m_pClient && m_pClient->m_bConnected) {
        // While the box is being dragged, only the band is painted.
        if (m_qbox.IsDragging()) {
            // Only the band, onto the container's device context: the picture stays.
            m_qbox.PaintBand(pdc->GetSafeHdc());
            memDC.SelectObject(pOldBitmap);
            return;
        }
        const int result = DecodeAndDraw(&memDC, FALSE);
        // The unauthorized status is shown only once the intake's authRequired value passes 16;
        // the other results are shown whenever they map to a status row.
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
    // The copy reads the bitmap at the bounds' own coordinates, so the bitmap has to cover
    // rcBounds.
    pdc->BitBlt(rcBounds.left, rcBounds.top, rcBounds.Width(), rcBounds.Height(), &memDC, rcBounds.left,
                rcBounds.top, SRCCOPY);
    memDC.SelectObject(pOldBitmap);
}

// DecodeAndDraw hands the control's state to the shared DecodeAndDrawFrame as a FrameRoad of
// pointers, plus an adapter that the road calls back for each event. The road's status is returned
// to OnDraw, which turns it into a status row.
int CQuelixCtrl::DecodeAndDraw(CDC* pDC, BOOL bUrlImage) {
    struct Reactions final : FrameRoadReactions {
        CQuelixCtrl& ctl;
        explicit Reactions(CQuelixCtrl& c) : ctl(c) {}
        int ReadResponse(ResMsg* msg, uint8_t* body) override {
            // With no client the read reports -1.
            return ctl.m_pClient ? ctl.m_pClient->ReadFrame(msg, body, MAX_RECV_SIZE) : -1;
        }
        void StopFrames() override { ctl.Stop(); }
        void ShowVersionRefused(const ResMsgHeader& header) override {
            char text[256];
            std::snprintf(text, sizeof text, "%s v%d.%d.", CtlText(CT_VERSION_MISMATCH, ctl.m_nLanguage),
                          header.nMajorVersion, header.nMinorVersion);
            AfxMessageBox(text, MB_OK);
        }
        // The stored credentials are sent first, then a parameters request; its response comes
        // back through TakeParameters.
        void RequestAuth() override {
            ctl.m_pClient->ReqAuth(ctl.m_strUser, ctl.m_strPassword);
            ctl.m_pClient->ReqParameters();
        }
        void ShowNoVideoRight() override { ctl.ShowMessage(IDS_CTL_NO_VIDEO_RIGHT); }
        void ShowNoPtzRight() override { ctl.ShowMessage(IDS_CTL_NO_PTZ_RIGHT); }
        void TakeParameters(const ResMsg& params) override { ctl.OnParameters(params); }
        // Only the control says why a frame was refused, in its status text.
        void FrameRefused(int status) override {
            // Any refusal other than a bad resolution is reported with the VITC text.
            ctl.SetStatusText(CtlText(status == STATUS_BAD_RESOLUTION ? CT_BAD_RESOLUTION : CT_BAD_VITC, ctl.m_nLanguage));
        }
        // The server's resolution is stored straight into the property, with no notification.
        void StoredResolution(int resolution) override { ctl.m_imgResolution = (short)resolution; }
        // The control's PIN dialog is modal: asked once in the control's life.
        const char* PinForFrame() override {
            if (!ctl.m_bPinAsked) {
                ctl.m_bPinAsked = 1;
                ctl.Stop();
                if (ctl.m_bJapanese)
                    ctl.m_encKeyDlgJp.DoModal();
                else
                    ctl.m_encKeyDlg.DoModal();
                ctl.Play();
            }
            // The dialog chosen is the same one that was shown. An unaccepted dialog gives no PIN,
            // so the road gets null.
            const CPinDialog& dlg = ctl.m_bJapanese ? static_cast<const CPinDialog&>(ctl.m_encKeyDlgJp) : ctl.m_encKeyDlg;
            return dlg.m_bAccepted ? (LPCSTR)dlg.m_strPin : nullptr;
        }
        // No text and no count for a failed decode: the control reports neither.
        int Decompress(DecompressParams* params) override { return ctl.Decompress(params); }
        // The display settings are gathered anew on each draw, including whether SRC is set.
        FrameDisplay Display() override {
            return {ctl.m_imgExpand, ctl.m_bFixedSize, ctl.m_nFixedWidth, ctl.m_nFixedHeight,
                    ctl.m_bShowText, ctl.m_nOverlayItems, ctl.m_nTextColor, !ctl.m_strSRC.IsEmpty(),
                    ctl.m_strCameraTitle};
        }
        void ResizeWindow(int width, int height) override { ctl.ResizeWindow(width, height, TRUE); }
        // No stretch mode of the control's own: the context keeps its default.
        int FixedSizeStretchMode(int, int, int, int) override { return 0; }
        // A client that counted nothing since the last statistics tick.
        const char* OverlayAddition() override {
            const bool silent = ctl.m_pClient && ctl.m_pClient->m_nFrames == 0 && ctl.m_pClient->m_nBytes == 0;
            return silent ? CtlText(CT_NO_RESPONSE, ctl.m_nLanguage) : nullptr;
        }
    } reactions(*this);
    // The road writes through these pointers into the members. The picture buffer pointers are
    // passed by address so the road can trade the shown and scratch buffers.
    const FrameRoad road{m_recvBuf, &m_nFrameLength, &m_bRecvHoldsImage, m_incomingBuf,
                         &m_lastHeader, &m_intake, &m_bOlderServer,
                         &m_frame, &m_qlxHeader, &m_decodedHeader, &m_pictureFlags, &m_decompress,
                         {&m_pDecodeBuf, &m_pScratchBuf, &m_nImageWidth, &m_nImageHeight},
                         &m_overlay, m_szOverlayText, &m_nFontHeight, &m_nFontWidth};
    return DecodeAndDrawFrame(pDC->GetSafeHdc(), bUrlImage, road, &reactions);
}

// The module-wide critical section serialises the decoder across all controls. Any nonzero decoder
// status becomes -2, and success becomes 0.
int CQuelixCtrl::Decompress(DecompressParams* pParams) {
    EnterCriticalSection(&g_csDecompress);
    const int status = decompress601_ex(pParams);
    LeaveCriticalSection(&g_csDecompress);
    return status != 0 ? -2 : 0;
}

void CQuelixCtrl::CropPalToNtsc(int nResolution, BYTE* pPicture) { ::CropPalToNtsc(nResolution, pPicture); }

int CQuelixCtrl::RotateImage(int nAngle) {
    // The buffers are passed by value and the dimensions by address, so the turn can update width
    // and height.
    return ::RotateImage(PictureTurn{m_pDecodeBuf, m_pScratchBuf, &m_nImageWidth, &m_nImageHeight}, nAngle);
}

int CQuelixCtrl::RotateQuarter(int nAngle) {
    return ::RotateQuarter(PictureTurn{m_pDecodeBuf, m_pScratchBuf, &m_nImageWidth, &m_nImageHeight}, nAngle);
}

void CQuelixCtrl::CopyRotate90(BYTE* pTarget, const BYTE* pSource) {
    ::CopyRotate90(pTarget, pSource, m_nImageWidth, m_nImageHeight);
}

void CQuelixCtrl::CopyRotate270(BYTE* pTarget, const BYTE* pSource) {
    ::CopyRotate270(pTarget, pSource, m_nImageWidth, m_nImageHeight);
}

int CQuelixCtrl::FlipRows() { return ::FlipRows(m_pDecodeBuf); }

int CQuelixCtrl::MirrorRows() { return ::MirrorRows(m_pDecodeBuf); }

// Only a size that differs from the last applied one is requested. The remembered size changes
// only when SetControlSize succeeds, so a failed size is tried again on the next call. The control
// is marked modified in every case.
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
    // Formatting with "%s" treats the text as data and keeps at most 511 characters plus the
    // terminator.
    std::snprintf(m_szStatusText, sizeof m_szStatusText, "%s", lpszText);
}

void CQuelixCtrl::DrawStatusText(CDC* pDC, const CRect& rect, LPCSTR lpszText) {
    ::DrawStatusText(pDC->GetSafeHdc(), rect, lpszText);
}

// The message ID is offset by the language index; for example, language 1 shows the string at nID
// + 1.
void CQuelixCtrl::ShowMessage(UINT nID) { AfxMessageBox(nID + (UINT)m_nLanguage, MB_OK); }
