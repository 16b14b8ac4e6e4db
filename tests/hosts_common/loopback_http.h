// A small HTTP/1.0 server on loopback for tests: serves fixed answers by path
// from its own thread, one connection at a time, and counts the requests. An answer
// may stop at given offsets of its body until the test lets it go on (Release), or
// send nothing at all until then (a server that hangs).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttp {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string type = "application/octet-stream";
        std::vector<size_t> stops = {};  // body offsets where the answer waits for a Release
        bool hang = false;               // nothing is sent until a Release
    };

    LoopbackHttp() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 16);
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackHttp() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        close(listener_);
    }

    void Set(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    int Requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        return counts_[path];
    }
    // Every request's path (with its query), in order.
    std::vector<std::string> Paths() {
        std::lock_guard lock(mutex_);
        return paths_;
    }
    // Lets a waiting answer go on to its next stop (or its end).
    void Release() {
        {
            std::lock_guard lock(mutex_);
            ++released_;
        }
        wake_.notify_all();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Port() const { return port_; }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string request;
            char buf[2048];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, size_t(n));
            }
            std::string path;
            size_t sp = request.find(' ');
            if (sp != std::string::npos) path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
            Answer answer{404, "not found", "text/plain"};
            {
                std::lock_guard lock(mutex_);
                ++counts_[path];
                paths_.push_back(path);
                // A query the test did not name is answered as its path.
                auto it = answers_.find(path);
                if (it == answers_.end()) it = answers_.find(path.substr(0, path.find('?')));
                if (it != answers_.end()) answer = it->second;
            }
            if (answer.hang && !Wait()) {
                close(c);
                continue;
            }
            std::string head = "HTTP/1.0 " + std::to_string(answer.status) + " X\r\nContent-Type: " + answer.type +
                               "\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n";
            std::string reply = head + answer.body;
            std::vector<size_t> stops;
            for (size_t s : answer.stops) stops.push_back(head.size() + s);
            stops.push_back(reply.size());
            size_t off = 0;
            for (size_t i = 0; i < stops.size(); ++i) {
                if (i > 0 && !Wait()) break;
                if (!SendAll(c, reply, off, std::min(stops[i], reply.size()))) break;
                off = std::max(off, std::min(stops[i], reply.size()));
            }
            close(c);
        }
    }

    static bool SendAll(int c, const std::string& reply, size_t from, size_t to) {
        for (size_t off = from; off < to;) {
            ssize_t n = send(c, reply.data() + off, to - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += size_t(n);
        }
        return true;
    }
    // Until the next Release; false when the server stops first.
    bool Wait() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || released_ > used_; });
        if (stop_) return false;
        ++used_;
        return true;
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::condition_variable wake_;
    int released_ = 0, used_ = 0;
    std::vector<std::string> paths_;
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, int> counts_;
    std::thread thread_;
};
