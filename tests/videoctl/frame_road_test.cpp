// The control's frame road on crafted responses and URL images, with the control
// object made directly and its client's ring fed as the socket would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adv1_encoder.h"
#include "coloured_adv1_frame.h"
#include "desktop/headless/headless_desktop.h"
#include "desktop/resources.h"
#include "file_check.h"
#include "memory_canvas.h"
#include "quelixnet/quelixmsg.h"
#include "res/quelix_ids.h"
#include "sized_adv1_frame.h"
#include "status_picture.h"
#include "videoctl/imagepathproperty.h"
#include "videoctl/quelix.h"
#include "videoctl/quelixctl.h"
#include "win/clock.h"

// The module's application object creates this lock; the test has none.
CRITICAL_SECTION g_csDecompress;

namespace {

std::vector<uint8_t> Vitc(uint8_t flags, uint8_t flags2) {
    VitcInfo v{};
    std::memcpy(v.marker, VITC_MARKER, sizeof VITC_MARKER);
    v.nTime = 981195630;
    v.nMilliseconds = 456;
    v.ImageFlags = flags;
    v.ImageFlags2 = flags2;
    std::vector<uint8_t> out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}

// A real ADV1 frame at resolution 2 behind its VitcInfo; sealed under pin when one is given.
std::vector<uint8_t> Frame(uint8_t flags, const char* pin = nullptr) {
    int w = 0, h = 0;
    adv1_picture_size(2, 0, &w, &h);
    std::vector<uint8_t> picture((size_t)((w * 3 + 3) & ~3) * h, 0x80);
    std::vector<uint8_t> out = Vitc(flags, pin ? IMG2_ENCRYPTED : 0);
    out.resize(VITC_INFO_SIZE + 65536);
    size_t written = 0;
    Adv1Encoder* e = adv1_encoder_create();
    adv1_encode_frame(e, picture.data(), 2, 0, pin, 75, out.data() + VITC_INFO_SIZE, 65536, &written);
    adv1_encoder_destroy(e);
    out.resize(VITC_INFO_SIZE + written);
    return out;
}

// A plain ADV1 frame of any picture size the decoder's room takes, behind its VitcInfo.
std::vector<uint8_t> FrameOfSize(int width, int height, uint8_t flags = 2) {
    std::vector<uint8_t> out = Vitc(flags, 0);
    const std::vector<uint8_t> payload = SizedAdv1Frame(width, height);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<uint8_t> Response(uint8_t version, uint8_t type, uint8_t flags, const std::vector<uint8_t>& body) {
    const uint32_t n = (uint32_t)body.size();
    std::vector<uint8_t> m = {version, type, flags, 0, (uint8_t)n, (uint8_t)(n >> 8), (uint8_t)(n >> 16),
                              (uint8_t)(n >> 24)};
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

class FrameRoadTest : public testing::Test {
protected:
    void SetUp() override {
        qplatform::UseManualClock(100000);
        qplatform::GetHeadlessDesktop().Clear();
        InitializeCriticalSection(&g_csDecompress);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ControlFrameRoadTestHost";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, wc.lpszClassName, "", WS_VISIBLE, 0, 0, 720, 720, nullptr, nullptr, nullptr,
                                nullptr);
        ctl_ = new CQuelixCtrl;
        client_ = new CQuelixClient;
        client_->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(host_), 0);
        client_->Init(host_);
        ctl_->m_pClient = client_;
        ctl_->m_bFixedSize = 1;  // no container to ask for a size
        ctl_->m_nFixedWidth = 360;
        ctl_->m_nFixedHeight = 243;
        HDC screen = GetDC(nullptr);
        memory_.Attach(CreateCompatibleDC(screen));
        bitmap_ = CreateCompatibleBitmap(screen, 720, 720);
        old_ = SelectObject(memory_, bitmap_);
        ReleaseDC(nullptr, screen);
    }
    void TearDown() override {
        SelectObject(memory_, old_);
        DeleteObject(bitmap_);
        DeleteDC(memory_.Detach());
        ctl_->m_pClient = nullptr;
        delete client_;
        delete ctl_;
        DestroyWindow(host_);
        DeleteCriticalSection(&g_csDecompress);
        qplatform::UseRealClock();
    }
    int Live(const std::vector<uint8_t>& response) {
        client_->m_pStreamBuf->Write(response.data(), (int32_t)response.size());
        return ctl_->DecodeAndDraw(&memory_, FALSE);
    }
    int Url(const std::vector<uint8_t>& image) {
        std::memcpy(ctl_->m_recvBuf, image.data(), image.size());
        ctl_->m_nFrameLength = (int)image.size();
        ctl_->m_bUrlImage = 1;
        return ctl_->DecodeAndDraw(&memory_, TRUE);
    }
    // A URL image: the 62-byte header, then the data.
    // The size is the frame's, as a server writes it (resolution 2 unless given).
    static std::vector<uint8_t> Image(uint16_t reserved2, const std::vector<uint8_t>& data, int width = 360,
                                      int height = 243) {
        QlxFileHeader h{};
        h.file.bfType = 0x4D42;
        h.file.bfOffBits = 62;
        h.file.bfReserved2 = reserved2;
        h.info.biSize = 48;
        h.info.biWidth = width;
        h.info.biHeight = height;
        h.info.biPlanes = 1;
        h.info.biBitCount = 24;
        h.info.biCompression = FOURCC_ADV1;
        h.info.biSizeImage = (DWORD)data.size();
        std::vector<uint8_t> out(sizeof h);
        std::memcpy(out.data(), &h, sizeof h);
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
    std::string Status() const { return ctl_->m_szStatusText; }
    // Whether the off-screen picture shows the overlay text as the platform draws it
    // apart: black Arial 14 x 6 on its white box at (1, 1), the box's size the text's.
    testing::AssertionResult OverlayShows(const std::string& text) const {
        MemoryCanvas want(360, 243);
        HFONT font = CreateFontA(14, 6, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
        HGDIOBJ old = SelectObject(want.dc, font);
        SetBkColor(want.dc, RGB(255, 255, 255));
        SetTextColor(want.dc, RGB(0, 0, 0));
        SetBkMode(want.dc, OPAQUE);
        TextOutA(want.dc, 1, 1, text.c_str(), (int)text.size());
        SIZE box{};
        GetTextExtentPoint32A(want.dc, text.c_str(), (int)text.size(), &box);
        SelectObject(want.dc, old);
        DeleteObject(font);
        const qplatform::Pixels expected = want.Read();
        qplatform::Pixels got;
        if (!qplatform::ReadBitmapPixels(bitmap_, &got)) return testing::AssertionFailure() << "no picture";
        if (box.cx <= 0 || 1 + box.cx > 360) return testing::AssertionFailure() << "box " << box.cx << " wide";
        int wrong = 0;
        for (int y = 1; y < 1 + box.cy; ++y)
            for (int x = 1; x < 1 + box.cx; ++x) wrong += (got.At(x, y) & 0xFFFFFF) != (expected.At(x, y) & 0xFFFFFF);
        if (wrong) return testing::AssertionFailure() << wrong << " pixels differ from \"" << text << "\"";
        return testing::AssertionSuccess();
    }

    HWND host_ = nullptr;
    CQuelixCtrl* ctl_ = nullptr;
    CQuelixClient* client_ = nullptr;
    CDC memory_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

TEST_F(FrameRoadTest, LiveResponsesGiveTheirResultsAndStatusTexts) {
    EXPECT_EQ(Live(Response(0x12, RES_FRAME, 2, Frame(2))), STATUS_FRAME_DRAWN);
    // The header is packed: its fields are read by value, not bound by reference.
    const QlxFileHeader header = ctl_->m_qlxHeader;
    const DWORD biSize = header.info.biSize, bfSize = header.file.bfSize, biSizeImage = header.info.biSizeImage;
    EXPECT_EQ(biSize, 48u);
    EXPECT_EQ(bfSize, biSizeImage + 62);
    EXPECT_EQ(Live(Response(0x12, RES_FRAME, 0, {})), STATUS_EMPTY_FRAME);
    // A server up to 1.2 puts the flags only in the header: resolution 6 there is refused.
    EXPECT_EQ(Live(Response(0x12, RES_FRAME, 6, Frame(2))), STATUS_BAD_RESOLUTION);
    EXPECT_EQ(Status(), "Invalid Image Resolution");
    std::vector<uint8_t> plain(100, 0x55);
    EXPECT_EQ(Live(Response(0x12, RES_FRAME, 2, plain)), STATUS_BAD_VITC);
    EXPECT_EQ(Status(), "Bad VITC Information");
    // A VitcInfo block cut short still makes a frame that claims one: the decoder refuses
    // it, and the control reports no decoder failure.
    ctl_->SetStatusText("before");
    std::vector<uint8_t> cut(VITC_MARKER, VITC_MARKER + sizeof VITC_MARKER);
    cut.resize(VITC_INFO_SIZE - 4, 0);
    EXPECT_EQ(Live(Response(0x12, RES_FRAME, 2, cut)), STATUS_BAD_VITC);
    EXPECT_EQ(Status(), "before");
    for (uint8_t status : {RES_NO_VIDEO_INPUT, RES_UNAUTHORIZED_IP, RES_SERVER_FULL, RES_CHANNEL_DISABLED})
        EXPECT_EQ(Live(Response(0x12, status, 0, {})), status);
}

// The picture's size is the frame's own: one that fits the decoder's room flat but not
// turned must not reach the quarter turn.
// A client that is not connected paints "STILL NOT CONNECTED" until it has counted three
// socket errors, then "CONNECTION FAILED".
TEST_F(FrameRoadTest, NotConnectedTextsBySocketErrors) {
    const std::pair<int, const char*> cases[] = {{0, "STILL NOT CONNECTED"}, {1, "STILL NOT CONNECTED"},
                                                 {2, "STILL NOT CONNECTED"}, {3, "CONNECTION FAILED"},
                                                 {4, "CONNECTION FAILED"}};
    ASSERT_FALSE(client_->IsConnected());
    for (const auto& [errors, text] : cases) {
        SCOPED_TRACE(errors);
        client_->m_nSocketErrors = errors;
        ctl_->OnDraw(&memory_, CRect(0, 0, 360, 243), CRect(0, 0, 360, 243));
        qplatform::Pixels px;
        ASSERT_TRUE(qplatform::ReadBitmapPixels(bitmap_, &px));
        EXPECT_TRUE(status_picture::Shows(px, text, 360, 243));
    }
}

TEST_F(FrameRoadTest, APictureLargerThanAnyFrameIsRefusedLikeAnUndecodableOne) {
    std::vector<uint8_t> thin = Response(0x12, RES_FRAME, 2, FrameOfSize(65000, 6));
    thin[3] = 1;  // ImageFlags2: turned by 90 degrees
    ASSERT_LE(thin.size(), (size_t)MAX_RECV_SIZE);
    EXPECT_EQ(Live(thin), STATUS_BAD_VITC);
    EXPECT_EQ(Live(Response(0x12, RES_FRAME, 2, FrameOfSize(720, 576))), STATUS_FRAME_DRAWN) << "the largest frame";
}

// A frame the decoder fails on part-way, or whose picture the road refuses, leaves the
// picture last drawn and what describes it: the BMP saved next is that picture as an
// independent reader sees it. The .qlx save still holds the frame as it came.
TEST_F(FrameRoadTest, AFailedOrRefusedDecodeLeavesThePictureLastDrawnToSave) {
    const Bgr shown{0x30, 0x90, 0xE0}, other{0xE0, 0x20, 0x20};
    // A server before 2.0 gives the flags in the header; the block carries them too.
    auto frame = [](uint8_t flags, uint8_t flags2, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> body = Vitc(flags, flags2);
        body.insert(body.end(), payload.begin(), payload.end());
        std::vector<uint8_t> r = Response(0x12, RES_FRAME, flags, body);
        r[3] = flags2;
        return r;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> response;
        int result;
    };
    const Case cases[] = {
        {"a JPEG cut halfway: rows written, then the decoder fails", frame(2, 0, ColouredAdv1Frame(2, 0, other, true)),
         STATUS_BAD_VITC},
        {"the same in a PAL frame, whose flags lay a file out otherwise",
         frame(2 | IMG_PAL, 0, ColouredAdv1Frame(2, 1, other, true)), STATUS_BAD_VITC},
        {"a frame sealed under another PIN, PAL and turned by a quarter",
         frame(2 | IMG_PAL, IMG2_ENCRYPTED | 1, ColouredAdv1Frame(2, 1, other, false, "1234")), STATUS_ENCRYPTED},
        {"a picture wider than any frame, decoded whole and refused", frame(2, 0, SizedAdv1Frame(721, 10)),
         STATUS_BAD_VITC},
    };
    ctl_->m_bPinAsked = 1;
    ctl_->m_encKeyDlg.m_bAccepted = 1;
    ctl_->m_encKeyDlg.m_strPin = "9999";
    const std::string path = testing::TempDir() + "quelix_ctl_failed_decode_" + std::to_string(getpid()) + ".bmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Live(frame(2, 0, ColouredAdv1Frame(2, 0, shown))), STATUS_FRAME_DRAWN);
        EXPECT_EQ(Live(c.response), c.result);
        ASSERT_TRUE(ctl_->SaveBitmapImage(path.c_str()));
        const file_check::Picture saved = file_check::ReadPicture(path);
        EXPECT_EQ(saved.width, 360);
        EXPECT_EQ(saved.height, 243);
        EXPECT_FALSE(saved.rgb.empty()) << "the reader opens the file";
        EXPECT_EQ(file_check::PixelsOff(saved, shown.red, shown.green, shown.blue, 8), 0);
        ASSERT_EQ(ctl_->m_nFrameLength, int(c.response.size()) - 8) << "the frame received is what a .qlx holds";
        EXPECT_EQ(std::memcmp(ctl_->m_recvBuf, c.response.data() + 8, c.response.size() - 8), 0);
    }
    std::remove(path.c_str());
}

// The display size the control asks its container for, whatever imgExpand a page gives.
TEST_F(FrameRoadTest, AnImgExpandOutOfRangeShowsThePictureAtItsOwnOrTheLargestSize) {
    ctl_->m_bFixedSize = 0;
    struct Case {
        short expand;
        int w, h;
    };
    const Case cases[] = {{-1, 360, 243}, {-32768, 360, 243}, {32767, 720, 486}, {1, 720, 486}};
    for (const Case& c : cases) {
        ctl_->m_imgExpand = c.expand;
        EXPECT_EQ(Live(Response(0x12, RES_FRAME, 2, Frame(2))), STATUS_FRAME_DRAWN) << c.expand;
        EXPECT_EQ(ctl_->m_rcDisplay.Width(), c.w) << c.expand;
        EXPECT_EQ(ctl_->m_rcDisplay.Height(), c.h) << c.expand;
    }
}

TEST_F(FrameRoadTest, AuthenticationIsSentOnceAndRefusedAnswersCount) {
    for (int i = 1; i <= 17; ++i) {
        const int result = Live(Response(0x12, RES_AUTH_REQUIRED, 0, {}));
        EXPECT_EQ(result, i == 1 ? STATUS_NONE : STATUS_UNAUTHORIZED_USER) << i;
        EXPECT_EQ(ctl_->m_intake.authRequired, i);
    }
    EXPECT_EQ(ctl_->m_intake.authSent, 1);
}

TEST_F(FrameRoadTest, VersionsAreAcceptedOrRefused) {
    struct Case {
        uint8_t version;
        int result;
        int older;
    };
    const Case cases[] = {{0x05, STATUS_EMPTY_FRAME, 1}, {0x11, STATUS_EMPTY_FRAME, 1}, {0x12, STATUS_EMPTY_FRAME, 0},
                          {0x13, STATUS_VERSION_MISMATCH, 0}, {0x20, STATUS_VERSION_MISMATCH, 0}};
    for (const Case& c : cases) {
        ctl_->m_intake.versionAccepted = 0;
        ctl_->m_intake.versionMsgShown = 0;
        ctl_->m_bOlderServer = 0;
        EXPECT_EQ(Live(Response(c.version, RES_FRAME, 0, {})), c.result) << (int)c.version;
        EXPECT_EQ(ctl_->m_bOlderServer, c.older) << (int)c.version;
    }
}

TEST_F(FrameRoadTest, UrlImagesGiveTheirResultsAndWriteTheirResolution) {
    EXPECT_EQ(Url(Image(64, Vitc(2, 0))), STATUS_UNAUTHORIZED_USER);
    EXPECT_EQ(Url(Image(1, Vitc(2, 0))), STATUS_NO_VIDEO_INPUT);
    EXPECT_EQ(Url(Image(0, {})), STATUS_NONE);
    EXPECT_EQ(Url(Image(0, std::vector<uint8_t>(40, 1))), STATUS_BAD_VITC);
    EXPECT_EQ(Status(), "Bad VITC Information");
    // Codes up to 4 are drawn, above it refused; each is written into ImgResolution.
    struct Case {
        uint8_t code;
        int width, height;
        int result;
        const char* status;  // "" for none set
    };
    const Case cases[] = {{2, 360, 243, STATUS_FRAME_DRAWN, ""},
                          {4, 720, 486, STATUS_FRAME_DRAWN, ""},
                          {5, 720, 486, STATUS_EMPTY_FRAME, "Invalid Image Resolution"},
                          {7, 720, 486, STATUS_EMPTY_FRAME, "Invalid Image Resolution"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        ctl_->SetStatusText("");
        ctl_->m_imgResolution = 0;
        EXPECT_EQ(Url(Image(0, FrameOfSize(c.width, c.height, c.code), c.width, c.height)), c.result);
        EXPECT_EQ(ctl_->m_imgResolution, c.code);
        EXPECT_EQ(Status(), c.status);
    }
    // A header that claims more data than was delivered is not decoded past the image...
    std::vector<uint8_t> cut = Image(0, Frame(2));
    cut.resize(cut.size() / 2);
    ctl_->SetStatusText("");
    EXPECT_EQ(Url(cut), STATUS_NONE);
    EXPECT_EQ(Status(), "");
    // ...but one whose data does not open with a VitcInfo is still said to be bad.
    std::vector<uint8_t> cutWithoutVitc = Image(0, std::vector<uint8_t>(4000, 1));
    cutWithoutVitc.resize(cutWithoutVitc.size() / 2);
    EXPECT_EQ(Url(cutWithoutVitc), STATUS_BAD_VITC);
    EXPECT_EQ(Status(), "Bad VITC Information");
}

// A loader of the control's kind whose notifications the test gives, in pieces as
// large as a moniker may deliver.
class FedLoader : public CImagePathProperty {
public:
    using CAsyncMonikerFile::Receive;
};

// BMP-framed images of 5,000 bytes, each filled with its own number.
std::string Images(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::string image(5000, char(i + 1));
        image.replace(0, 6, std::string("BM\x88\x13\0\0", 6));
        out += image;
    }
    return out;
}

// A download whose last notification fills the ring with whole images, so that they are
// taken to make room, and ends inside one more image: every whole image is shown, the
// last of them stays, and the download completes with ready state 4.
TEST_F(FrameRoadTest, ImagesTakenToMakeRoomInTheLastNotificationCompleteTheDownload) {
    struct Case {
        const char* what;
        size_t firstPiece;  // 0: the whole download in one notification
    };
    const Case cases[] = {
        {"the ring found with less than a chunk free", 1000},
        {"the ring found with exactly a chunk free", 0},
    };
    // 524,500 bytes, more than the ring holds; the images taken to make room are all the
    // whole ones there are.
    const int whole = 104;
    const std::string body = Images(whole) + Images(whole + 1).substr(5000 * whole, 4500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Held as its host holds it: a fired event takes and gives back a reference.
        std::unique_ptr<CQuelixCtrl, void (*)(CQuelixCtrl*)> ctl(new CQuelixCtrl, [](CQuelixCtrl* c) { c->Release(); });
        ctl->AddRef();
        FedLoader loader;
        loader.SetControl(ctl.get());
        if (c.firstPiece) loader.Receive(body.data(), c.firstPiece, false);
        loader.Receive(body.data() + c.firstPiece, body.size() - c.firstPiece, true);
        EXPECT_EQ(ctl->m_nSrcFrames, whole);
        ASSERT_EQ(ctl->m_nFrameLength, 5000);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctl->m_recvBuf), 5000),
                  Images(whole).substr(5000 * (whole - 1)));
        EXPECT_EQ(ctl->GetReadyState(), READYSTATE_COMPLETE);
        EXPECT_STREQ(ctl->m_szStatusText, "Image Data Error - Incomplete Image");
    }
}

// The control's own PIN dialog templates: frame, font and every control with its
// place, size and style, in tab order.
TEST_F(FrameRoadTest, PinDialogTemplatesAreTheControlsOwn) {
    struct Item {
        int id;
        const char* text;
        short x, y, cx, cy;
        DWORD style;
    };
    struct Dialog {
        UINT id;
        short cx, cy;
        WORD points;
        Item items[4];
    };
    const DWORD kEdit = ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    const Dialog dialogs[] = {
        {203, 187, 66, 8,
         {{201, "", 95, 12, 80, 14, kEdit},
          {IDOK, "OK", 39, 36, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
          {IDCANCEL, "Cancel", 100, 36, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
          {IDC_STATIC, "Enter your PIN number :", 10, 14, 82, 8, SS_LEFT | WS_VISIBLE}}},
        {208, 240, 73, 10,
         {{202, "", 156, 16, 72, 14, kEdit},
          {IDOK, "確認", 65, 42, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
          {IDCANCEL, "キャンセル", 125, 42, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
          {IDC_STATIC, "暗号化の暗証番号を入力して下さい。:", 11, 17, 143, 8, SS_LEFT | WS_VISIBLE}}},
    };
    for (const Dialog& want : dialogs) {
        SCOPED_TRACE(want.id);
        const qplatform::DialogResource* d = qplatform::FindDialogResource(AfxGetResourceHandle(), want.id);
        ASSERT_NE(d, nullptr);
        // Modal frame, caption and system menu; neither system-modal nor forced to the foreground.
        EXPECT_EQ(d->style, (DWORD)(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU));
        EXPECT_EQ(d->exStyle, 0u);
        EXPECT_EQ(d->cx, want.cx);
        EXPECT_EQ(d->cy, want.cy);
        EXPECT_STREQ(d->fontFace, "System");
        EXPECT_EQ(d->pointSize, want.points);
        ASSERT_EQ(d->count, 4u);
        for (size_t i = 0; i < 4; ++i) {
            const Item& w = want.items[i];
            const qplatform::DialogItemResource& item = d->items[i];
            EXPECT_EQ(item.id, w.id) << i;
            EXPECT_STREQ(item.text, w.text) << i;
            EXPECT_EQ(item.x, w.x) << i;
            EXPECT_EQ(item.y, w.y) << i;
            EXPECT_EQ(item.cx, w.cx) << i;
            EXPECT_EQ(item.cy, w.cy) << i;
            EXPECT_EQ(item.style, w.style) << i;
        }
    }
    EXPECT_STREQ(qplatform::FindDialogResource(AfxGetResourceHandle(), 203)->caption, "Image Encryption Mode");
    EXPECT_STREQ(qplatform::FindDialogResource(AfxGetResourceHandle(), 208)->caption, "画像暗号化モード");
}

// With the Japanese flag only dialog 208 opens, once; its PIN reaches the decoder,
// and an OK on an empty edit is an accepted empty PIN, which the decoder refuses.
TEST_F(FrameRoadTest, TheJapaneseFlagOpensOnlyTheJapaneseDialogWhosePinReachesTheDecoder) {
    struct Case {
        const char* typed;
        int result;
    };
    const Case cases[] = {{"1234", STATUS_FRAME_DRAWN}, {"", STATUS_ENCRYPTED}};
    // A server before 2.0 gives the flags in the response header.
    std::vector<uint8_t> sealed = Response(0x12, RES_FRAME, 2, Frame(2, "1234"));
    sealed[3] = IMG2_ENCRYPTED;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ctl_->m_bPinAsked = 0;
        ctl_->m_encKeyDlgJp.m_bAccepted = 0;
        ctl_->m_encKeyDlgJp.m_strPin = "";
        ctl_->m_bJapanese = 1;
        bool japanese = false;
        qplatform::GetHeadlessDesktop().QueueDialogScript(
            {qplatform::DialogStep::Run([&](HWND dialog) {
                 japanese = GetDlgItem(dialog, 202) != nullptr && GetDlgItem(dialog, 201) == nullptr;
             }),
             qplatform::DialogStep::TypeText(c.typed), qplatform::DialogStep::PressButton(IDOK)});
        EXPECT_EQ(Live(sealed), c.result);
        EXPECT_TRUE(japanese);
        EXPECT_EQ(ctl_->m_encKeyDlgJp.m_bAccepted, 1);
        EXPECT_STREQ((LPCSTR)ctl_->m_encKeyDlgJp.m_strPin, c.typed);
        EXPECT_EQ(ctl_->m_encKeyDlg.m_bAccepted, 0);
        // Never asked again: the next frame is decoded (or refused) with the same answer.
        EXPECT_EQ(Live(sealed), c.result);
        int dialogs = 0;
        for (const auto& item : qplatform::GetHeadlessDesktop().TakeShown()) dialogs += item.kind == "dialog";
        EXPECT_EQ(dialogs, 1);
    }
}

// "NO RESPONSE" ends the overlay of a frame drawn while the client has counted neither a
// frame nor a byte since the last statistics tick. The tick comes between the frame's
// read and its drawing while the PIN dialog is open.
TEST_F(FrameRoadTest, NoResponseEndsTheOverlayOnlyWhileTheClientCountedNothing) {
    struct Case {
        const char* what;
        int32_t frames, bytes;  // counted after the tick
        bool silent;
    };
    const Case cases[] = {{"silent through a statistics tick", 0, 0, true},
                          {"bytes counted without frames", 0, 4096, false},
                          {"a frame counted without bytes", 1, 0, false}};
    std::vector<uint8_t> sealed = Response(0x12, RES_FRAME, 2, Frame(2, "1234"));
    sealed[3] = IMG2_ENCRYPTED;
    ctl_->m_bShowText = 1;
    ctl_->m_nOverlayItems = 1;  // the time stamp
    const std::string time = "02/03/01 10:20:30.45 ", silent = time + "NO RESPONSE";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctl_->m_bPinAsked = 0;
        ctl_->m_encKeyDlg.m_bAccepted = 0;
        ctl_->m_encKeyDlg.m_strPin = "";
        qplatform::GetHeadlessDesktop().QueueDialogScript(
            {qplatform::DialogStep::TypeText("1234"), qplatform::DialogStep::Run([&](HWND) {
                 qplatform::AdvanceClock(3000);
                 client_->UpdateRates(nullptr, nullptr);  // what the statistics tick calls
                 client_->m_nFrames += c.frames;
                 client_->m_nBytes += c.bytes;
             }),
             qplatform::DialogStep::PressButton(IDOK)});
        ASSERT_EQ(Live(sealed), STATUS_FRAME_DRAWN);
        EXPECT_EQ(std::string(ctl_->m_szOverlayText), c.silent ? silent : time);
        EXPECT_TRUE(OverlayShows(c.silent ? silent : time));
        if (!c.silent) {
            EXPECT_FALSE(OverlayShows(silent));
        }
    }
}

// The ready states a download fires, each with the number of images shown by then.
class ReadyStates final : public IDispatch {
public:
    explicit ReadyStates(CQuelixCtrl* ctl) : ctl_(ctl) {
        EXPECT_EQ(ctl->FindConnectionPoint(DIID__DQuelixEvents, &point_), S_OK);
        if (point_) {
            EXPECT_EQ(point_->Advise(this, &cookie_), S_OK);
        }
    }
    ~ReadyStates() {
        if (!point_) return;
        point_->Unadvise(cookie_);
        point_->Release();
    }
    ReadyStates(const ReadyStates&) = delete;
    ReadyStates& operator=(const ReadyStates&) = delete;
    std::vector<std::pair<long, int>> fired;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID__DQuelixEvents ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override {
        if (id == DISPID_READYSTATECHANGE && dp->cArgs == 1) fired.emplace_back(dp->rgvarg[0].lVal, ctl_->m_nSrcFrames);
        return S_OK;
    }

private:
    CQuelixCtrl* ctl_;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

// A BMP-framed image of `length` bytes in all, its header's length first.
std::string ImageOfLength(uint32_t length) {
    std::string image(length, 'i');
    image.replace(0, 6, std::string("BM", 2) + std::string{char(length), char(length >> 8), char(length >> 16),
                                                            char(length >> 24)});
    return image;
}

// Ready state 4 comes once, after the last image of the download's last notification,
// and only when that notification showed an image; an image the control cannot take
// is not one.
TEST_F(FrameRoadTest, ReadyState4ComesOnceAfterTheLastImageOfTheLastNotification) {
    struct Notification {
        std::string data;
        bool last;
    };
    struct Case {
        const char* what;
        std::vector<Notification> notifications;
        int shown;
        std::vector<std::pair<long, int>> fired;  // ready state, images shown by then
    };
    const Case cases[] = {
        {"two whole images in the last notification", {{Images(2), true}}, 2, {{3, 1}, {4, 2}}},
        // 525,000 bytes: more than the ring holds, so whole images make room while it is read.
        {"room made in an earlier notification, the last one ending inside an image",
         {{Images(105), false}, {Images(106).substr(5000 * 105, 4500), true}},
         105,
         {{3, 1}}},
        {"an image too large to take after the last one shown",
         {{Images(1) + ImageOfLength(131072), true}},
         1,
         {{3, 1}, {4, 1}}},
        {"an image of the largest length after the last one shown",
         {{Images(1) + ImageOfLength(131071), true}},
         2,
         {{3, 1}, {4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CQuelixCtrl, void (*)(CQuelixCtrl*)> ctl(new CQuelixCtrl, [](CQuelixCtrl* c) { c->Release(); });
        ctl->AddRef();
        ReadyStates states(ctl.get());
        FedLoader loader;
        loader.SetControl(ctl.get());
        for (const Notification& n : c.notifications) loader.Receive(n.data.data(), n.data.size(), n.last);
        EXPECT_EQ(ctl->m_nSrcFrames, c.shown);
        EXPECT_EQ(states.fired, c.fired);
    }
}

}  // namespace
