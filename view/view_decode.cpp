// The frame painter: one response (or the stored URL image) down the shared frame
// road, with the view's own reactions: its message boxes, its modeless PIN dialog,
// the browser's status line, its window and its stretch mode.
#include <cstdio>

#include "npplugin/quelixplugininstance.h"
#include "res/npquelix_resource.h"
#include "view/common/frame_road.h"
#include "view/decompress_lock.h"
#include "view/enckeydlg.h"
#include "view/winquelixview.h"

// Binds a set of reactions to this view and a FrameRoad of pointers into the view's buffers, then
// runs DecodeAndDrawFrame. OnPaint compares the returned code with the status results to choose a
// status text.
int CWinQuelixView::DecodeAndDraw(HDC hdc, BOOL bUrlImage) {
    struct Reactions final : FrameRoadReactions {
        CWinQuelixView& view;
        explicit Reactions(CWinQuelixView& v) : view(v) {}
        int ReadResponse(ResMsg* msg, uint8_t* body) override {
            // Without a client there is nothing to read, so -1 is returned.
            return view.m_pClient ? view.m_pClient->ReadFrame(msg, body, MAX_RECV_SIZE) : -1;
        }
        void StopFrames() override { view.Stop(); }
        void ShowVersionRefused(const ResMsgHeader&) override { view.ShowMessage(IDS_VERSION_MISMATCH); }
        void RequestAuth() override {
            // Sends the stored user name and password, then asks for parameters again; the reply
            // reaches OnParameters through TakeParameters.
            view.m_pClient->ReqAuth(view.m_strUser, view.m_strPassword);
            view.m_pClient->ReqParameters();
        }
        void ShowNoVideoRight() override { view.ShowMessage(IDS_NO_VIDEO_RIGHT); }
        void ShowNoPtzRight() override { view.ShowMessage(IDS_NO_PTZ_RIGHT); }
        void TakeParameters(const ResMsg& params) override { view.OnParameters(params); }
        // The view's PIN dialog is modeless: frames go on while it is open.
        const char* PinForFrame() override {
            // The dialog opens once per view. The flag is set here and nothing in this method
            // clears it, so a later frame only reads the existing dialog.
            if (!view.m_bPinDlgOpened) {
                view.m_bPinDlgOpened = 1;
                // The frame timer is stopped while the dialog is created and restarted after it;
                // Play does nothing in single-shot mode.
                view.Stop();
                if (view.m_nLanguage == 1) {
                    view.m_pEncKeyDlgJp = new CEncKeyDlgJp(nullptr);
                    view.m_pEncKeyDlgJp->ShowWindow(SW_SHOW);
                } else {
                    view.m_pEncKeyDlg = new CEncKeyDlg(nullptr);
                    view.m_pEncKeyDlg->ShowWindow(SW_SHOW);
                }
                view.Play();
            }
            // When both pointers are set, the Japanese dialog is used.
            CEncKeyDlgBase* const dlg =
                view.m_pEncKeyDlgJp ? static_cast<CEncKeyDlgBase*>(view.m_pEncKeyDlgJp) : view.m_pEncKeyDlg;
            // Until the user accepts, the frame gets no PIN.
            if (!dlg || !dlg->m_bAccepted) return nullptr;
            // After the first accepted PIN, the view is redrawn once.
            if (!view.m_bRedrawnAfterPin) {
                view.m_bRedrawnAfterPin = 1;
                view.Redraw();
            }
            // The returned pointer refers to the dialog's CString, so it is valid only while the
            // dialog lives and its PIN does not change.
            return (LPCSTR)dlg->m_strPin;
        }
        int Decompress(DecompressParams* params) override { return view.Decompress(params); }
        // Only the view reports a failed decode, in the browser's status line and its statistics.
        void DecodeFailed(int status) override {
            if (view.m_pPluginInstance) {
                char text[64];
                std::snprintf(text, sizeof text, "Image Decompression Error : %d", status);
                view.m_pPluginInstance->Status(text);
            }
            // Errors are counted even when there is no plug-in instance to show the message.
            ++view.m_nDecodeErrors;
        }
        // A refused picture adds to the same error counter as a failed decode, but shows nothing
        // in the status line.
        void PictureRefused() override { ++view.m_nDecodeErrors; }
        FrameDisplay Display() override {
            return {view.m_nExpand, view.m_bFixedSize, view.m_nFixedWidth, view.m_nFixedHeight,
                    view.m_bShowText, view.m_nOverlayFlags, view.m_nTextColor, !view.m_strSrc.IsEmpty(),
                    view.m_strCameraTitle};
        }
        void ResizeWindow(int width, int height) override { view.ResizeWindow(width, height, TRUE); }
        int FixedSizeStretchMode(int fixedWidth, int fixedHeight, int pictureWidth, int pictureHeight) override {
            return ::FixedSizeStretchMode(fixedWidth, fixedHeight, pictureWidth, pictureHeight);
        }
    } reactions(*this);
    // The road is rebuilt on each call, but it holds only pointers, so what the decode writes
    // stays in the view's members between frames.
    const FrameRoad road{m_recvBuf, &m_nFrameLength, &m_bRecvHoldsImage, m_incomingBuf,
                         &m_lastHeader, &m_intake, &m_bOlderServer,
                         &m_frame, &m_qlxHeader, &m_decodedHeader, &m_pictureFlags, &m_decompress,
                         {&m_pDecodeBuf, &m_pScratchBuf, &m_nImageWidth, &m_nImageHeight},
                         &m_overlay, m_szOverlayText, &m_nFontHeight, &m_nFontWidth};
    return DecodeAndDrawFrame(hdc, bUrlImage, road, &reactions);
}

int CWinQuelixView::Decompress(DecompressParams* pParams) {
    // A single process-wide lock means that at most one view at a time is inside decompress601_ex.
    EnterCriticalSection(&g_csDecompress);
    const int status = decompress601_ex(pParams);
    LeaveCriticalSection(&g_csDecompress);
    return status;
}
