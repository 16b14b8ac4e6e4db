// Camera commands as the simulator receives them, the relay server (VTX) on later
// connections, the Japanese texts, the reset and the Properties verb.
#include <iconv.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "control_fixture.h"
#include "desktop/desktop.h"
#include "loopback_peer.h"
#include "quelixnet/quelixmsg.h"
#include "saved_property_bag.h"
#include "scoped_locale.h"

namespace videoctl_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The text in the Japanese ANSI code page, converted here without the platform.
std::string Cp932(const std::string& utf8) {
    // Converts a whole string at once; a failed open or conversion fails the test through EXPECT,
    // but the function still returns what was written.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    EXPECT_NE(cd, (iconv_t)-1);
    // Room for twice the input is ample: ASCII stays one byte and each Japanese character drops
    // from three UTF-8 bytes to two, so "クライアント" is 18 bytes in and 12 out.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = out.data();
    size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &to, &outLeft), (size_t)-1);
    iconv_close(cd);
    // outLeft is the unused tail of the buffer, so this keeps exactly the converted bytes.
    out.resize(out.size() - outLeft);
    return out;
}

class CommandsTest : public ControlTest {
protected:
    // Picks from the server's log the requests of one message type, in the order they arrived, as
    // their raw bytes.
    std::vector<Bytes> Sent(uint8_t type) const {
        std::vector<Bytes> out;
        for (const camserver::LoggedRequest& r : server_->Requests())
            if (r.type == type) out.push_back(r.bytes);
        return out;
    }
    // Waits until the number of logged requests has grown by n.
    void AwaitRequests(size_t before, size_t n) {
        // Counts from a size taken before the call, so requests already in the log are not
        // mistaken for the new ones.
        EXPECT_TRUE(PumpUntil([&] { return server_->Requests().size() >= before + n; }));
    }
};

TEST_F(CommandsTest, CameraCommandsReachTheServerAsTheirBytes) {
    StartServer();
    CreateControl();
    ConnectControl();
    struct Case {
        const char* method;
        std::vector<double> args;
        std::vector<Bytes> expected;  // in the order sent
    };
    // Values go out as 32-bit little-endian two's complement: -7 becomes F9 FF FF FF and 300
    // becomes 2C 01 00 00; the second case sends only the END value because 5 was already sent as
    // BEGIN.
    const Case cases[] = {
        // Each VC factor is sent only when it differs from the last one sent.
        {"SetVCFactor", {5, -7}, {{REQ_SET_VC_BEGIN, 5, 0, 0, 0}, {REQ_SET_VC_END, 0xF9, 0xFF, 0xFF, 0xFF}}},
        {"SetVCFactor", {5, 300}, {{REQ_SET_VC_END, 0x2C, 0x01, 0, 0}}},
        {"SetVCFactor", {5, 300}, {}},
        // The raw three-byte form.
        {"ControlPTZ", {3, 200}, {{REQ_SET_PTZ, 3, 200}}},
        {"ControlPTZ2", {2, 10, 20, 30, 40}, {{REQ_SET_PTZ, 2, 10, 20, 30, 40}}},
    };
    // The last VC values sent are the module's, kept while it stays loaded: both are set
    // first to values no case leaves behind, so both are sent.
    const size_t start = server_->Requests().size();
    // Primes both stored factors so that the first case's 5 and -7 differ from them and both
    // requests are sent.
    Call("SetVCFactor", {Num(1234), Num(-4321)});
    AwaitRequests(start, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const size_t before = server_->Requests().size();
        std::vector<container::Value> args;
        for (double a : c.args) args.push_back(Num(a));
        Call(c.method, args);
        // For a call that must send nothing, every answer is read first, so a late request would
        // still show up in the count.
        if (c.expected.empty()) {
            AllAnswersRead();
            EXPECT_EQ(server_->Requests().size(), before);
            continue;
        }
        AwaitRequests(before, c.expected.size());
        const std::vector<camserver::LoggedRequest> all = server_->Requests();
        // Asserts the exact count, so an extra request beyond the expected ones fails here rather
        // than passing unseen.
        ASSERT_EQ(all.size(), before + c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(all[before + i].bytes, c.expected[i]) << i;
    }
    // Without a client nothing is sent.
    Call("Disconnect");
    // Lets the disconnect finish before the baseline is taken, so none of its traffic lands in the
    // comparison.
    AllAnswersRead();
    const size_t before = server_->Requests().size();
    Call("SetVCFactor", {Num(1), Num(2)});
    Call("ControlPTZ", {Num(1), Num(1)});
    Call("ControlPTZ2", {Num(1), Num(1), Num(1), Num(1), Num(1)});
    AllAnswersRead();
    EXPECT_EQ(server_->Requests().size(), before);
}

TEST_F(CommandsTest, AfterConnectVtxEveryConnectionSelectsTheCameraThroughTheRelay) {
    StartServer();
    CreateControl();
    // Arguments are the relay's address and port, then the camera's address, port and video
    // source, which the checks below read back as properties.
    Call("ConnectVtx", {Text("127.0.0.1"), Num(ServerPort()), Text("10.1.2.3"), Num(8840), Num(3)});
    ASSERT_TRUE(PumpUntil([&] { return connects_ == 1 && !Sent(REQ_SELECT_CAMERA_VTX).empty(); }));
    EXPECT_EQ(Status(), "Select Camera - using VTX");
    EXPECT_EQ(Get("QuelixIPAddr").text, "10.1.2.3");
    EXPECT_EQ(Get("QuelixTcpPort").number, 8840);
    EXPECT_EQ(Get("VideoSource").number, 3);
    // A later plain Connect still goes through the relay, with the stored camera.
    ASSERT_TRUE(Call("Connect", {Text("127.0.0.1"), Num(ServerPort())}).boolean);
    ASSERT_TRUE(PumpUntil([&] { return connects_ == 2 && Sent(REQ_SELECT_CAMERA_VTX).size() == 2; }));
    AllAnswersRead();
    // Layout: the type byte, the camera address zero-padded to VTX_HOST_SIZE bytes, the port low
    // byte first (8840 is 0x2288, so 88 22), then the source number.
    Bytes expected(1 + VTX_HOST_SIZE + 3, 0);
    expected[0] = REQ_SELECT_CAMERA_VTX;
    std::memcpy(&expected[1], "10.1.2.3", 8);
    expected[1 + VTX_HOST_SIZE] = 8840 & 0xFF;
    expected[2 + VTX_HOST_SIZE] = 8840 >> 8;
    expected[3 + VTX_HOST_SIZE] = 3;
    for (const Bytes& b : Sent(REQ_SELECT_CAMERA_VTX)) EXPECT_EQ(b, expected);
    EXPECT_TRUE(Sent(REQ_SET_VIDEO_SOURCE).empty()) << "the relay's camera replaces the video source";
    // Counts selections made on the second connection alone, proving the plain Connect repeated
    // the relay step instead of relying on the first connection's.
    int onSecond = 0;
    for (const camserver::LoggedRequest& r : server_->Requests())
        onSecond += r.connection == 2 && r.type == REQ_SELECT_CAMERA_VTX;
    EXPECT_EQ(onSecond, 1);
}

TEST_F(CommandsTest, AJapaneseUserSeesTheJapaneseTextsInItsCodePage) {
    ScopedLocale japanese("ja_JP.UTF-8");
    {
        // Before activation: string 317, the Japanese half of 316.
        BareControl bare;
        // A control never activated has no client to create, so Connect answers with the Japanese
        // message box instead.
        bare.Call("Connect", {Bstr("127.0.0.1"), Short(8839)});
        const auto boxes = MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, Cp932("Delvanoクライアントの作成に失敗しました。"));
    }
    qplatform::GetHeadlessDesktop().Clear();
    // refuseResize makes the container turn down the size request, so SetFixedWinSize leaves its
    // failure text in the status.
    CreateControl({}, /*refuseResize=*/true);
    Call("SetFixedWinSize", {Num(300), Num(200)});
    EXPECT_EQ(Status(), "SetControlSizeが無効です。") << "CP932 in the control, UTF-8 here through the BSTR";

    // A server reporting version 0x13 makes the control show its version message once connected.
    StartServer([](camserver::Settings& s) { s.version = 0x13; });
    ASSERT_TRUE(Call("Connect", {Text("127.0.0.1"), Num(ServerPort())}).boolean);
    ASSERT_TRUE(PumpUntil([&] { return !MessageBoxes().empty(); }));
    EXPECT_EQ(MessageBoxes()[0].text,
              Cp932("バージョンが適していません。推奨されたバージョンのDelvano Server ActiveX　コントロールを"
                    "インストールしてください。 v1.3."));
}

TEST_F(CommandsTest, AJapaneseUserIsToldOfAMissingPanTiltDevice) {
    ScopedLocale japanese("ja_JP.UTF-8");
    StartServer([](camserver::Settings& s) { s.noPanTilt = true; });
    CreateControl();
    ConnectControl();
    // The server without a pan/tilt device answers with the message box, and no PTZ request is
    // logged.
    Call("ControlPTZ2", {Num(1), Num(1), Num(0), Num(0), Num(0)});
    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Cp932("パン／チルトコントロールデバイスがマウントされていません。"));
    EXPECT_TRUE(Sent(REQ_SET_PTZ).empty());
}

TEST_F(CommandsTest, ResetGivesThePersistedDefaultsButKeepsShowText) {
    BareControl bare;
    bare.Put("ShowText", Short(1));
    bare.Put("ClientPullingDelay", Short(500));
    ASSERT_EQ(bare.GetNumber("ClientPullingDelay"), 500);
    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(bare.disp()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
    // InitNew resets the persisted properties: ClientPullingDelay falls back to 0, while ShowText
    // keeps the value put before.
    EXPECT_EQ(persist->InitNew(), S_OK);
    persist->Release();
    EXPECT_EQ(bare.GetNumber("ClientPullingDelay"), 0);
    EXPECT_EQ(bare.GetNumber("ShowText"), 1) << "ShowText has no default to reset to";
}

TEST_F(CommandsTest, SavingWritesTheVersionTheBaseSetAndTheThreeProperties) {
    BareControl bare;
    bare.Put("ShowText", Short(2));
    bare.Put("ClientPullingDelay", Short(700));
    IPersistPropertyBag* persist = nullptr;
    ASSERT_EQ(bare.disp()->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)), S_OK);
    SavedBag bag;
    // The property bag records names in the order the control writes them, which the next check
    // compares in full.
    EXPECT_EQ(persist->Save(&bag, TRUE, TRUE), S_OK);
    persist->Release();
    EXPECT_EQ(bag.names, (std::vector<std::string>{"_Version", "_ExtentX", "_ExtentY", "_StockProps", "BackColor",
                                                   "SRC", "ClientPullingDelay", "ShowText"}));
    // The version packs major 1 in the high word and minor 2 in the low word.
    EXPECT_EQ(bag.Number("_Version"), 0x10002) << "1.2";
    EXPECT_EQ(bag.Number("ClientPullingDelay"), 700);
    EXPECT_EQ(bag.Number("ShowText"), 2);
}

TEST_F(CommandsTest, ThePropertiesVerbShowsThePropertyPageInAFrame) {
    BareControl bare;
    IOleObject* ole = nullptr;
    ASSERT_EQ(bare.disp()->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)), S_OK);
    auto& desktop = qplatform::GetHeadlessDesktop();
    desktop.Clear();
    // The scripted OK closes the modal frame so DoVerb returns instead of waiting on the dialog.
    desktop.QueueDialogScript({qplatform::DialogStep::PressButton(IDOK)});
    EXPECT_EQ(ole->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, page_, nullptr), S_OK);
    ole->Release();
    const auto shown = desktop.TakeShown();
    // The page (dialog 200, a child of the frame), then the frame itself.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, "dialog");
    // The page's owner is the frame's window, which shows the page was made as the frame's child.
    EXPECT_EQ(shown[0].owner, shown[1].window);
    EXPECT_EQ(shown[1].caption, "Properties");
}

}  // namespace
}  // namespace videoctl_test
