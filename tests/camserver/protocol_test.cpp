// The simulator's answers to each request, byte by byte.
#include <fstream>
#include <sstream>

#include "loopback_client.h"

namespace camtest {
namespace {

int32_t Int32At(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

class ProtocolTest : public ServerFixture {};

TEST_F(ProtocolTest, ParametersBodyLayout) {
    // The values differ from one another and from the default quality of 5, so each can only match
    // at its own offset in the body.
    settings_.quality = 6;
    settings_.focus = 2;
    settings_.ambient = 4;
    settings_.overlayFlags = 0x05;
    settings_.textColor = 1;
    settings_.caption = "Gate &#12459;&#12513;&#12521; 1";
    StartServer();
    client_->Send(Request(REQ_PARAMETERS));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    // The header is the version byte 0x12, the response type 0xA0 and two zero bytes, then the
    // body length 156 as a little-endian int32.
    EXPECT_EQ(r->header, (std::vector<uint8_t>{0x12, 0xA0, 0, 0, 156, 0, 0, 0}));
    ASSERT_EQ(r->body.size(), 156u);
    const auto& b = r->body;
    // The body layout is an int32 quality at 0, one byte at 4 (0 while no qbox is set), an int32
    // ambient at 5, an int32 focus at 9, overlay flags at 25, text colour at 26 and the caption
    // from 27.
    EXPECT_EQ(Int32At(b, 0), 6);
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(Int32At(b, 5), 4);
    EXPECT_EQ(Int32At(b, 9), 2);
    EXPECT_EQ(b[25], 0x05);
    EXPECT_EQ(b[26], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 27)), settings_.caption);
    // After the caption's terminating NUL, every byte up to 156 must be zero; the streamed i names
    // the first offset that is not.
    for (size_t i = 27 + settings_.caption.size(); i < 156; ++i) ASSERT_EQ(b[i], 0) << i;

    // The client's own decoder reads the same values.
    std::vector<uint8_t> whole = r->header;
    // DecodeResMsg reads a whole message, so the header goes in front of the body before decoding.
    whole.insert(whole.end(), b.begin(), b.end());
    ResMsg msg{};
    int32_t pos = 0;
    // The return value is the number of bytes consumed: 8 header bytes plus 156 body bytes gives
    // 164.
    ASSERT_EQ(DecodeResMsg(whole.data(), pos, msg), 164);
    // The version byte 0x12 is split into its nibbles, giving major 1 and minor 2.
    EXPECT_EQ(msg.header.nMajorVersion, 1);
    EXPECT_EQ(msg.header.nMinorVersion, 2);
    EXPECT_EQ(msg.params.nQualityLevel, 6);
    EXPECT_EQ(msg.params.nQboxAmbient, 4);
    EXPECT_EQ(msg.params.nFocusLevel, 2);
    EXPECT_STREQ(msg.params.szCaption, settings_.caption.c_str());
}

TEST_F(ProtocolTest, CameraSettingsShowInTheNextParameters) {
    StartServer();
    ReqMsg quality = Request(REQ_SET_QUALITY_LEVEL);
    quality.u.level.nLevel = 9;
    ReqMsg focus = Request(REQ_SET_FOCUS_LEVEL);
    focus.u.level.nLevel = 1;
    ReqMsg ambient = Request(REQ_SET_QBOX_AMBIENT);
    ambient.u.level.nLevel = 5;
    ReqMsg qbox = Request(REQ_SET_QBOX);
    // The first qbox field 1 turns the box on, which sets the byte at offset 4; the other four
    // fields are its coordinates.
    qbox.u.qbox = {1, 10, 20, 110, 220};
    ReqMsg source = Request(REQ_SET_VIDEO_SOURCE);
    source.u.videoSource.nSource = 3;
    // All five set requests go out before the parameters request, so that single answer must
    // reflect all of them.
    for (const ReqMsg& m : {quality, focus, ambient, qbox, source}) client_->Send(m);
    client_->Send(Request(REQ_PARAMETERS));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->body.size(), 156u);
    EXPECT_EQ(Int32At(r->body, 0), 9);
    EXPECT_EQ(r->body[4], 1);
    EXPECT_EQ(Int32At(r->body, 5), 5);
    EXPECT_EQ(Int32At(r->body, 9), 1);
    EXPECT_EQ(Int32At(r->body, 13), 3);  // video source, in the reserved int32
    // Each coordinate takes two little-endian bytes from offset 17 to 24, and 10, 20, 110 and 220
    // all fit in the low byte.
    EXPECT_EQ(std::vector<uint8_t>(r->body.begin() + 17, r->body.begin() + 25),
              (std::vector<uint8_t>{10, 0, 20, 0, 110, 0, 220, 0}));

    // Sending the box again with a zero first field clears the byte at offset 4.
    qbox.u.qbox = {0, 0, 0, 0, 0};
    client_->Send(qbox);
    client_->Send(Request(REQ_PARAMETERS));
    r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body[4], 0);
}

// Every request type reaches the log as the client's encoder put it on the wire.
TEST_F(ProtocolTest, LogsEveryRequestWithItsBytes) {
    StartServer();
    std::vector<ReqMsg> requests;
    requests.push_back(Request(REQ_SET_IDLE_TIMEOUT));
    requests.back().u.idleTimeout.nTimeout = 300;
    requests.push_back(Request(REQ_SET_VC_BEGIN));
    requests.back().u.vc.nValue = 1;
    requests.push_back(Request(REQ_SET_VC_END));
    requests.back().u.vc.nValue = -2;
    requests.push_back(Request(REQ_AUTH));
    // Exactly 10 bytes are copied with no terminator, which fills the user field.
    std::memcpy(requests.back().u.auth.szUser, "abcdefghij", 10);
    requests.push_back(Request(REQ_SET_PTZ));
    requests.back().u.ptz = {7, {1, 2, 3, 4}};
    requests.push_back(Request(REQ_SET_QUALITY_LEVEL));
    requests.back().u.level.nLevel = 3;
    requests.push_back(Request(REQ_SET_FOCUS_LEVEL));
    requests.back().u.level.nLevel = 8;
    requests.push_back(Request(REQ_SET_QBOX_AMBIENT));
    requests.back().u.level.nLevel = 2;
    requests.push_back(Request(REQ_SET_QBOX));
    requests.back().u.qbox = {1, 10, 20, 110, 220};
    requests.push_back(Request(REQ_SET_VIDEO_SOURCE));
    requests.back().u.videoSource.nSource = 2;
    requests.push_back(Request(REQ_SELECT_CAMERA_VTX));
    std::memcpy(requests.back().u.selectCameraVtx.szHost, "cam-host", 8);
    requests.back().u.selectCameraVtx.nPort = 8839;
    requests.back().u.selectCameraVtx.nChannel = 1;
    // The frame request comes second to last and the parameters request last, and the two reads
    // below wait for their answers.
    requests.push_back(FrameRequest(0x32));
    requests.push_back(Request(REQ_PARAMETERS));
    for (const ReqMsg& m : requests) client_->Send(m);
    ASSERT_TRUE(client_->ReadResponse());  // the frame
    ASSERT_TRUE(client_->ReadResponse());  // the parameters: everything before them was read
    // The log is taken after the parameters answer, so every earlier request is already in it.
    const auto log = server_->Requests();
    ASSERT_EQ(log.size(), requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        uint8_t buf[MAX_REQ_MSG_SIZE];
        int32_t pos = 0;
        // Encoding each request again with the client's EncodeReqMsg gives the exact bytes the
        // server should have logged, n of them.
        const int32_t n = EncodeReqMsg(buf, pos, requests[i]);
        // The fixture's client is the server's first connection, which is numbered 1.
        EXPECT_EQ(log[i].connection, 1);
        EXPECT_EQ(log[i].type, requests[i].nType);
        EXPECT_EQ(log[i].bytes, std::vector<uint8_t>(buf, buf + n)) << i;
    }
    // A frame request is two bytes: the type 0x30 and then its argument 0x32.
    EXPECT_EQ(log[log.size() - 2].bytes, (std::vector<uint8_t>{0x30, 0x32}));
    // A parameters request is the type 0xA0 followed by four zero bytes.
    EXPECT_EQ(log.back().bytes, (std::vector<uint8_t>{0xA0, 0, 0, 0, 0}));
    // The camera-select request is 36 bytes long and ends with port 8839 in little-endian order
    // (0x2287 gives 0x87 0x22), then channel 1.
    const std::vector<uint8_t>& vtx = log[log.size() - 3].bytes;
    ASSERT_EQ(vtx.size(), 36u);
    EXPECT_EQ(std::vector<uint8_t>(vtx.end() - 3, vtx.end()), (std::vector<uint8_t>{0x87, 0x22, 0x01}));
}

// A long run keeps only the latest requests; the count goes on past the window.
TEST_F(ProtocolTest, TheLogKeepsABoundedWindowOfTheLatestRequests) {
    StartServer();
    constexpr size_t kMore = 100;
    std::vector<uint8_t> bytes;
    // The loop builds kRequestLogLimit + 100 set-VC requests, each carrying its own index i as its
    // value, so a logged value shows where the request came in the run.
    for (size_t i = 0; i < camserver::kRequestLogLimit + kMore; ++i) {
        ReqMsg m = Request(REQ_SET_VC_BEGIN);
        m.u.vc.nValue = static_cast<int32_t>(i);
        uint8_t buf[MAX_REQ_MSG_SIZE];
        int32_t pos = 0;
        const int32_t n = EncodeReqMsg(buf, pos, m);
        bytes.insert(bytes.end(), buf, buf + n);
    }
    client_->SendBytes(bytes);
    // Waiting until the full total is logged keeps RequestCount and Requests from being read while
    // requests are still arriving.
    AwaitLogged(camserver::kRequestLogLimit + kMore);
    // The count includes every request, while the log holds only the last kRequestLogLimit of
    // them.
    EXPECT_EQ(server_->RequestCount(), camserver::kRequestLogLimit + kMore);
    const auto log = server_->Requests();
    ASSERT_EQ(log.size(), camserver::kRequestLogLimit);
    // A logged entry is the type byte and then the int32 value in bytes 1 to 4, little-endian; for
    // example, 300 would be 2C 01 00 00.
    const auto value = [](const camserver::LoggedRequest& r) {
        return int32_t(r.bytes[1]) | int32_t(r.bytes[2]) << 8 | int32_t(r.bytes[3]) << 16 | int32_t(r.bytes[4]) << 24;
    };
    // Requests 0 to 99 were dropped, so the oldest kept value is 100 and the newest is the limit
    // plus 99.
    EXPECT_EQ(value(log.front()), static_cast<int32_t>(kMore)) << "the oldest went first";
    EXPECT_EQ(value(log.back()), static_cast<int32_t>(camserver::kRequestLogLimit + kMore - 1));
}

TEST_F(ProtocolTest, PtzShortAndLongFormsByArrival) {
    StartServer();
    // A PTZ request (0x90) comes in a three-byte short form or a six-byte long form, and in the
    // default form the server decides by what has arrived.
    client_->SendBytes({0x90, 0x05, 0x63});
    // Waiting until the short form is logged keeps its three bytes from being joined with the next
    // send.
    AwaitLogged(1);
    client_->SendBytes({0x90, 0x07, 0x01, 0x04, 0x00, 0x00});
    // The frame request's answer shows that everything sent before it has been read and logged.
    client_->Send(FrameRequest(0));
    ASSERT_TRUE(client_->ReadResponse());
    const auto log = server_->Requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{0x90, 0x05, 0x63}));
    EXPECT_EQ(log[1].bytes, (std::vector<uint8_t>{0x90, 0x07, 0x01, 0x04, 0x00, 0x00}));
    EXPECT_EQ(log[2].bytes, (std::vector<uint8_t>{0x30, 0x00}));
}

TEST_F(ProtocolTest, PtzLongFormArrivingInPiecesStaysWhole) {
    // With a 2000 ms PTZ wait, the second three-byte piece comes within the wait, so both pieces
    // are logged as one six-byte long form rather than a short form followed by a stray 0x20
    // request.
    settings_.ptzWaitMs = 2000;
    StartServer();
    client_->SendBytes({0x90, 0x02, 0x10});
    client_->SendBytes({0x20, 0x00, 0x00});
    client_->Send(FrameRequest(0));
    ASSERT_TRUE(client_->ReadResponse());
    const auto log = server_->Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{0x90, 0x02, 0x10, 0x20, 0x00, 0x00}));
}

// A short form that is the last thing before the client hangs up is still read, and so is
// what follows it.
TEST_F(ProtocolTest, PtzShortFormBeforeTheClientClosesIsLogged) {
    settings_.ptzWaitMs = 5000;
    StartServer();
    // Five bytes followed by the end of the stream cannot form a six-byte long form, so the first
    // three are taken as a short form and 0x40 0x00 as a disconnect, even with a 5000 ms wait.
    client_->SendBytes({0x90, 0x05, 0x63, 0x40, 0x00});
    client_->FinishSending();
    // The server closes the connection in answer to the disconnect request.
    EXPECT_TRUE(client_->ClosedByServer());
    AwaitLogged(2);
    const auto log = server_->Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{0x90, 0x05, 0x63}));
    EXPECT_EQ(log[1].bytes, (std::vector<uint8_t>{0x40, 0x00}));
}

TEST_F(ProtocolTest, PtzFormSetToShortSplitsAtThreeBytes) {
    // With kShort, every PTZ request is three bytes long, so the 0x30 0x01 that follows is a frame
    // request and its answer is what ReadResponse gets.
    settings_.ptzForm = camserver::PtzForm::kShort;
    StartServer();
    client_->SendBytes({0x90, 0x01, 0x02, 0x30, 0x01});
    ASSERT_TRUE(client_->ReadResponse());
    const auto log = server_->Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{0x90, 0x01, 0x02}));
    EXPECT_EQ(log[1].bytes, (std::vector<uint8_t>{0x30, 0x01}));
}

// Each case pairs a label for the instantiation with the status byte the server is set to report.
struct StatusCase {
    const char* name;
    uint8_t status;
};

class StatusTest : public ServerFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, FrameRequestGetsTheBodilessStatus) {
    settings_.status = GetParam().status;
    StartServer();
    client_->Send(FrameRequest(4));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    // With a status set, a frame request is answered with the status as the type byte, a zero
    // length and no body.
    EXPECT_EQ(r->header, (std::vector<uint8_t>{0x12, GetParam().status, 0, 0, 0, 0, 0, 0}));
}

// The last lambda names each instance after StatusCase::name, so a failure reads, for example,
// Statuses/StatusTest.FrameRequestGetsTheBodilessStatus/ServerFull.
INSTANTIATE_TEST_SUITE_P(Statuses, StatusTest,
                         ::testing::Values(StatusCase{"NoVideoInput", RES_NO_VIDEO_INPUT},
                                           StatusCase{"UnauthorizedIp", RES_UNAUTHORIZED_IP},
                                           StatusCase{"ServerFull", RES_SERVER_FULL},
                                           StatusCase{"ChannelDisabled", RES_CHANNEL_DISABLED}),
                         [](const auto& info) { return std::string(info.param.name); });

class VersionTest : public ServerFixture, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(VersionTest, EveryResponseCarriesTheVersionByte) {
    settings_.version = GetParam();
    StartServer();
    // Both a frame answer and a parameters answer are read, so both kinds of response are checked
    // for the configured first byte.
    client_->Send(FrameRequest(0));
    client_->Send(Request(REQ_PARAMETERS));
    auto frame = client_->ReadResponse();
    auto params = client_->ReadResponse();
    ASSERT_TRUE(frame && params);
    EXPECT_EQ(frame->header[0], GetParam());
    EXPECT_EQ(params->header[0], GetParam());
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionTest, ::testing::Values(0x00, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x20));

class AuthTest : public ServerFixture {
protected:
    // The server starts with an account configured, so every AuthTest begins with client_ not
    // logged in.
    void SetUp() override {
        settings_.authUser = "operator12";
        settings_.authPassword = "s3cret";
        StartServer();
    }
    // Auth copies at most AUTH_TEXT_SIZE bytes of each text and no terminator, so a longer text is
    // cut to the field's width.
    ReqMsg Auth(const char* user, const char* password) {
        ReqMsg m = Request(REQ_AUTH);
        std::memcpy(m.u.auth.szUser, user, std::min<size_t>(std::strlen(user), AUTH_TEXT_SIZE));
        std::memcpy(m.u.auth.szPassword, password, std::min<size_t>(std::strlen(password), AUTH_TEXT_SIZE));
        return m;
    }
    // This is the bodiless auth-required answer: version byte 0x12, type RES_AUTH_REQUIRED and a
    // zero length.
    std::vector<uint8_t> AuthRequired() const { return {0x12, RES_AUTH_REQUIRED, 0, 0, 0, 0, 0, 0}; }
};

TEST_F(AuthTest, FramesAndParametersWaitForTheRightAccount) {
    client_->Send(FrameRequest(0));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header, AuthRequired());

    // A password one character short of the right one is refused in the same way as no login at
    // all.
    client_->Send(Auth("operator12", "s3cre"));
    client_->Send(Request(REQ_PARAMETERS));
    r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header, AuthRequired());

    // Once the right account is sent, both parameters and frames are answered on this connection.
    client_->Send(Auth("operator12", "s3cret"));
    client_->Send(Request(REQ_PARAMETERS));
    r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type(), RES_PARAMETERS);
    client_->Send(FrameRequest(0));
    r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type(), RES_FRAME);

    // Each connection authenticates on its own.
    LoopbackClient other(server_->Port());
    other.Send(FrameRequest(0));
    r = other.ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header, AuthRequired());
}

// The client sends only the first 10 characters of a longer name; so does the check.
TEST_F(AuthTest, LongNamesCompareByTheirFieldWidth) {
    // Update changes the settings of the server that SetUp already started, so the longer name
    // applies to the connection that is already open.
    server_->Update([](camserver::Settings& s) { s.authUser = "operator12-longer"; });
    client_->Send(Auth("operator12", "s3cret"));
    client_->Send(FrameRequest(0));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type(), RES_FRAME);
}

// Asked to log in without an account of its own, the camera admits any login once per
// connection; reporting changes answers each changed setting with the parameters.
TEST_F(ProtocolTest, AskedLoginsAdmitAnyAccountAndChangesAreReported) {
    settings_.askLogin = true;
    settings_.reportChanges = true;
    StartServer();
    // Both request kinds are refused until a login arrives.
    const std::vector<uint8_t> authRequired{0x12, RES_AUTH_REQUIRED, 0, 0, 0, 0, 0, 0};
    for (uint8_t type : {REQ_ONE_FRAME, REQ_PARAMETERS}) {
        client_->Send(Request(type));
        auto r = client_->ReadResponse();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->header, authRequired) << int(type);
    }
    client_->Send(Request(REQ_AUTH));  // no user, no password
    client_->Send(Request(REQ_PARAMETERS));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->type(), RES_PARAMETERS);
    // Quality 5 is the default, since nothing in this test sets it.
    EXPECT_EQ(Int32At(r->body, 0), 5);
    client_->Send(FrameRequest(0));
    r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type(), RES_FRAME);

    // Each change names a request type, a level that differs from the current one, and the body
    // offset where the level shows: quality at 0, focus at 9, ambient at 5.
    struct Change {
        uint8_t type, level;
        size_t offset;
    } changes[] = {{REQ_SET_QUALITY_LEVEL, 2, 0}, {REQ_SET_FOCUS_LEVEL, 7, 9}, {REQ_SET_QBOX_AMBIENT, 1, 5}};
    for (const Change& c : changes) {
        ReqMsg m = Request(c.type);
        m.u.level.nLevel = c.level;
        client_->Send(m);
        // With reportChanges set, each changed setting is answered at once with a parameters
        // response, which is read here.
        r = client_->ReadResponse();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->type(), RES_PARAMETERS) << int(c.type);
        EXPECT_EQ(Int32At(r->body, c.offset), c.level) << int(c.type);
    }
    // A request that changes nothing is not answered: the frame's answer comes next.
    ReqMsg same = Request(REQ_SET_QUALITY_LEVEL);
    // Quality is already 2 from the loop, so this request changes nothing.
    same.u.level.nLevel = 2;
    client_->Send(same);
    client_->Send(FrameRequest(0));
    r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type(), RES_FRAME);

    // Each connection logs in on its own.
    LoopbackClient other(server_->Port());
    other.Send(FrameRequest(0));
    r = other.ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header, authRequired);
}

TEST_F(ProtocolTest, MissingRightsAreAnswered) {
    settings_.noVideoRight = true;
    settings_.noPtzRight = true;
    StartServer();
    ReqMsg quality = Request(REQ_SET_QUALITY_LEVEL);
    quality.u.level.nLevel = 9;
    client_->Send(quality);
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header, (std::vector<uint8_t>{0x12, RES_NO_VIDEO_RIGHT, 0, 0, 0, 0, 0, 0}));
    // Camera() shows the server's state: the refused request left quality at its default of 5.
    EXPECT_EQ(server_->Camera().quality, 5);

    // The raw short-form PTZ request and the encoded REQ_SET_PTZ are both refused with
    // RES_NO_PTZ_RIGHT.
    client_->SendBytes({0x90, 0x01, 0x02});
    r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header, (std::vector<uint8_t>{0x12, RES_NO_PTZ_RIGHT, 0, 0, 0, 0, 0, 0}));
    ReqMsg ptz = Request(REQ_SET_PTZ);
    ptz.u.ptz = {2, {1, 0, 0, 0}};
    client_->Send(ptz);
    r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type(), RES_NO_PTZ_RIGHT);
}

TEST_F(ProtocolTest, DisconnectClosesTheConnection) {
    StartServer();
    client_->Send(Request(REQ_DISCONNECT));
    EXPECT_TRUE(client_->ClosedByServer());
    // The disconnect request is logged, as the type 0x40 and a zero byte, before the connection
    // closes.
    ASSERT_EQ(server_->Requests().size(), 1u);
    EXPECT_EQ(server_->Requests()[0].bytes, (std::vector<uint8_t>{0x40, 0x00}));
}

// The listening socket is bound to 127.0.0.1 alone, as the kernel's table of TCP sockets shows.
TEST_F(ProtocolTest, ListensOnLoopbackOnly) {
    StartServer();
    char wanted[32];
    // /proc/net/tcp writes a local port as a colon and four uppercase hex digits; port 8839, for
    // example, would be ":2287".
    std::snprintf(wanted, sizeof wanted, ":%04X", server_->Port());
    std::ifstream table("/proc/net/tcp");
    ASSERT_TRUE(table);
    std::string line;
    std::vector<std::string> listening;  // local addresses of listening sockets on the port
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        // Each row begins with the slot, local address, remote address and state; the header row's
        // state column reads "st", so it never matches.
        fields >> slot >> local >> remote >> state;
        // State 0A marks a listening socket, and the last five characters of the local address are
        // the ":PPPP" built above.
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted) listening.push_back(local);
    }
    EXPECT_EQ(listening, (std::vector<std::string>{std::string("0100007F") + wanted}));
}

// Verbose printing shows every request's bytes but never the password.
TEST_F(ProtocolTest, VerboseLogMasksThePassword) {
    settings_.verbose = true;
    StartServer();
    ReqMsg auth = Request(REQ_AUTH);
    std::memcpy(auth.u.auth.szUser, "op", 2);
    std::memcpy(auth.u.auth.szPassword, "s3cretpass", 10);
    ::testing::internal::CaptureStdout();
    client_->Send(auth);
    client_->Send(Request(REQ_PARAMETERS));
    // Reading the answer before GetCapturedStdout makes sure both requests were handled while
    // output was being captured.
    const bool answered = client_->ReadResponse().has_value();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answered);
    // The expected line is the type 0x32, then the 10-byte user field ("op" as 6F 70 followed by
    // eight zeros), then ** for each of the 10 password bytes.
    EXPECT_NE(printed.find(": 32 6F 70 00 00 00 00 00 00 00 00 ** ** ** ** ** ** ** ** ** **\n"), std::string::npos)
        << printed;
    // "73 33" is the hex of the password's first two characters, and it must not appear anywhere
    // in the output.
    EXPECT_EQ(printed.find("73 33"), std::string::npos) << printed;
    // The parameters request, which holds no secret, is printed in full.
    EXPECT_NE(printed.find(": A0 00 00 00 00\n"), std::string::npos) << printed;
}

TEST_F(ProtocolTest, UnknownTypeIsLoggedAndClosesTheConnection) {
    StartServer();
    // 0x99 is not a known type; the connection closes at it, so the 0x30 0x00 after it is never
    // logged.
    client_->SendBytes({0x99, 0x30, 0x00});
    EXPECT_TRUE(client_->ClosedByServer());
    ASSERT_EQ(server_->Requests().size(), 1u);
    EXPECT_EQ(server_->Requests()[0].type, 0x99);
    // The server goes on listening.
    LoopbackClient next(server_->Port());
    next.Send(FrameRequest(0));
    EXPECT_TRUE(next.ReadResponse());
}

}  // namespace
}  // namespace camtest
