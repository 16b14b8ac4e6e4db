// A blocking TCP connection to a server on this machine, for the benchmarks that ask the
// simulator for frames as a bare client would.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

struct LoopbackConnection {
    int fd = -1;  // -1 when the connection failed

    // noDelay: TCP_NODELAY, as the viewer's client sets it.
    LoopbackConnection(uint16_t port, bool noDelay) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (noDelay) {
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~LoopbackConnection() {
        if (fd >= 0) close(fd);
    }
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    // Exactly n bytes; false when the server closed first.
    bool ReadAll(uint8_t* p, size_t n) {
        while (n > 0) {
            const ssize_t got = recv(fd, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }
};
