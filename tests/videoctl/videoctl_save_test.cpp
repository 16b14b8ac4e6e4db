// Saving the control's frame from the context menu and from SaveImage: the files, read
// back byte by byte and by an independent image reader, the status texts and the boxes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "desktop/desktop.h"
#include "file_check.h"
#include "loopback_http.h"
#include "loopback_peer.h"
#include "open_save_dialog.h"
#include "quelixnet/quelixmsg.h"
#include "temp_folder.h"
#include "win/clock.h"

namespace videoctl_test {
namespace {

// Menu command id that SaveFromMenu queues as the context menu's answer, so the popup returns as
// though Save As File were picked.
constexpr UINT kSaveAsFile = 32779;

qplatform::HeadlessDesktop& Headless() { return qplatform::GetHeadlessDesktop(); }

// Reads the whole file as bytes; a missing or unreadable file gives an empty vector, so size
// checks fail instead of indexing past the end.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Little-endian 32-bit read at offset at; for example, bytes 36 00 00 00 give 54. The caller must
// make sure at + 3 is inside b.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// What ImageMagick's identify makes of a file: "BMP3 360x243 8" or empty.
std::string Identify(const std::string& path) {
    // Stderr goes to /dev/null, so a file identify cannot read gives an empty string rather than
    // an error text.
    return file_check::Shell("/usr/bin/identify -format '%m %wx%h %z' '" + path + "' 2>/dev/null");
}

// Each test gets its own temporary folder; dir_ is that folder with a trailing slash, and every
// file a test saves goes under it.
class ControlSaveTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // An empty folder path would make dir_ just "/", so the test stops before any save could
        // target the root.
        ASSERT_FALSE(folder_.path().empty());
    }
    // The live frame, frozen, without the overlay (which the decoded picture lacks).
    void FrozenFrame() {
        StartServer();
        CreateControl();
        ConnectControl();
        // ShowText 2 is set before Play so the overlay is off; otherwise the pixel comparison with
        // the saved file would see the overlay.
        Set("ShowText", Num(2));
        Call("Play");
        // The manual clock is moved on a second so the frame timer fires. The pump then waits for
        // at least one more one-frame request than the count taken before.
        qplatform::AdvanceClock(1000);
        const int frames = CountRequests(REQ_ONE_FRAME);
        ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_ONE_FRAME) > frames; }));
        Call("Stop");
        // The answers are drained after Stop so the last requested frame has been handled before a
        // test reads pixels or saves.
        AllAnswersRead();
    }
    // Save As File from the context menu, the dialog answered with path (empty: cancelled).
    void SaveFromMenu(const std::string& path) {
        // Both answers are queued before the click, because the menu and the save dialog are
        // answered from these queues when the right button press reaches the control.
        if (path.empty())
            Headless().QueueSaveFileCancel();
        else
            Headless().QueueSaveFileAnswer(path);
        Headless().QueueMenuAnswer(kSaveAsFile);
        ::SendMessageA(GetWindow(page_, GW_CHILD), WM_RBUTTONDOWN, 0, MAKELPARAM(20, 20));
        testing_peer::PumpBriefly(20);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : MessageBoxes()) out.push_back(b.text);
        return out;
    }
    // Returns true when, a second of clock after a save, a new frame request arrives within 5 s.
    // This shows the frame timer was restarted.
    bool FramesGoOn() {
        const int frames = CountRequests(REQ_ONE_FRAME);
        qplatform::AdvanceClock(1000);
        return PumpUntil([&] { return CountRequests(REQ_ONE_FRAME) > frames; }, 5000);
    }
    // folder_ is declared before dir_ and so is initialised first; dir_ reads folder_.path(), and
    // swapping the two would read an unbuilt member.
    const TempFolder folder_{"quelix-ctlsave"};
    const std::string dir_ = folder_.path() + "/";
};

TEST_F(ControlSaveTest, ABitmapHoldsThePictureShownAndAnImageReaderOpensItAtItsSize) {
    FrozenFrame();
    const qplatform::Pixels shown = Pixels();
    const std::string path = dir_ + "frame.bmp";
    // The desktop log is cleared so Shown and BoxTexts hold only this save's menu, dialog and
    // boxes.
    Headless().Clear();
    SaveFromMenu(path);
    const auto dialogs = Headless().Shown();
    ASSERT_FALSE(dialogs.empty());
    // The menu is the first item shown, so the save dialog was opened by the menu choice.
    EXPECT_EQ(dialogs[0].kind, "menu");
    bool dialog = false;
    for (const auto& d : dialogs)
        if (d.kind == "savefile") {
            dialog = true;
            EXPECT_EQ(d.text, "image");
            EXPECT_EQ(d.detail, "filter=BMP Files (*.bmp)|*.bmp|Quelix Files (*.qlx)|*.qlx| defext=bmp");
        }
    EXPECT_TRUE(dialog);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Saved current uncompressed bitmap Image as " + path});
    EXPECT_EQ(Status(), "Save Current Frame As " + path);
    EXPECT_EQ(Identify(path), "BMP3 360x243 8");

    const std::vector<uint8_t> b = ReadAll(path);
    // 360 * 243 * 3 = 262440 pixel bytes. A row is 1080 bytes, already a multiple of 4, so there
    // is no row padding. The file is 262440 + 54 = 262494 bytes.
    const uint32_t n = 360 * 243 * 3;
    ASSERT_EQ(b.size(), n + 54);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // The standard BMP fields follow: file size, reserved, data offset 54, info size, width,
    // height (positive, so rows run bottom-up), planes, bits per pixel, compression 0 and image
    // size.
    EXPECT_EQ(U32(b, 2), n + 54);
    EXPECT_EQ(U32(b, 6), 0u);
    EXPECT_EQ(U32(b, 10), 54u);
    EXPECT_EQ(U32(b, 14), 40u) << "the file's header is 40 bytes, whatever the control keeps";
    EXPECT_EQ(U32(b, 18), 360u);
    EXPECT_EQ(U32(b, 22), 243u);
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 24);
    EXPECT_EQ(U32(b, 30), 0u);
    EXPECT_EQ(U32(b, 34), n);
    // Bottom row first, blue green red: the pixels the window shows.
    int differ = 0;
    for (int y = 0; y < 243; ++y)
        for (int x = 0; x < 360; ++x) {
            // Window row y is stored as file row 242 - y. For y = 0 and x = 0 the pixel starts at
            // 54 + 242 * 1080 = 261414.
            const uint8_t* p = &b[54 + (size_t(242 - y) * 360 + size_t(x)) * 3];
            // Stored bytes run blue, green, red, so p[2] is red. The shown pixel is masked to its
            // low 24 bits before comparing.
            const uint32_t rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            differ += rgb != (shown.At(x, y) & 0xFFFFFF);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_TRUE(FramesGoOn()) << "the frame timer starts again";
}

// A PAL frame's file holds every PAL row while its header describes the middle shown;
// turned by a quarter, the size fields count a PAL-high stride.
TEST_F(ControlSaveTest, PalAndTurnedFramesSaveTheirLayouts) {
    struct Case {
        bool pal;
        int rotation;
        uint32_t size, offset;
        const char* shown;  // as an image reader opens it
    };
    // For PAL, all 576 rows are stored: 720 * 576 * 3 + 54 = 1244214 bytes. Offset 97254 is 54 +
    // 45 * 2160, which skips 45 rows of 2160 bytes so that the header describes the middle 486
    // rows.
    const Case cases[] = {
        {true, 0, 720 * 576 * 3 + 54, 97254, "BMP3 720x486 8"},
        {true, 1, 720 * 576 * 3 + 54, 54, "BMP3 486x720 8"},
        {true, 2, 720 * 576 * 3 + 54, 97254, "BMP3 720x486 8"},
        {false, 3, 488 * 720 * 3 + 54, 54, "BMP3 486x720 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pal ? "PAL" : "NTSC") << " turn " << c.rotation);
        StartServer([&](camserver::Settings& s) {
            s.pal = c.pal;
            s.rotation = c.rotation;
        });
        CreateControl();
        Set("ImgResolution", Num(4));
        ConnectControl();
        Call("Stop");
        AllAnswersRead();
        // The case's index names the file, giving f0.bmp to f3.bmp, so no case overwrites another.
        const std::string path = dir_ + "f" + std::to_string(&c - cases) + ".bmp";
        SaveFromMenu(path);
        const std::vector<uint8_t> b = ReadAll(path);
        ASSERT_EQ(b.size(), c.size);
        EXPECT_EQ(U32(b, 2), c.size);
        EXPECT_EQ(U32(b, 10), c.offset);
        // The image size field counts every stored pixel byte, including the rows outside the
        // described picture.
        EXPECT_EQ(U32(b, 34), c.size - 54);
        EXPECT_EQ(Identify(path), c.shown);
        // Control and server are torn down each pass, so the next case's StartServer and
        // CreateControl begin from nothing.
        ctl_->Teardown();
        ctl_.reset();
        server_->Stop();
    }
}

TEST_F(ControlSaveTest, ACompressedFrameIsItsHeaderWithThe48ByteInfoBlockAndTheFrame) {
    FrozenFrame();
    // ".qlx" anywhere in the path, a folder's name too, makes it a compressed frame.
    ASSERT_EQ(mkdir((dir_ + "cam.qlx").c_str(), 0700), 0);
    const std::string path = dir_ + "cam.qlx/frame.bmp";
    Headless().Clear();
    SaveFromMenu(path);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Saved current compressed Image as " + path});
    EXPECT_EQ(Status(), "Save Current Frame As " + path);
    const std::vector<uint8_t> b = ReadAll(path);
    // The length is checked first, so the reads at offset 62 and beyond stay inside the vector.
    ASSERT_GT(b.size(), 62u + 16u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), b.size());
    // The data offset 62 is the 14-byte file header plus the 48-byte info block.
    EXPECT_EQ(U32(b, 10), 62u);
    EXPECT_EQ(U32(b, 14), 48u);
    EXPECT_EQ(U32(b, 18), 360u);
    EXPECT_EQ(U32(b, 22), 243u);
    EXPECT_EQ(b[28] | b[29] << 8, 24);
    // In place of a numeric compression value, the field holds the four characters ADV1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[30]), 4), "ADV1");
    EXPECT_EQ(U32(b, 34), b.size() - 62);
    // The frame as received opens with its VitcInfo block.
    EXPECT_EQ(std::memcmp(&b[62], VITC_MARKER, sizeof VITC_MARKER), 0);
    // No image reader takes the 48-byte header with its ADV1 frame: only our own decoder does.
}

TEST_F(ControlSaveTest, RefusalsAndFailuresSaveNothingReportAndRestartTheFrames) {
    struct Case {
        const char* name;
        std::string path;  // empty: the dialog is cancelled
        bool progressive;
        std::vector<std::string> boxes;
        std::string status;  // empty: unchanged
    };
    // Writes to /dev/full fail for lack of space; without a writable device, the two full-disk
    // cases cannot be built.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    FrozenFrame();
    // The links open like files but refuse every write, which gives a save failure for each
    // format.
    ASSERT_EQ(symlink("/dev/full", (dir_ + "full.bmp").c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", (dir_ + "full.qlx").c_str()), 0);
    // The upper-case extension is refused with only a status text and no box. The access checks
    // below also prove it was never written.
    const std::string upper = dir_ + "FRAME.BMP";
    const Case cases[] = {
        {"cancelled", "", false, {}, ""},
        {"capital letters", upper, false, {}, "Bad File extension : " + upper},
        {"progressive .qlx", dir_ + "p.qlx", true,
         {"Save Image as .QLX file are not allowed in Progressive-Mode "}, ""},
        {"no such folder", dir_ + "none/x.bmp", false, {"Invalid FilePath !!!"}, ""},
        // Every write refused: a failure, never a saved file, and the device stays.
        {"full disk bmp", dir_ + "full.bmp", false, {"Invalid FilePath !!!"}, ""},
        {"full disk qlx", dir_ + "full.qlx", false, {"Invalid FilePath !!!"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Disconnecting then reconnecting sets the status text to a known value, so a case that
        // must leave it unchanged compares against a fixed before.
        Call("Disconnect");  // a known status text
        ConnectControl();
        Call("Stop");
        AllAnswersRead();
        const std::string before = Status();
        // Progressive mode is on only for the .qlx case; the others run with it off.
        Set("ProgressiveMode", Num(c.progressive ? 1 : 0));
        Headless().Clear();
        SaveFromMenu(c.path);
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(Status(), c.status.empty() ? before : c.status);
        EXPECT_NE(access(upper.c_str(), F_OK), 0);
        EXPECT_NE(access((dir_ + "p.qlx").c_str(), F_OK), 0);
        // The failed saves must not replace the link's target: /dev/full is still a character
        // device.
        struct stat st {};
        ASSERT_EQ(stat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_TRUE(FramesGoOn());
    }
    // Progressive mode is reset, so the fixture is left in the default mode.
    Set("ProgressiveMode", Num(0));
}

TEST_F(ControlSaveTest, BeforeTheFirstFrameBothFormatsReportSizeZeroAndSingleShotStaysStopped) {
    StartServer();
    CreateControl();
    // Before any frame, both extensions get the same size-0 box and no file.
    for (const char* name : {"a.bmp", "a.qlx"}) {
        Headless().Clear();
        Headless().QueueSaveFileAnswer(dir_ + name);
        Call("SaveImage");
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Bad Image - size 0 !!!"}) << name;
        EXPECT_NE(access((dir_ + name).c_str(), F_OK), 0);
    }
    ConnectControl();
    // In single-shot mode a cancelled save must not restart the frame timer. This is checked by
    // the unchanged request count below.
    Set("SingleShotMode", Num(1));
    Headless().QueueSaveFileCancel();
    Call("SaveImage");
    AllAnswersRead();
    const int frames = CountRequests(REQ_ONE_FRAME);
    Advance(400);  // below the poll's 500 ms: only the frame timer could ask
    AllAnswersRead();
    EXPECT_EQ(CountRequests(REQ_ONE_FRAME), frames);
}

// Frames received but none decoded (the PIN dialog cancelled): no picture to save as a BMP.
TEST_F(ControlSaveTest, ABitmapBeforeAnyPictureIsDecodedIsNotSaved) {
    StartServer([](camserver::Settings& s) {
        s.pin = "1234";
        s.pal = true;
    });
    CreateControl({{"ImgResolution", "0"}});
    // The first encrypted frame opens the PIN dialog, which nobody answers: cancelled.
    ASSERT_TRUE(Call("Connect", {Text("127.0.0.1"), Num(ServerPort())}).boolean);
    // Waits until the headless desktop has shown an item of kind dialog, which is the PIN prompt
    // left unanswered.
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& item : Headless().Shown())
            if (item.kind == "dialog") return true;
        return false;
    }));
    Call("Stop");
    AllAnswersRead();
    Headless().Clear();
    Headless().QueueSaveFileAnswer(dir_ + "none.bmp");
    Call("SaveImage");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Bad Image - size 0 !!!"});
    EXPECT_NE(access((dir_ + "none.bmp").c_str(), F_OK), 0);
}

TEST_F(ControlSaveTest, NoFrameIsAskedForWhileTheDialogIsOpen) {
    FrozenFrame();
    Call("Play");
    file_check::OpenSaveDialog desktop;
    int during = -1;
    // Counts frame requests over three seconds of clock while the dialog is up. during stays -1 if
    // the callback never runs, and then the check fails.
    desktop.whileOpen = [&] {
        const int frames = CountRequests(REQ_ONE_FRAME);
        Advance(3000);  // three seconds of a running frame timer
        AllAnswersRead();
        during = CountRequests(REQ_ONE_FRAME) - frames;
    };
    desktop.QueueSaveFileAnswer(dir_ + "frame.bmp");
    qplatform::SetDesktop(&desktop);
    Call("SaveImage");
    // The desktop lives in this function's frame, so it is unset right after the call, before it
    // goes out of scope.
    qplatform::SetDesktop(nullptr);
    EXPECT_EQ(during, 0);
    // This is the full uncompressed size, 262494 bytes, so the file was written whole after the
    // dialog closed.
    EXPECT_EQ(ReadAll(dir_ + "frame.bmp").size(), 360u * 243 * 3 + 54);
    EXPECT_TRUE(FramesGoOn());
}

// What the file holds follows what the receive buffer holds now: a URL image is saved
// as it came, a live frame taken after it has its 62-byte header again.
TEST_F(ControlSaveTest, ALiveFrameAfterAUrlImageIsSavedWithItsHeader) {
    LoopbackHttp http;
    const std::string image = StoredFrame(230, 20, 20);
    http.Set("/still.qlx", {200, image, "application/x-quelix"});
    StartServer();
    CreateControl({{"SRC", http.Url("/still.qlx")}});
    // The save waits for ready state 4, so the whole URL image is in the buffer.
    ASSERT_TRUE(PumpUntil([&] {
        for (const std::string& r : reports_)
            if (r == "event Cam.ReadyStateChange(4)") return true;
        return false;
    }));
    Headless().QueueSaveFileAnswer(dir_ + "image.qlx");
    Call("SaveImage");
    const std::vector<uint8_t> saved = ReadAll(dir_ + "image.qlx");
    // The saved file is compared as a string, byte for byte, with the served image.
    EXPECT_EQ(std::string(saved.begin(), saved.end()), image);

    ConnectControl();
    Call("Stop");
    AllAnswersRead();
    Headless().Clear();
    Headless().QueueSaveFileAnswer(dir_ + "live.qlx");
    Call("SaveImage");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Saved current compressed Image as " + dir_ + "live.qlx"});
    const std::vector<uint8_t> b = ReadAll(dir_ + "live.qlx");
    ASSERT_GT(b.size(), 62u + 16u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), b.size());
    EXPECT_EQ(U32(b, 10), 62u);
    EXPECT_EQ(U32(b, 14), 48u);
    EXPECT_EQ(U32(b, 34), b.size() - 62);
    EXPECT_EQ(std::memcmp(&b[62], VITC_MARKER, sizeof VITC_MARKER), 0);
}

// A live frame the road refuses is never saved: the save writes the frame last shown, whole.
TEST_F(ControlSaveTest, AFrameRefusedForItsResolutionLeavesTheFrameShownToSave) {
    FrozenFrame();
    Headless().QueueSaveFileAnswer(dir_ + "shown.qlx");
    Call("SaveImage");
    const std::vector<uint8_t> shown = ReadAll(dir_ + "shown.qlx");
    ASSERT_GT(shown.size(), 62u + 16u);

    // From here the server sends a frame that the control refuses for its resolution.
    server_->Inject(camserver::Fault::kBadResolution);
    const int frames = CountRequests(REQ_ONE_FRAME);
    Call("Play");
    qplatform::AdvanceClock(1000);
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_ONE_FRAME) > frames; }));
    Call("Stop");
    // Exactly one more frame was asked for, so only the refused frame could have changed the
    // buffer.
    ASSERT_EQ(CountRequests(REQ_ONE_FRAME), frames + 1);
    ASSERT_TRUE(PumpUntil([&] { return Status() == "Invalid Image Resolution"; })) << "the refused frame was taken";
    AllAnswersRead();
    Headless().Clear();
    Headless().QueueSaveFileAnswer(dir_ + "after.qlx");
    Call("SaveImage");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Saved current compressed Image as " + dir_ + "after.qlx"});
    // The second save is byte-identical to the first, so the refused frame was never stored.
    EXPECT_EQ(ReadAll(dir_ + "after.qlx"), shown);
}

TEST_F(ControlSaveTest, AFrameRefusedForItsVitcInformationLeavesTheUrlImageToSave) {
    LoopbackHttp http;
    const std::string image = StoredFrame(230, 20, 20);
    http.Set("/still.qlx", {200, image, "application/x-quelix"});
    CreateControl({{"SRC", http.Url("/still.qlx")}});
    ASSERT_TRUE(PumpUntil([&] {
        for (const std::string& r : reports_)
            if (r == "event Cam.ReadyStateChange(4)") return true;
        return false;
    }));
    testing_peer::LoopbackServer peer;
    ASSERT_TRUE(Call("Connect", {Text("127.0.0.1"), Num(static_cast<int16_t>(peer.Port()))}).boolean);
    ASSERT_TRUE(peer.Accept());
    // 100 bytes without VitcInfo, IMG_VALID clear.
    std::vector<uint8_t> refused = {0x12, RES_FRAME, 0x02, 0, 100, 0, 0, 0};
    refused.resize(8 + 100, 0xE7);
    ASSERT_TRUE(peer.Send(refused));
    // Waiting for this status shows that the peer's frame was read and refused before the save.
    ASSERT_TRUE(PumpUntil([&] { return Status() == "Bad VITC Information"; }));
    Headless().Clear();
    Headless().QueueSaveFileAnswer(dir_ + "image.qlx");
    Call("SaveImage");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Saved current compressed Image as " + dir_ + "image.qlx"});
    const std::vector<uint8_t> saved = ReadAll(dir_ + "image.qlx");
    EXPECT_EQ(std::string(saved.begin(), saved.end()), image);
}

// The mode that counts is the one when the dialog closes: a page may turn it on meanwhile.
TEST_F(ControlSaveTest, ProgressiveModeTurnedOnWhileTheDialogIsOpenRefusesTheCompressedFrame) {
    FrozenFrame();
    Set("ProgressiveMode", Num(0));
    file_check::OpenSaveDialog desktop;
    // The mode flips while the dialog is open; the refusal below shows the check happens after the
    // dialog returns.
    desktop.whileOpen = [&] { Set("ProgressiveMode", Num(1)); };
    desktop.QueueSaveFileAnswer(dir_ + "late.qlx");
    qplatform::SetDesktop(&desktop);
    Call("SaveImage");
    qplatform::SetDesktop(nullptr);
    std::vector<std::string> boxes;
    // Only message boxes from this desktop are collected; the dialog's own entries are ignored.
    for (const auto& item : desktop.Shown())
        if (item.kind == "messagebox") boxes.push_back(item.text);
    EXPECT_EQ(boxes, std::vector<std::string>{"Save Image as .QLX file are not allowed in Progressive-Mode "});
    EXPECT_NE(access((dir_ + "late.qlx").c_str(), F_OK), 0);
    Set("ProgressiveMode", Num(0));
}

TEST_F(ControlSaveTest, ALongPathIsShownWholeInTheConfirmation) {
    FrozenFrame();
    std::string path = dir_;
    // Six nested folders of 40 letters each add 246 characters. Each mkdir succeeds only because
    // its parent was made on the previous pass.
    for (int i = 0; i < 6; ++i) {
        path += std::string(40, char('a' + i)) + "/";
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    path += "frame.bmp";
    Headless().Clear();
    SaveFromMenu(path);
    // The confirmation carries the whole path, not a shortened one.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Saved current uncompressed bitmap Image as " + path});
    EXPECT_EQ(Status(), "Save Current Frame As " + path);
}

}  // namespace
}  // namespace videoctl_test
