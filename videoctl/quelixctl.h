// The video control: the plug-in view's behaviour as an ActiveX control. The host
// configures it through persisted and dispatch properties, drives it through
// dispatch methods and hears `onConnect`; it draws through an off-screen bitmap.
#pragma once

#include <cstdint>

#include "dud6ive.h"
#include "mfc/mfc.h"
#include "mfc/ole_control.h"
#include "quelixnet/quelixclient.h"
#include "quelixnet/quelixmsg.h"
#include "videoctl/enckeydlg.h"
#include "videoctl/imagepathproperty.h"
#include "view/common/frame_road.h"
#include "view/common/frame_status.h"
#include "view/common/overlay_text.h"
#include "view/common/picture_geometry.h"
#include "view/common/response_intake.h"
#include "view/common/qbox_tracker.h"

inline constexpr int CTL_STATUS_TEXT_SIZE = 512;

class CQuelixCtrl : public COleControl {
    DECLARE_DYNCREATE(CQuelixCtrl)
    DECLARE_OLECREATE_EX(CQuelixCtrl)
    DECLARE_OLETYPELIB(CQuelixCtrl)
    DECLARE_PROPPAGEIDS(CQuelixCtrl)
    DECLARE_OLECTLTYPE(CQuelixCtrl)
public:
    CQuelixCtrl();
    ~CQuelixCtrl() override;

    // ---- the class library's callbacks ----
    void OnDraw(CDC* pdc, const CRect& rcBounds, const CRect& rcInvalid) override;
    void DoPropExchange(CPropExchange* pPX) override;
    void OnResetState() override;
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    DWORD GetControlFlags() override;

    // ---- the frame road ----
    int DecodeAndDraw(CDC* pDC, BOOL bUrlImage);
    int Decompress(DecompressParams* pParams);
    void CropPalToNtsc(int nResolution, BYTE* pPicture);
    int RotateImage(int nAngle);
    int RotateQuarter(int nAngle);
    void CopyRotate90(BYTE* pTarget, const BYTE* pSource);
    void CopyRotate270(BYTE* pTarget, const BYTE* pSource);
    int FlipRows();
    int MirrorRows();
    void ResizeWindow(int nWidth, int nHeight, BOOL bApply);
    void SetStatusText(LPCSTR lpszText);
    void DrawStatusText(CDC* pDC, const CRect& rect, LPCSTR lpszText);

    // ---- connection ----
    void SelectCameraVtx(LPCSTR lpszHost, int16_t nPort, BYTE nChannel);

    // ---- URL images ----
    void ShowBmpFrame(const BYTE* pData, int nLength, BOOL bLast);
    // The download's last notification brought an image: the pull starts, or without
    // a pull delay the download is complete (ready state 4).
    void EndDownloadWithImage();
    void StartPullTimer();
    void StopPullTimer();
    void GetSrcStats(int* pFps, int* pBps);

    // ---- context menu, camera parameters, quality box ----
    CMenu& CurrentMenu();
    void OnParameters(const ResMsg& msg);
    void SetFocusLevel(int nLevel);

    // ---- saving a frame ----
    BOOL SaveCompressedImage(LPCSTR lpszPath);
    BOOL SaveBitmapImage(LPCSTR lpszPath);

    // ---- dispatch methods ----
    BOOL Connect(LPCSTR ip_addr, short tcp_port);
    void Disconnect();
    void Play();
    void Stop();
    void SaveImage();
    void SetVCFactor(long begin, long end);
    void ControlQBOX(short qbox_on, short left, short top, short right, short bottom, short ambient);
    BSTR GetStatusMsg();
    BSTR GetVITCMsg();
    void ControlPTZ(short oper, short param1);
    void ControlPTZ2(short oper, short param1, short param2, short param3, short param4);
    void ConnectVtx(LPCSTR vtx_ipaddr, short vtx_port, LPCSTR cam_ipaddr, short cam_port, short cam_vchan);
    void SetAuthInfo(LPCSTR user_name, LPCSTR user_passwd);
    void SetFixedWinSize(short width, short height);
    void AboutBox();
    BSTR GetImagePath();
    void SetImagePath(LPCSTR lpszNewValue);

    // ---- change notifications ----
    void OnPropertyChanged();
    void OnImgQualityChanged();
    void OnFrameRateChanged();
    void OnProgressiveModeChanged();
    void OnSingleShotModeChanged();
    void OnGrayModeChanged();
    void OnVideoSourceChanged();
    void OnShowTextChanged();

    // ---- messages ----
    afx_msg int OnCreate(CREATESTRUCTA* lpCreateStruct);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnClientLog(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnConnected(WPARAM wParam, LPARAM lParam);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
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

    // The module's two process-wide values, shared by every control without a lock.
    static int s_bSavedShowText;
    static int s_nPullCount;

    // ---- members (the order of the design) ----
    CQuelixClient* m_pClient = nullptr;
    ResMsgHeader m_lastHeader{};
    UINT_PTR m_nFrameTimer = 0;
    int m_nFramePeriod = 1000;
    UINT_PTR m_nStatsTimer = 0;
    UINT_PTR m_nSingleShotTimer = 0;
    QlxFileHeader m_qlxHeader{};
    DecodedHeader m_decodedHeader{};
    FrameFlags m_pictureFlags;  // of the frame the decoded picture came from
    BYTE m_pictureBufs[2][PICTURE_BUFFER_SIZE];
    BYTE* m_pDecodeBuf = m_pictureBufs[0];   // the picture on show
    BYTE* m_pScratchBuf = m_pictureBufs[1];  // where the next frame is decoded; the frame road trades the two
    BYTE m_recvBuf[MAX_RECV_SIZE] = {};
    BYTE m_incomingBuf[MAX_RECV_SIZE];  // a live response's body until it goes to the decoder
    int m_nFrameLength = 0;
    int m_bUrlImage = 0;
    int m_bRecvHoldsImage = 0;  // the receive buffer holds the last URL image, not a live frame
    int m_nImageWidth = 360;
    int m_nImageHeight = 243;
    CRect m_rcDisplay;
    DecompressParams m_decompress{};
    CQboxTracker m_qbox;  // the drawing and dragging flags, the box and the band
    char m_szStatusText[CTL_STATUS_TEXT_SIZE] = {};
    uint16_t m_nPullTimer = 0;
    DWORD m_dwLastStatsTick = 0;
    int m_nSrcFrames = 0;
    int m_nSrcBytes = 0;
    char m_szOverlayText[OVERLAY_TEXT_SIZE] = {};
    int m_nTextColor = 0;
    int m_bShowText = 0;
    CMenu m_menu;
    CMenu m_shortMenu;
    char m_szLanguage[9] = {};
    int m_nLanguage = 0;
    CImagePathProperty m_imagePath;
    CString m_strSRC;
    CString m_quelixIPAddr;
    short m_quelixTcpPort = 0;
    short m_imgResolution = 2;
    short m_imgExpand = 0;
    short m_imgQuality = 0;
    short m_frameRate = 0;
    BOOL m_progressiveMode = 0;
    BOOL m_singleShotMode = 0;
    BOOL m_grayMode = 0;
    short m_videoSource = 0;
    short m_clientPullingDelay = 0;
    short m_showText = 0;
    int m_nFontHeight = 14;
    int m_nFontWidth = 6;
    int m_bFirstParams = 1;
    CString m_strCameraTitle;
    // No value before the first parameters response or SRC load: time stamp only.
    int m_nOverlayItems = 1;
    int m_bFixedSize = 0;
    int m_nFixedWidth = 0;
    int m_nFixedHeight = 0;
    int m_nLoadingCount = 0;
    ConnectionIntake m_intake;  // version and authentication, per connection
    int m_bJapanese = 0;
    int m_nFocusLevel = 4;
    CString m_strPassword;
    CString m_strUser;
    int m_bVtx = 0;
    int m_bPinAsked = 0;
    CEncKeyDlg m_encKeyDlg;
    CEncKeyDlgJp m_encKeyDlgJp;
    int m_nLastCtlHeight = 0;
    int m_nLastCtlWidth = 0;
    CBitmap* m_pOffscreen = nullptr;
    int m_bOlderServer = 0;
    FrameState m_frame;  // the flags and time of the last frame whose flags were read
    COverlayPainter m_overlay;

protected:
    DECLARE_DISPATCH_MAP()
    DECLARE_EVENT_MAP()
    DECLARE_MESSAGE_MAP()

private:
    void ShowMessage(UINT nID);
    void FireonConnect();
};
