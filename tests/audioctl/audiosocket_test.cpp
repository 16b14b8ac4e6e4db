// The audio socket's protocol side: server text, commands, datagram checks,
// sequence rules, the trace line and the rings.
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "win/clock.h"

namespace audio_test {
namespace {

struct ServerCase {
    const char* text;
    const char* host;
    int port;
};

// SetServer returns true on every row here, even with no colon or no digits.
TEST(AudioSocketServer, SetServerTakesTheHostBeforeTheFirstColonAndTheLeadingDigitsAfterIt) {
    // "h:2:3" ends the host at the first colon and the port at the second; "h: 12x" skips the
    // space and stops at x; "h:x12" reads no digits, giving 0. In the last row only 12345678901 is
    // read, then wrapped to int32: 12345678901 − 2 × 4294967296 = 3755744309, minus 4294967296 is
    // −539222987.
    const ServerCase cases[] = {
        {"192.168.0.7:8839", "192.168.0.7", 8839},
        {"h:2:3", "h", 2},
        {"h:", "h", 0},
        {"h:-1", "h", -1},
        {"h: 12x", "h", 12},
        {"h:x12", "h", 0},
        {"nocolon", "nocolon", 0},
        // 31 characters of host fit; 11 of port text are read.
        {"abcdefghijklmnopqrstuvwxyz01234:5", "abcdefghijklmnopqrstuvwxyz01234", 5},
        {"h:123456789012345", "h", static_cast<int32_t>(12345678901LL)},
    };
    for (const ServerCase& c : cases) {
        CAudioSocket socket;
        EXPECT_TRUE(socket.SetServer(c.text));
        EXPECT_EQ(socket.GetHost(), c.host) << c.text;
        EXPECT_EQ(socket.GetPort(), c.port) << c.text;
    }
}

// A 32-character host, with or without a port, makes SetServer return false and leaves host empty
// and port 0, whereas 31 characters were accepted above.
TEST(AudioSocketServer, AHostLongerThanItsFieldIsRefusedNotCut) {
    for (const char* text : {"abcdefghijklmnopqrstuvwxyz012345:5", "abcdefghijklmnopqrstuvwxyz0123456789"}) {
        CAudioSocket socket;
        EXPECT_FALSE(socket.SetServer(text)) << text;
        EXPECT_EQ(socket.GetHost(), "") << text;
        EXPECT_EQ(socket.GetPort(), 0) << text;
    }
}

class AudioSocketTest : public SocketFixture {};

// 0x1FF goes out as 0xFF, 0x100 | KEEPALIVE is sent as KEEPALIVE, and a non-volume command's value
// 7 is sent as 0.
TEST_F(AudioSocketTest, CommandsAreFiveBytesWithTheValueOnlyForVolume) {
    socket_->SendCommand(AUDIO_CMD_VOLUME, 0x1FF);
    ExpectCommand(AUDIO_CMD_VOLUME, 0xFF);
    socket_->SendCommand(0x100 | AUDIO_CMD_KEEPALIVE, 7);
    ExpectCommand(AUDIO_CMD_KEEPALIVE, 0);
    socket_->StartReceive();
    ExpectCommand(AUDIO_CMD_START);
    socket_->StopReceive();
    ExpectCommand(AUDIO_CMD_STOP);
    socket_.reset();  // destruction says stop once more
    ExpectCommand(AUDIO_CMD_STOP);
}

// For a server port P the text is P − 65536. For example, 50000 becomes −15536, whose low 16 bits
// are 50000 again, so the command still arrives.
TEST_F(AudioSocketTest, ANegativePortTextAddressesItsLowSixteenBits) {
    socket_->SetServer(("127.0.0.1:" + std::to_string(static_cast<int>(server_.Port()) - 65536)).c_str());
    socket_->SendCommand(AUDIO_CMD_START, 0);
    ExpectCommand(AUDIO_CMD_START);
}

// With ":8839" the host is empty. The volume command never reaches the server, and the datagram
// leaves status, expected number and coded ring untouched, though OnReceive still runs so Deliver
// returns.
TEST_F(AudioSocketTest, WithAnEmptyHostNothingIsSentAndEveryDatagramIsDropped) {
    socket_->SetServer(":8839");
    socket_->StartReceive();
    socket_->SendCommand(AUDIO_CMD_VOLUME, 5);
    ExpectNoCommand();
    Deliver(Packet(3, 9));
    EXPECT_EQ(socket_->GetStatus(), "");
    EXPECT_EQ(socket_->GetExpectedSeqNum(), 0u);
    EXPECT_EQ(socket_->GetCodedAvailable(), 0);
}

// One datagram after some accepted ones; each row on a fresh socket.
struct DatagramCase {
    const char* name;
    std::vector<uint32_t> accepted_before;  // packets of 9 bytes accepted first
    std::vector<uint8_t> datagram;
    bool foreign;
    const char* status;
    uint32_t expected_seq;
    // Change in coded bytes, −9 when a failed receive clears the earlier 9-byte packet.
    int coded_added;
    int traces_added;
    bool stops;  // the receive failed: AUDIO_CMD_STOP and both rings cleared
};

void PrintTo(const DatagramCase& c, std::ostream* os) { *os << c.name; }

std::vector<DatagramCase> DatagramCases() {
    // A 3000-byte datagram with the audio marker: from the server it fails the receive, and from
    // the stranger it changes nothing.
    std::vector<uint8_t> oversized(3000, 0);
    oversized[1] = 0x80;
    // A 16-byte datagram (header plus 8) is too short, while 17 bytes with size 9 are audio. The
    // expected number is the last accepted + 1, so 5 then 9 gives 10, and 0xFFFFFFFF gives 0,
    // after which any number passes. A stranger's datagram leaves everything as packet 5 set it.
    return {
        {"SixteenBytesAreTooShort", {}, Packet(0, 8), false, "Too Short Audio Data", 0, 0, 0, false},
        {"SeventeenBytesWithSizeNineAreAudio", {}, Packet(0, 9), false, "Received AD 9 Bytes", 1, 9, 1, false},
        {"AWrongMarkerIsNotAudio", {}, Packet(0, 9, 9, 0x81), false, "Not Audio Data", 0, 0, 0, false},
        {"AGapIsAccepted", {5}, Packet(9, 9), false, "Received AD 9 Bytes", 10, 9, 1, false},
        {"AnOlderNumberIsRefused", {5, 9}, Packet(4, 9), false, "SeqNum Disordered", 10, 0, 0, false},
        {"TheSameNumberAgainIsRefused", {5}, Packet(5, 9), false, "SeqNum Disordered", 6, 0, 0, false},
        {"TheLastNumberWrapsTheExpectedOneToZero", {}, Packet(0xFFFFFFFFu, 9), false, "Received AD 9 Bytes", 0, 9, 1,
         false},
        {"AfterTheWrapAnyNumberIsAccepted", {0xFFFFFFFFu}, Packet(3, 9), false, "Received AD 9 Bytes", 4, 9, 1, false},
        {"SizeZeroAdvancesAndTracesButBuffersNothing", {}, Packet(7, 0, 9), false, "Audio Data Size 0", 8, 0, 1, false},
        // The size field may not reach past what arrived: such a datagram is dropped.
        {"ASizeBeyondTheBytesReceivedIsTooShort", {}, Packet(0, 100, 20), false, "Too Short Audio Data", 0, 0, 0,
         false},
        {"AStrangerChangesNothing", {5}, Packet(9, 9), true, "Received AD 9 Bytes", 6, 0, 0, false},
        {"AnEmptyDatagramStopsTheReceive", {5}, {}, false, "Too Short Audio Data", 0, -9, 0, true},
        {"ADatagramBeyondTheBufferFailsTheReceive", {5}, oversized, false, "Too Short Audio Data", 0, -9, 0, true},
        {"AStrangersOversizedDatagramChangesNothing", {5}, oversized, true, "Received AD 9 Bytes", 6, 0, 0, false},
    };
}

class DatagramChecks : public SocketFixture, public testing::WithParamInterface<DatagramCase> {};

TEST_P(DatagramChecks, Apply) {
    const DatagramCase& c = GetParam();
    // Baselines are taken after the accepted packets, so each row's counts measure its last
    // datagram alone.
    for (uint32_t seq : c.accepted_before) Deliver(Packet(seq, 9));
    const int coded = socket_->GetCodedAvailable();
    const size_t traces = recorder_.Lines().size();
    Deliver(c.datagram, c.foreign);
    EXPECT_EQ(socket_->GetStatus(), c.status);
    EXPECT_EQ(socket_->GetExpectedSeqNum(), c.expected_seq);
    EXPECT_EQ(socket_->GetCodedAvailable(), coded + c.coded_added);
    EXPECT_EQ(recorder_.Lines().size(), traces + static_cast<size_t>(c.traces_added));
    // Only a failed receive sends AUDIO_CMD_STOP; every other row must leave the server silent for
    // 50 ms.
    if (c.stops) ExpectCommand(AUDIO_CMD_STOP);
    else ExpectNoCommand();
}

INSTANTIATE_TEST_SUITE_P(AudioSocket, DatagramChecks, testing::ValuesIn(DatagramCases()),
                         [](const testing::TestParamInfo<DatagramCase>& info) { return info.param.name; });

// Sixteen 2040-byte payloads fill 32640 of 32768 bytes. A 200-byte payload does not fit the
// remaining 128, so none of it is kept, yet the status and expected number still advance, and a
// later 100-byte payload fits.
TEST_F(AudioSocketTest, APayloadThatDoesNotFitTheCodedRingIsDroppedWholeAndStillReported) {
    for (uint32_t seq = 0; seq < 16; ++seq) Deliver(Packet(seq, 2040));
    ASSERT_EQ(socket_->GetCodedAvailable(), 16 * 2040);  // 128 bytes left of 32768
    Deliver(Packet(16, 200));
    EXPECT_EQ(socket_->GetStatus(), "Received AD 200 Bytes");
    EXPECT_EQ(socket_->GetCodedAvailable(), 16 * 2040);
    EXPECT_EQ(socket_->GetExpectedSeqNum(), 17u);
    Deliver(Packet(17, 100));
    EXPECT_EQ(socket_->GetCodedAvailable(), 16 * 2040 + 100);
}

// ID is the next expected number printed as signed: after 0x80000000 it is 0x80000001, shown as
// −2147483647. Interval is the clock time since the previous line, so the first line is checked
// only as a prefix, and two lines with no clock advance give 0.
TEST_F(AudioSocketTest, TheTraceLineCountsTheNextNumberTheSizeAndTheMillisecondsBetweenLines) {
    qplatform::UseManualClock(10000);
    Deliver(Packet(5, 9));
    qplatform::AdvanceClock(40);
    Deliver(Packet(9, 0, 9));
    qplatform::AdvanceClock(7);
    Deliver(Packet(0xFFFFFFFFu, 32));
    Deliver(Packet(0x80000000u, 32));
    qplatform::UseRealClock();
    const std::vector<std::string> lines = recorder_.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("ID = 6,  Size = 9, Interval = ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "ID = 10,  Size = 0, Interval = 40");
    EXPECT_EQ(lines[2], "ID = 0,  Size = 32, Interval = 7");
    EXPECT_EQ(lines[3], "ID = -2147483647,  Size = 32, Interval = 0");
}

// StartReceive resets the expected number to 0 and StopReceive also empties both rings, so packet
// 1 after it leaves 2 expected.
TEST_F(AudioSocketTest, StartAndStopResetTheSequenceAndStopClearsTheRings) {
    Deliver(Packet(40, 64));
    ASSERT_EQ(socket_->GetCodedAvailable(), 64);
    socket_->StartReceive();
    EXPECT_EQ(socket_->GetExpectedSeqNum(), 0u);
    EXPECT_EQ(socket_->GetCodedAvailable(), 64);  // a start keeps what is buffered
    Deliver(Packet(2, 9));
    socket_->StopReceive();
    EXPECT_EQ(socket_->GetExpectedSeqNum(), 0u);
    EXPECT_EQ(socket_->GetCodedAvailable(), 0);
    EXPECT_EQ(socket_->GetPcmAvailable(), 0);
    Deliver(Packet(1, 9));  // any number is accepted first after a stop
    EXPECT_EQ(socket_->GetExpectedSeqNum(), 2u);
}

}  // namespace
}  // namespace audio_test
