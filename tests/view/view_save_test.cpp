// Saving the frame on the screen from a view against the simulator: the dialog, the
// name rules and messages, and files that an independent reader (ImageMagick) opens.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "view_fixture.h"
// after the fixture, which brings the headless desktop first
#include "coloured_adv1_frame.h"
#include "desktop/desktop.h"
#include "file_check.h"
#include "loopback_peer.h"
#include "open_save_dialog.h"
#include "res/npquelix_resource.h"
#include "win/clock.h"
#include "temp_folder.h"

namespace view_test {
namespace {

using file_check::LE32;
using file_check::Identify;
using file_check::ReadAll;
using file_check::Shell;

qplatform::HeadlessDesktop& Headless() { return qplatform::GetHeadlessDesktop(); }

class ViewSaveTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        Shell("mkdir -p '" + dir_ + "qlx.qlx'");
    }
    // The Save As File command answered with a path ("" cancels); the boxes it showed.
    std::vector<std::string> Save(const std::string& name) {
        const size_t before = MessageBoxes().size();
        if (name.empty())
            Headless().QueueSaveFileCancel();
        else
            Headless().QueueSaveFileAnswer(dir_ + name);
        view_->SendMessage(WM_COMMAND, ID_SAVE_AS_FILE, 0);
        std::vector<std::string> texts;
        const std::vector<qplatform::ShownItem> boxes = MessageBoxes();
        for (size_t i = before; i < boxes.size(); ++i) texts.push_back(boxes[i].text);
        return texts;
    }
    const TempFolder folder_{"quelix_view_save"};
    const std::string dir_ = folder_.path() + "/";
};

TEST_F(ViewSaveTest, NamesDecideTheFormatAndEveryPathRestartsTheFrames) {
    CreateView();
    StartServer();
    ConnectView();
    // Before the first frame: nothing to save in either format.
    view_->m_nFrameLength = 0;
    EXPECT_EQ(Save("early.bmp"), std::vector<std::string>{"Bad Image - size 0 !!!"});
    EXPECT_EQ(Save("early.qlx"), std::vector<std::string>{"Bad Image - size 0 !!!"});
    ASSERT_TRUE(NextFrame());
    ASSERT_GT(view_->m_nFrameLength, 0);
    EXPECT_NE(view_->m_nFrameTimer, 0u);

    EXPECT_EQ(Save("frame.bmp"), std::vector<std::string>{"Saved current uncompressed bitmap Image as " + dir_ + "frame.bmp"});
    EXPECT_NE(view_->m_nFrameTimer, 0u);
    EXPECT_EQ(Identify(dir_ + "frame.bmp"), "BMP3 360 243");

    const int length = view_->m_nFrameLength;
    EXPECT_EQ(Save("frame.qlx"), std::vector<std::string>{"Saved current compressed Image as " + dir_ + "frame.qlx"});
    std::vector<uint8_t> qlx = ReadAll(dir_ + "frame.qlx");
    ASSERT_EQ(qlx.size(), size_t(62 + length));
    EXPECT_EQ(LE32(qlx, 2), uint32_t(62 + length));
    EXPECT_EQ(LE32(qlx, 10), 62u);
    EXPECT_EQ(LE32(qlx, 34), uint32_t(length));
    EXPECT_EQ(std::string(qlx.begin() + 30, qlx.begin() + 34), "ADV1");
    EXPECT_EQ(std::memcmp(qlx.data() + 62, view_->m_recvBuf, size_t(length)), 0);

    // Capital letters match neither name: nothing saved, nothing said.
    EXPECT_TRUE(Save("upper.QLX").empty());
    EXPECT_TRUE(Save("upper.BMP").empty());
    EXPECT_NE(access((dir_ + "upper.QLX").c_str(), F_OK), 0);
    // ".qlx" anywhere in the path wins, even in a folder's name.
    EXPECT_EQ(Save("qlx.qlx/in.bmp").size(), 1u);
    EXPECT_EQ(ReadAll(dir_ + "qlx.qlx/in.bmp").size(), size_t(62 + length));
    EXPECT_TRUE(Save("").empty());
    EXPECT_NE(view_->m_nFrameTimer, 0u) << "a cancelled dialog restarts the frames too";
    EXPECT_EQ(Save("no/such/folder/x.bmp"), std::vector<std::string>{"Invalid FilePath !!!"});

    view_->SetProgressiveMode(1);
    EXPECT_EQ(Save("progressive.qlx"),
              std::vector<std::string>{"Save Image as .QLX file are not allowed in Progressive-Mode "});
    EXPECT_NE(access((dir_ + "progressive.qlx").c_str(), F_OK), 0);
    EXPECT_EQ(Save("progressive.bmp").size(), 1u);
    EXPECT_EQ(access((dir_ + "progressive.bmp").c_str(), F_OK), 0) << "a BMP is saved in progressive mode";

    std::vector<qplatform::ShownItem> dialogs;
    for (const qplatform::ShownItem& item : Headless().Shown())
        if (item.kind == "savefile") dialogs.push_back(item);
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs[0].text, "image");
    EXPECT_EQ(dialogs[0].owner, view_->m_hWnd);
    EXPECT_EQ(dialogs[0].detail, "filter=BMP Files (*.bmp)|*.bmp|Quelix Files (*.qlx)|*.qlx| defext=bmp");
}

// The mode that counts is the one when the dialog closes: a script may turn it on meanwhile.
TEST_F(ViewSaveTest, ProgressiveModeTurnedOnWhileTheDialogIsOpenRefusesTheCompressedFrame) {
    CreateView();
    StartServer();
    ConnectView();
    ASSERT_TRUE(NextFrame());
    file_check::OpenSaveDialog desktop;
    desktop.whileOpen = [&] { view_->SetProgressiveMode(1); };
    desktop.QueueSaveFileAnswer(dir_ + "late.qlx");
    qplatform::SetDesktop(&desktop);
    view_->SendMessage(WM_COMMAND, ID_SAVE_AS_FILE, 0);
    qplatform::SetDesktop(nullptr);
    std::vector<std::string> boxes;
    for (const qplatform::ShownItem& item : desktop.Shown())
        if (item.kind == "messagebox") boxes.push_back(item.text);
    EXPECT_EQ(boxes, std::vector<std::string>{"Save Image as .QLX file are not allowed in Progressive-Mode "});
    EXPECT_NE(access((dir_ + "late.qlx").c_str(), F_OK), 0);
}

// What the file holds follows what the receive buffer holds now: a URL image is saved
// as it came, a live frame taken after it has its 62-byte header again.
TEST_F(ViewSaveTest, ALiveFrameAfterAUrlImageIsSavedWithItsHeader) {
    CreateView();
    StartServer();
    // An image as a server streams it: its header, then a frame's bytes.
    QlxFileHeader header{};
    header.file = InitialFileHeader();
    header.info = InitialInfoHeader(FOURCC_ADV1);
    header.info.biSizeImage = 300;
    header.file.bfSize = QLX_HEADER_SIZE + 300;
    std::vector<uint8_t> image(QLX_HEADER_SIZE + 300, 0x5A);
    std::memcpy(image.data(), &header, sizeof header);
    view_->ShowBmpFrame(image.data(), int(image.size()), 0);
    ASSERT_EQ(view_->m_bUrlImage, 1);
    EXPECT_EQ(Save("image.qlx").size(), 1u);
    EXPECT_EQ(ReadAll(dir_ + "image.qlx"), image);

    ConnectView();
    ASSERT_TRUE(NextFrame());
    const int length = view_->m_nFrameLength;
    ASSERT_GT(length, VITC_INFO_SIZE);
    EXPECT_EQ(Save("live.qlx"), std::vector<std::string>{"Saved current compressed Image as " + dir_ + "live.qlx"});
    const std::vector<uint8_t> qlx = ReadAll(dir_ + "live.qlx");
    ASSERT_EQ(qlx.size(), size_t(QLX_HEADER_SIZE + length));
    EXPECT_EQ(qlx[0], 'B');
    EXPECT_EQ(qlx[1], 'M');
    EXPECT_EQ(LE32(qlx, 2), uint32_t(QLX_HEADER_SIZE + length));
    EXPECT_EQ(LE32(qlx, 10), uint32_t(QLX_HEADER_SIZE));
    EXPECT_EQ(LE32(qlx, 34), uint32_t(length));
    EXPECT_EQ(std::memcmp(qlx.data() + QLX_HEADER_SIZE, view_->m_recvBuf, size_t(length)), 0);
    EXPECT_EQ(std::memcmp(qlx.data() + QLX_HEADER_SIZE, VITC_MARKER, sizeof VITC_MARKER), 0);
}

// A live frame the road refuses is never saved: the save writes the frame last shown,
// whole, whether that was a URL image or a live frame.
TEST_F(ViewSaveTest, ARefusedLiveFrameLeavesTheFrameShownToSave) {
    CreateView();
    QlxFileHeader header{};
    header.file = InitialFileHeader();
    header.info = InitialInfoHeader(FOURCC_ADV1);
    header.info.biSizeImage = 300;
    header.file.bfSize = QLX_HEADER_SIZE + 300;
    std::vector<uint8_t> image(QLX_HEADER_SIZE + 300, 0x5A);
    std::memcpy(image.data(), &header, sizeof header);
    view_->ShowBmpFrame(image.data(), int(image.size()), 0);

    // 100 bytes without VitcInfo, IMG_VALID clear: refused.
    testing_peer::LoopbackServer peer;
    ASSERT_TRUE(view_->Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(PumpUntil([&] { return view_->m_pClient->IsConnected(); }));
    std::vector<uint8_t> refused = {0x12, RES_FRAME, 0x02, 0, 100, 0, 0, 0};
    refused.resize(8 + 100, 0xE7);
    ASSERT_TRUE(peer.Send(refused));
    ASSERT_TRUE(PumpUntil([&] { return view_->m_pClient->m_nRecvMsgs == 1 && !view_->m_pClient->IsMsgReady(); }));
    EXPECT_EQ(Save("image.qlx"), std::vector<std::string>{"Saved current compressed Image as " + dir_ + "image.qlx"});
    EXPECT_EQ(ReadAll(dir_ + "image.qlx"), image);
    view_->Disconnect();

    // A live frame shown, then one refused for its resolution.
    StartServer();
    ConnectView();
    view_->Stop();
    ASSERT_TRUE(AllAnswersRead());
    ASSERT_EQ(view_->m_bRecvHoldsImage, 0);
    EXPECT_EQ(Save("shown.qlx").size(), 1u);
    const std::vector<uint8_t> shown = ReadAll(dir_ + "shown.qlx");
    ASSERT_GT(shown.size(), size_t(QLX_HEADER_SIZE + VITC_INFO_SIZE));
    server_->Inject(camserver::Fault::kBadResolution);
    const uint32_t taken = view_->m_pClient->m_nRecvMsgs;
    ASSERT_EQ(view_->m_pClient->ReqOneFrame(2), 0);
    ASSERT_TRUE(PumpUntil([&] { return view_->m_pClient->m_nRecvMsgs == taken + 1 && AllAnswersRead(); }));
    ASSERT_EQ(view_->m_lastHeader.ImageFlags & IMG_RES_MASK, 6) << "the refused frame was taken";
    EXPECT_EQ(Save("after.qlx").size(), 1u);
    EXPECT_EQ(ReadAll(dir_ + "after.qlx"), shown);
}

// A frame the decoder fails on part-way leaves the picture last drawn and what describes it:
// the BMP saved next is that picture as an independent reader sees it. The failure is
// reported and counted, and the .qlx save holds the failed frame as it came.
TEST_F(ViewSaveTest, AFrameTheDecoderFailsOnPartWayLeavesThePictureLastDrawnToSave) {
    CreateView();
    testing_peer::LoopbackServer peer;
    ASSERT_TRUE(view_->Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(PumpUntil([&] { return view_->m_pClient->IsConnected(); }));
    // A frame response as a server before 2.0 sends it, its body returned; taken once the paint read it.
    auto send = [&](uint8_t flags, const std::vector<uint8_t>& payload) {
        VitcInfo vitc{};
        std::memcpy(vitc.marker, VITC_MARKER, sizeof VITC_MARKER);
        vitc.ImageFlags = flags;
        std::vector<uint8_t> body(sizeof vitc);
        std::memcpy(body.data(), &vitc, sizeof vitc);
        body.insert(body.end(), payload.begin(), payload.end());
        const uint32_t n = uint32_t(body.size());
        std::vector<uint8_t> response = {0x12, RES_FRAME, flags, 0, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), 0};
        response.insert(response.end(), body.begin(), body.end());
        const uint32_t taken = view_->m_pClient->m_nRecvMsgs;
        EXPECT_TRUE(peer.Send(response));
        EXPECT_TRUE(PumpUntil([&] { return view_->m_pClient->m_nRecvMsgs == taken + 1 && !view_->m_pClient->IsMsgReady(); }));
        return body;
    };
    const Bgr shown{0x30, 0x90, 0xE0};
    send(2, ColouredAdv1Frame(2, 0, shown));
    ASSERT_EQ(view_->m_nImageWidth, 360) << "the first frame was drawn";
    const int errors = view_->m_nDecodeErrors;
    // PAL: the failed frame's flags would lay the file out otherwise.
    const std::vector<uint8_t> failed = send(2 | IMG_PAL, ColouredAdv1Frame(2, 1, {0xE0, 0x20, 0x20}, true));
    EXPECT_TRUE(HasStatus("Image Decompression Error : 3"));
    EXPECT_EQ(view_->m_nDecodeErrors, errors + 1);

    EXPECT_EQ(Save("after.bmp"), std::vector<std::string>{"Saved current uncompressed bitmap Image as " + dir_ + "after.bmp"});
    const file_check::Picture saved = file_check::ReadPicture(dir_ + "after.bmp");
    EXPECT_EQ(saved.width, 360);
    EXPECT_EQ(saved.height, 243);
    ASSERT_FALSE(saved.rgb.empty());
    EXPECT_EQ(file_check::PixelsOff(saved, shown.red, shown.green, shown.blue, 8), 0);
    EXPECT_EQ(Save("after.qlx").size(), 1u);
    const std::vector<uint8_t> qlx = ReadAll(dir_ + "after.qlx");
    ASSERT_EQ(qlx.size(), QLX_HEADER_SIZE + failed.size());
    EXPECT_TRUE(std::equal(failed.begin(), failed.end(), qlx.begin() + QLX_HEADER_SIZE));
}

// Frames received but none decoded (each waits for its PIN): no picture to save as a
// BMP, whatever size the page gave the view; the compressed frame is there to save.
TEST_F(ViewSaveTest, ABitmapBeforeAnyPictureIsDecodedIsNotSaved) {
    CreateView({{"WIDTH", "720"}, {"HEIGHT", "720"}, {"IMG_RESOLUTION", "0"}});
    StartServer([](camserver::Settings& s) {
        s.pin = "1234";
        s.pal = true;
    });
    ConnectView();
    ASSERT_NE(view_->m_pEncKeyDlg, nullptr);
    ASSERT_GT(view_->m_nFrameLength, 0);
    EXPECT_EQ(Save("none.bmp"), std::vector<std::string>{"Bad Image - size 0 !!!"});
    EXPECT_NE(access((dir_ + "none.bmp").c_str(), F_OK), 0);
    EXPECT_EQ(Save("frame.qlx"), std::vector<std::string>{"Saved current compressed Image as " + dir_ + "frame.qlx"});
}

TEST_F(ViewSaveTest, PalFramesSaveEveryRowWithTheShownMiddleDescribed) {
    struct Case {
        int rotation;
        int width, height;
        uint32_t offset;
    };
    for (const Case& c : {Case{0, 720, 486, 97254}, Case{1, 486, 720, 54}}) {
        SCOPED_TRACE(c.rotation);
        CreateView({{"IMG_RESOLUTION", "4"}});
        StartServer([&](camserver::Settings& s) {
            s.pal = true;
            s.rotation = c.rotation;
        });
        ConnectView();
        const std::string name = "pal" + std::to_string(c.rotation) + ".bmp";
        ASSERT_EQ(Save(name).size(), 1u);
        std::vector<uint8_t> bmp = ReadAll(dir_ + name);
        ASSERT_EQ(bmp.size(), 720u * 576 * 3 + 54);
        EXPECT_EQ(LE32(bmp, 2), 720u * 576 * 3 + 54);
        EXPECT_EQ(LE32(bmp, 10), c.offset);
        EXPECT_EQ(Identify(dir_ + name),
                  "BMP3 " + std::to_string(c.width) + " " + std::to_string(c.height));
        DestroyView();
    }
}

// The scripted desktop, with time passing while its save dialog is open.
class SlowSaveDialog : public qplatform::HeadlessDesktop {
public:
    std::function<void()> whileOpen;
    bool GetSaveFileName(const qplatform::SaveFileRequest& request, std::string* path, DWORD* filterIndex) override {
        if (whileOpen) whileOpen();
        return HeadlessDesktop::GetSaveFileName(request, path, filterIndex);
    }
};

TEST_F(ViewSaveTest, NoFrameIsAskedForWhileTheDialogIsOpen) {
    CreateView();
    StartServer();
    ConnectView();
    ASSERT_TRUE(NextFrame());
    SlowSaveDialog desktop;
    int during = -1;
    desktop.whileOpen = [&] {
        const int frames = CountRequests(REQ_ONE_FRAME);
        qplatform::AdvanceClock(3000);  // many periods of a running frame timer
        testing_peer::PumpBriefly(50);
        during = CountRequests(REQ_ONE_FRAME) - frames;
    };
    desktop.QueueSaveFileAnswer(dir_ + "frame.bmp");
    qplatform::SetDesktop(&desktop);
    view_->SendMessage(WM_COMMAND, ID_SAVE_AS_FILE, 0);
    qplatform::SetDesktop(nullptr);
    EXPECT_EQ(during, 0);
    EXPECT_EQ(ReadAll(dir_ + "frame.bmp").size(), 360u * 243 * 3 + 54);
    EXPECT_TRUE(NextFrame()) << "the frames go on after it";
}

TEST_F(ViewSaveTest, SingleShotModeKeepsTheFrameTimerStoppedAfterASave) {
    CreateView();
    StartServer();
    ConnectView();
    view_->SetSingleShotMode(1);
    view_->SaveImage();  // no answer queued: cancelled
    EXPECT_EQ(view_->m_nFrameTimer, 0u);
}

}  // namespace
}  // namespace view_test
