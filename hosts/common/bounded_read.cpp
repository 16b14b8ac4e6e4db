#include "bounded_read.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "stop_request.h"

namespace host {

namespace {

// How long one wait for more input lasts before the stop is looked at again.
constexpr int kWaitMs = 100;

std::string Megabytes(size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error, size_t limit) {
    const std::string tooLarge = "cannot read " + path + ": it holds more than " + Megabytes(limit) +
                                 ", the most a host reads of a page, script or answers file";
    // Not blocking: opening a FIFO with no writer would wait for one.
    Fd f;
    f.fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (f.fd < 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(f.fd, &st) != 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *error = "cannot read " + path + ": it is a folder";
        return false;
    }
    if (S_ISREG(st.st_mode) && size_t(st.st_size) > limit) {
        *error = tooLarge;
        return false;
    }
    std::string out;
    char buf[64 << 10];
    for (;;) {
        if (StopRequested()) {
            *error = "cannot read " + path + ": the host was asked to stop";
            return false;
        }
        ssize_t n = read(f.fd, buf, sizeof buf);
        if (n > 0) {
            if (out.size() + size_t(n) > limit) {
                *error = tooLarge;
                return false;
            }
            out.append(buf, size_t(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd p{f.fd, POLLIN, 0};
            poll(&p, 1, kWaitMs);  // a signal ends it early, and the loop looks at the stop
            continue;
        }
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    *text = std::move(out);
    return true;
}

}  // namespace host
