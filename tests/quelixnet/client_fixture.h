// A client inside a hidden owner window, a loopback camera server at the other
// end, and a record of everything the client told its owner.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "loopback_peer.h"
#include "quelixnet/quelixclient.h"

namespace client_test {

using Bytes = std::vector<uint8_t>;

struct Notice {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A response as the server sends it: header and body.
Bytes Response(uint8_t type, const Bytes& body, uint8_t version = 0x12, uint8_t flags = 0x22, uint8_t flags2 = 0);
Bytes Response(uint8_t type, int32_t length_field, size_t body_size, uint8_t fill = 0x5A);
Bytes Cat(std::initializer_list<Bytes> parts);

class ClientTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connect, wait for WM_CLIENT_CONNECTED and take the server's side.
    void ConnectToServer();
    // Sends the bytes from the server while the client's loop keeps reading them.
    void ServerSend(const Bytes& bytes);
    // Pumps until the ring holds n bytes.
    bool WaitBuffered(int32_t n);
    // What the server received so far, after a short pump.
    Bytes ServerReceived();

    int CountNotices(UINT message) const;
    int CountLogs(const std::string& text) const;
    bool HasLog(const std::string& text) const { return CountLogs(text) > 0; }
    void ClearRecords();

    HWND owner_ = nullptr;
    std::unique_ptr<CQuelixClient> client_;
    testing_peer::LoopbackServer server_;

public:
    static std::vector<std::string> logs_;
    static std::vector<Notice> notices_;  // every client message but the log texts
};

}  // namespace client_test
