// The plug-in's video window: one per EMBED element. It reads its attributes,
// owns its picture buffers, decoder handle, off-screen bitmap and camera client,
// takes over the browser's window, and decodes and paints the client's frames.
#pragma once

#include <cstdint>

#include "dud6ive.h"
#include "mfc/mfc.h"
#include "npapi/npapi.h"
#include "pluginbase.h"
#include "quelixnet/quelixclient.h"
#include "quelixnet/quelixmsg.h"
#include "view/common/frame_road.h"
#include "view/common/frame_status.h"
#include "view/common/overlay_text.h"
#include "view/common/qbox_tracker.h"
#include "view/common/response_intake.h"

class CQuelixPluginInstance;
class CEncKeyDlg;
class CEncKeyDlgJp;

class CWinQuelixView : public CWnd, public CPluginWindow {
public:
    explicit CWinQuelixView(CQuelixPluginInstance* pInstance);
    ~CWinQuelixView() override;

    // ---- the plug-in window ----
    NPError SetWindow(NPWindow* pWindow) override;
    void Redraw() override;

    // ---- script operations ----
    BOOL Connect(LPCSTR lpszHost, int nPort);
    BOOL ConnectVtx(LPCSTR lpszRelayHost, int nRelayPort, LPCSTR lpszCamHost, int nCamPort, int nCamNum);
    void Disconnect();
    void Play();
    void Stop();
    void SelectCameraVtx(LPCSTR lpszHost, int16_t nPort, BYTE nChannel);
    void SetImageResolution(int nResolution);
    void SetImageExpand(int nExpand);
    void SetImageQuality(int nLevel);
    void SetVideoSource(int nSource);
    void SetGrayMode(BYTE bGray);
    void SetProgressiveMode(BYTE bProgressive);
    void SetSingleShotMode(BYTE bSingleShot);
    void SetAuthInfo(LPCSTR lpszUser, LPCSTR lpszPassword);
    void ShowText(int nValue);
    void SetFrameRate(int nFps);
    void SetFixedWinSize(int nWidth, int nHeight);
    void SetVCFactor(int nBegin, int nEnd);
    void ControlPTZ(int nOperation, int nParam);
    void ControlPTZ2(int nOperation, int nParam1, int nParam2, int nParam3, int nParam4);
    void Width(int nValue);
    void Height(int nValue);
    void ControlQBOX(BYTE bEnable, int nLeft, int nTop, int nRight, int nBottom, int nAmbient);
    void SaveImage();
    void ShowBmpFrame(const BYTE* pData, int nLength, int nFlag);

    // ---- the frame painter ----
    int DecodeAndDraw(HDC hdc, BOOL bUrlImage);
    int Decompress(DecompressParams* pParams);
    void DrawStatusText(HDC hdc, const RECT& rect, LPCSTR lpszText);

    // ---- picture geometry ----
    void CropPalToNtsc(int nResolution, BYTE* pPicture);
    int RotateImage(int nAngle);
    int RotateQuarter(int nAngle);
    void CopyRotate90(BYTE* pTarget, const BYTE* pSource);
    void CopyRotate270(BYTE* pTarget, const BYTE* pSource);
    int FlipRows();
    int MirrorRows();
    void ResizeWindow(int nWidth, int nHeight, BOOL bResize);

    // ---- URL images ----
    void StartPullTimer();
    void StopPullTimer();
    void GetSrcStats(int* pFps, int* pBps);

    // ---- camera parameters, context menu, quality box, saving ----
    void OnParameters(const ResMsg& msg);
    void SetFocusLevel(int nLevel);
    void DrawRubberBand(HDC hdc, const RECT& rect);
    BOOL SaveCompressedImage(LPCSTR lpszPath);
    BOOL SaveBitmapImage(LPCSTR lpszPath);

    // ---- message handlers ----
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSaveAsFile();
    afx_msg void OnNewQbox();
    afx_msg void OnEnableQbox();
    afx_msg void OnDisableQbox();
    afx_msg void OnImageInfoShow();
    afx_msg void OnTextBlack();
    afx_msg void OnTextWhite();
    afx_msg void OnFocusLevel(UINT nID);
    afx_msg void OnQualityLevel(UINT nID);
    afx_msg void OnAmbientLevel(UINT nID);
    afx_msg LRESULT OnClientLog(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnConnected(WPARAM wParam, LPARAM lParam);
    afx_msg void OnStartFrameTimer();
    afx_msg void OnStopFrameTimer();

    // ---- members, in the order of the view's record ----
    int m_nFontHeight = 14;
    int m_nFontWidth = 6;
    int m_bFirstParams = 1;
    CString m_strSrc;
    int m_bOlderServer = 0;
    BYTE m_nOverlayFlags = 0;
    CString m_strCameraTitle;
    BYTE m_bRedrawnAfterPin = 0;
    int m_nCamNum = -1;
    CEncKeyDlg* m_pEncKeyDlg = nullptr;
    CEncKeyDlgJp* m_pEncKeyDlgJp = nullptr;
    int m_bJapanese = 0;
    int m_bPinDlgOpened = 0;
    FrameState m_frame;  // the flags and time of the last frame whose flags were read
    CBitmap* m_pOffscreen = nullptr;
    CQuelixClient* m_pClient = nullptr;
    CString m_strCamHost;
    int m_nCamPort = 8839;
    int m_bFixedSize = 0;
    int m_nFixedWidth = 0;
    int m_nFixedHeight = 0;
    int m_nLoadingCount = 0;
    ConnectionIntake m_intake;  // version and authentication, per connection
    int m_nFocusLevel = 4;
    CString m_strPassword;
    CString m_strUser;
    int m_bVtx = 0;
    int m_nDecodeErrors = 0;
    NPWindow* m_pNPWindow = nullptr;
    UINT_PTR m_nFrameTimer = 0;
    UINT_PTR m_nStatsTimer = 0;
    UINT_PTR m_nSingleShotTimer = 0;
    CQuelixPluginInstance* m_pPluginInstance;
    QlxFileHeader m_qlxHeader{};  // the compressed frame's headers
    DecodedHeader m_decodedHeader{};
    FrameFlags m_pictureFlags;  // of the frame the decoded picture came from
    BYTE* m_pDecodeBuf = nullptr;   // the picture on show
    BYTE* m_pScratchBuf = nullptr;  // where the next frame is decoded; the frame road trades the two
    BYTE m_recvBuf[MAX_RECV_SIZE];
    BYTE m_incomingBuf[MAX_RECV_SIZE];  // a live response's body until it goes to the decoder
    int m_nFrameLength = 0;
    int m_bUrlImage = 0;
    int m_bRecvHoldsImage = 0;  // the receive buffer holds the last URL image, not a live frame
    int m_nImageWidth = 360;
    int m_nImageHeight = 243;
    int m_nLastWinWidth = 0;
    int m_nLastWinHeight = 0;
    int m_nShowTextAttr = 0;
    int m_nFixedWidthAttr = 0;
    int m_nFixedHeightAttr = 0;
    int m_nResolution = 2;
    int m_nExpand = 0;
    int m_nQualityLevel = 9;
    CRect m_rcWindow;
    CPoint m_ptWindow;
    int m_nVideoSource = 0;
    ResMsgHeader m_lastHeader{};
    int m_nFrameRate = 0;
    int m_nFramePeriod = 1000;
    DecompressParams m_decompress{};
    int m_bQboxSet = 0;
    int m_bQboxEnabled = 0;
    CQboxTracker m_qbox;  // the drawing and dragging flags, the box and the band on the screen
    BYTE m_nAmbientLevel = 0;
    int m_bSingleShot = 0;
    int m_bProgressive = 0;
    int m_bGray = 0;
    DWORD m_dwLastStatsTick = 0;
    int m_nSrcFrames = 0;
    int m_nSrcBytes = 0;
    int m_nPullDelay = 0;
    UINT_PTR m_nPullTimer = 0;
    const char* m_pszSrcAttr = nullptr;
    char m_szOverlayText[OVERLAY_TEXT_SIZE] = {};
    int m_nTextColor = 0;
    int m_bShowText = 0;
    CMenu m_menuFull;
    CMenu m_menuSmall;
    char m_szLanguage[9] = {};
    int m_nLanguage = 0;

protected:
    DECLARE_MESSAGE_MAP()

private:
    // Shows string resource nID + language index in a box with an OK button.
    void ShowMessage(UINT nID);
    void StatusLine(LPCSTR lpszText);
    BOOL FailConnect();
    // The small menu when the page gave SRC, else the full one.
    CMenu& CurrentMenu();

    COverlayPainter m_overlay;
    bool m_bPainting = false;  // a redraw asked during the paint waits for the next one
    CDC m_memDC;  // the paint's memory context, kept between paints
};
