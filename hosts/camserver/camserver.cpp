/*
 * Serves a simulated camera protocol on the loopback interface. Start binds the listening socket
 * and starts an accept thread, which gives each accepted client its own thread running Serve.
 * Serve buffers received bytes, cuts them into whole requests with FrameRequest and passes each
 * one to Handle, which logs it, builds an answer from the settings and camera state, and sends it.
 * Frame requests go through FrameAnswer, which reuses a cached JPEG or compresses a new picture,
 * lowering quality until it fits one response. One mutex guards the settings, camera state,
 * request log and fault flags, and an eventfd written by Stop wakes every poll so that all threads
 * end before the sockets close.
 */
#include "camserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "adv1_encoder.h"
#include "quelixnet/quelixmsg.h"

namespace camserver {

namespace {

// Room for the wrapped picture in one frame response: a fixed total less VITC_INFO_SIZE.
// Compressed JPEGs and wrapped payloads are both sized to it.
constexpr size_t kPayloadRoom = 131072 - VITC_INFO_SIZE;
// Body length that the kOversize fault announces and fills with zeros.
constexpr size_t kOversizeBody = 200000;
// Type byte of the header that the kUnknownType fault sends.
constexpr uint8_t kUnknownResponseType = 0x77;
// Length of the noise that kGarbage sends in place of a response.
constexpr size_t kGarbageBytes = 256;

// Noise that differs from one injection to the next but is the same in every run.
std::vector<uint8_t> Noise(uint32_t seed) {
    std::vector<uint8_t> out(kGarbageBytes);
    // Adding one keeps seed 0 from starting at zero, which every mixing step below would keep at
    // zero.
    uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (uint8_t& b : out) {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        // Each byte takes the top eight bits of the mixed state.
        b = static_cast<uint8_t>(x >> 56);
    }
    return out;
}

// Wall-clock milliseconds since the Unix epoch, used for the frame time stamp when the settings
// give no clock.
int64_t SystemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A text setting as it stands in a fixed field: cut to the width, zero-filled.
std::vector<uint8_t> Field(const std::string& text, size_t width) {
    std::vector<uint8_t> field(width);
    CopyTextField(field.data(), width, text.c_str());
    return field;
}

// Prints one request as hex bytes on a single line. Masking reads byte 0, so size must be at least
// 1; both callers pass a whole request or its type byte.
void PrintRequest(int connection, const uint8_t* bytes, size_t size) {
    std::string line = "camserver: connection " + std::to_string(connection) + ":";
    for (size_t i = 0; i < size; ++i) {
        char hex[4];
        const bool secret = bytes[0] == REQ_AUTH && i > AUTH_TEXT_SIZE;  // the password field
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        line += secret ? " **" : hex;
    }
    std::fprintf(stdout, "%s\n", line.c_str());
    // Flushed after each line so that a reader of a piped stdout sees each request as it comes.
    std::fflush(stdout);
}

}  // namespace

// Looks the word up by exact, case-sensitive match. When nothing matches, *fault is left
// untouched.
bool ParseFault(const std::string& word, Fault* fault) {
    static const struct {
        const char* word;
        Fault fault;
    } kWords[] = {{"drop", Fault::kDrop},
                  {"stall", Fault::kStall},
                  {"resume", Fault::kResume},
                  {"unknown-type", Fault::kUnknownType},
                  {"oversize", Fault::kOversize},
                  {"damaged-frame", Fault::kDamagedFrame},
                  {"bad-resolution", Fault::kBadResolution},
                  {"garbage", Fault::kGarbage}};
    for (const auto& w : kWords) {
        if (word == w.word) {
            *fault = w.fault;
            return true;
        }
    }
    return false;
}

// State owned by one client thread: the socket, bytes received but not yet framed, login and
// channel choice, and the encoder plus scratch buffers that FrameAnswer reuses from frame to
// frame.
struct CamServer::Connection {
    int id = 0;
    int fd = -1;
    std::thread thread;
    // Set by the client thread after Serve returns, so that AcceptLoop can join and drop the
    // connection and Inject can skip it.
    std::atomic<bool> done{false};
    std::vector<uint8_t> received;
    bool authenticated = false;
    // Set by a camera-select request; when set, it replaces the channel from the settings in frame
    // headers.
    std::optional<int> vtxChannel;
    Adv1Encoder* encoder = nullptr;
    std::vector<uint8_t> picture;
    PatternPlanes planes;
    std::vector<uint8_t> jpeg;
    std::vector<uint8_t> payload;

    // Runs when the list entry is dropped. It frees the encoder and closes the socket, so the
    // descriptor lives exactly as long as the entry.
    ~Connection() {
        adv1_encoder_destroy(encoder);
        if (fd >= 0) close(fd);
    }
};

// Starts the camera state from the settings. Later changes through Update do not reach camera_;
// only set requests change it.
CamServer::CamServer(Settings settings) : settings_(std::move(settings)) {
    camera_.quality = settings_.quality;
    camera_.focus = settings_.focus;
    camera_.ambient = settings_.ambient;
    camera_.overlayFlags = settings_.overlayFlags;
    camera_.textColor = settings_.textColor;
    camera_.caption = settings_.caption;
}

CamServer::~CamServer() { Stop(); }

bool CamServer::Start(std::string* error) {
    if (running_) return true;
    // Checked before anything is opened, so a bad PIN leaves nothing to clean up.
    if (settings_.pin && (settings_.pin->empty() || settings_.pin->size() > 11)) {
        *error = "the PIN must have 1 to 11 characters";
        return false;
    }
    if (!pictures_.Load(settings_.images, error)) return false;
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (listenFd_ < 0 || wakeFd_ < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        // Stop is not running yet here, so it only closes whichever of the two descriptors was
        // opened.
        Stop();
        return false;
    }
    int on = 1;
    // Lets a restarted server bind the port again while old connections linger in TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(settings_.port);
    socklen_t length = sizeof address;
    // getsockname reads back the port the system chose when the settings ask for port 0.
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(settings_.port) + ": " + std::strerror(errno);
        close(listenFd_);
        close(wakeFd_);
        listenFd_ = wakeFd_ = -1;
        return false;
    }
    port_ = ntohs(address.sin_port);
    // Set before the thread starts, so any later Stop wakes and joins it.
    running_ = true;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

// Wakes all loops through the eventfd and joins the accept thread first, so no new connection can
// join the list. It then takes the list out under the lock and joins each client thread outside
// the lock, because those threads lock the mutex themselves.
void CamServer::Stop() {
    if (running_) {
        uint64_t one = 1;
        // Nothing ever reads the eventfd, so it stays readable and every later poll on it, in any
        // thread, returns at once.
        if (write(wakeFd_, &one, sizeof one) < 0) std::perror("camserver: eventfd");
        acceptThread_.join();
        std::list<std::unique_ptr<Connection>> connections;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            connections.swap(connections_);
        }
        // Also ends a send that waits on a client who reads nothing.
        for (auto& c : connections) shutdown(c->fd, SHUT_RDWR);
        for (auto& c : connections) c->thread.join();
        running_ = false;
    }
    // Also reached when Start failed partway, to close what it opened.
    if (listenFd_ >= 0) close(listenFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
}

// Runs on its own thread until the eventfd is written or poll fails with an error other than
// EINTR.
void CamServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A stop request wins over a pending connection.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept, for example from a client that left first, does not end the loop.
        if (fd < 0) continue;
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->encoder = adv1_encoder_create();
        if (!connection->encoder) continue;  // the destructor closes the socket
        // The lock covers cleanup, the push and the thread start, so Inject never sees a
        // connection without its thread.
        std::lock_guard<std::mutex> lock(mutex_);
        // Connections that ended are joined here, so a long demo does not pile them up.
        connections_.remove_if([](const std::unique_ptr<Connection>& c) {
            if (!c->done) return false;
            // Joining here returns quickly: done is set after Serve returns, so the thread is only
            // finishing its lambda.
            c->thread.join();
            return true;
        });
        // Ids start at 1 and are never reused; they are the connection numbers in LoggedRequest.
        connection->id = nextConnectionId_++;
        // The raw pointer stays valid for the thread's whole life, because an entry is removed
        // only after its thread is joined, here or in Stop.
        Connection* raw = connection.get();
        connections_.push_back(std::move(connection));
        raw->thread = std::thread([this, raw] {
            Serve(raw);
            raw->done = true;
        });
    }
}

// Reads until the peer closes, Stop wakes the thread, or a request ends the connection. Each pass
// frames as many whole requests as the buffer holds and keeps a partial one for the next read.
void CamServer::Serve(Connection* c) {
    // Reads more bytes; waits at most timeoutMs (-1: until some come). -1: closed or stopping.
    auto readMore = [&](int timeoutMs) -> int {
        pollfd fds[2] = {{c->fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int ready = poll(fds, 2, timeoutMs);
        // EINTR counts as no bytes, so the caller simply polls again.
        if (ready < 0) return errno == EINTR ? 0 : -1;
        if (ready == 0) return 0;
        // A stop request is checked before any readable data.
        if (fds[1].revents) return -1;
        uint8_t chunk[4096];
        ssize_t n = recv(c->fd, chunk, sizeof chunk, 0);
        // Zero means the peer closed its side; that and a receive error both end the connection.
        if (n <= 0) return -1;
        c->received.insert(c->received.end(), chunk, chunk + n);
        return static_cast<int>(n);
    };

    // Set when no more bytes can come while a short PTZ form waits: the rest buffered is still handled.
    bool ended = false;
    while (!ended) {
        if (readMore(-1) < 0) break;
        bool open = true;
        while (open && !c->received.empty()) {
            PtzForm form;
            int waitMs;
            {
                // Form and wait time are read again under the lock for each request, so an Update
                // takes effect between requests on one connection.
                std::lock_guard<std::mutex> lock(mutex_);
                form = settings_.ptzForm;
                waitMs = settings_.ptzWaitMs;
            }
            size_t size = 0;
            Framing framing = FrameRequest(c->received.data(), c->received.size(), form, ended, &size);
            if (framing == Framing::kUnknown) {
                // Without a length nothing after an unknown type can be delimited.
                Log(c->id, c->received.data(), 1);
                open = false;
                break;
            }
            // Taken only in auto mode, when at least the short form's bytes are buffered but
            // framing still asks for more, as it does for the long form while the final flag is
            // false.
            if (framing == Framing::kNeedMore && c->received[0] == REQ_SET_PTZ && form == PtzForm::kAuto &&
                c->received.size() >= kPtzShortSize) {
                // The short form has no more bytes: wait a little for the long form's, then decide.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
                // Reads with the time left until the long form is whole, the peer stops, or the
                // deadline passes. A read returning 0 loops back to check the time again.
                while (!ended && FrameRequest(c->received.data(), c->received.size(), form, false, &size) ==
                                     Framing::kNeedMore) {
                    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count();
                    if (left <= 0) break;
                    if (readMore(static_cast<int>(left)) < 0) ended = true;
                }
                // Framed once more with the final flag true, as at the end of input, whether or
                // not the long form's bytes came.
                framing = FrameRequest(c->received.data(), c->received.size(), form, true, &size);
            }
            // A partial request stays buffered for the next read.
            if (framing == Framing::kNeedMore) break;
            open = Handle(c, c->received.data(), size);
            // Erased only after Handle returns, because the request pointer it was given points
            // into this buffer.
            c->received.erase(c->received.begin(), c->received.begin() + static_cast<std::ptrdiff_t>(size));
        }
        // An unknown type, a disconnect request or a failed send ends the connection.
        if (!open) break;
    }
    // Shuts the socket down rather than closing it. The descriptor stays owned by Connection until
    // the thread is joined, so Stop and Inject can still call shutdown on it.
    shutdown(c->fd, SHUT_RDWR);
}

// Appends to the bounded log, dropping the oldest entry at kRequestLogLimit, while logged_count_
// keeps the full count. The stall flag is read in the same locked step, so each request gets the
// stall state as of its logging.
bool CamServer::Log(int connection, const uint8_t* bytes, size_t size) {
    bool verbose, stalled;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (log_.size() == kRequestLogLimit) log_.pop_front();
        log_.push_back({connection, bytes[0], std::vector<uint8_t>(bytes, bytes + size)});
        ++logged_count_;
        verbose = settings_.verbose;
        stalled = stalled_;
    }
    // Notified after unlocking, so WaitForRequests does not wake into a lock that is still held.
    logged_.notify_all();
    // Printed outside the lock, so slow output does not hold up other connections.
    if (verbose) PrintRequest(connection, bytes, size);
    return stalled;
}

// Loops over partial sends until every byte is gone. MSG_NOSIGNAL makes a closed peer give an
// error instead of SIGPIPE; any error or a zero return gives false, which ends the connection.
bool CamServer::Send(Connection* c, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(c->fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Sends at most one response per request. The response is built under the lock from settings and
// camera state and sent after unlocking, so a slow client blocks only its own thread.
bool CamServer::Handle(Connection* c, const uint8_t* request, size_t size) {
    // A request logged while stalled stays unanswered, even if the stall ends meanwhile.
    const bool stalled = Log(c->id, request, size);
    std::unique_lock<std::mutex> lock(mutex_);
    const uint8_t version = settings_.version;
    // Control is open to everyone when no user is configured and no login is asked for; otherwise
    // only after a matching auth request on this connection.
    const bool mayControl = (!settings_.authUser && !settings_.askLogin) || c->authenticated;
    std::vector<uint8_t> answer;
    switch (request[0]) {
    case REQ_ONE_FRAME:
        if (!mayControl) answer = BodilessResponse(version, RES_AUTH_REQUIRED);
        else if (settings_.status) answer = BodilessResponse(version, *settings_.status);
        else if (!stalled) {
            // Unlocked during encoding, which can take a long time; FrameAnswer takes the lock
            // itself to read settings.
            lock.unlock();
            answer = FrameAnswer(c, request[1]);
            lock.lock();
        }
        break;
    case REQ_PARAMETERS:
        answer = mayControl ? ParametersResponse(version, camera_) : BodilessResponse(version, RES_AUTH_REQUIRED);
        break;
    case REQ_AUTH:
        // No answer is sent for either outcome; the flag only changes what later requests may do.
        if (!settings_.authUser) {
            c->authenticated = true;
        } else {
            // Both sides are compared as fixed-width fields built by Field. The password side runs
            // to the end of the request, so a request of any other length fails.
            c->authenticated = Field(*settings_.authUser, AUTH_TEXT_SIZE) ==
                                   std::vector<uint8_t>(request + 1, request + 1 + AUTH_TEXT_SIZE) &&
                               Field(settings_.authPassword, AUTH_TEXT_SIZE) ==
                                   std::vector<uint8_t>(request + 1 + AUTH_TEXT_SIZE, request + size);
        }
        break;
    case REQ_SET_QUALITY_LEVEL:
    case REQ_SET_FOCUS_LEVEL:
    case REQ_SET_QBOX_AMBIENT:
    case REQ_SET_QBOX:
    case REQ_SET_VIDEO_SOURCE: {
        // Set requests without the right to control are dropped without an answer.
        if (!mayControl) break;
        if (settings_.noVideoRight) {
            answer = BodilessResponse(version, RES_NO_VIDEO_RIGHT);
            break;
        }
        const CameraState before = camera_;
        if (request[0] == REQ_SET_QUALITY_LEVEL) camera_.quality = request[1];
        if (request[0] == REQ_SET_FOCUS_LEVEL) camera_.focus = request[1];
        if (request[0] == REQ_SET_QBOX_AMBIENT) camera_.ambient = request[1];
        if (request[0] == REQ_SET_VIDEO_SOURCE) camera_.videoSource = request[1];
        if (request[0] == REQ_SET_QBOX) {
            camera_.qboxEnabled = request[1] != 0;
            for (int i = 0; i < 4; ++i)
                camera_.qbox[i] = static_cast<int16_t>(request[2 + 2 * i] | (request[3 + 2 * i] << 8));
        }
        // Only a change: a viewer sends its video source again on every connection.
        if (settings_.reportChanges && !(camera_ == before)) answer = ParametersResponse(version, camera_);
        break;
    }
    case REQ_SET_PTZ:
        // PTZ requests never change camera state; the only answer ever sent is a denial.
        if (mayControl && settings_.noPtzRight) answer = BodilessResponse(version, RES_NO_PTZ_RIGHT);
        break;
    case REQ_SELECT_CAMERA_VTX:
        // The channel is taken from the request's last byte and kept within 0..7.
        c->vtxChannel = request[size - 1] & 7;
        break;
    case REQ_DISCONNECT:
        // Returns before the stall check, and Serve then stops reading.
        return false;
    default:  // idle timeout and VC values: nothing to answer
        break;
    }
    // While stalled, a request is logged and may still change state, but nothing is sent.
    if (stalled || answer.empty()) return true;
    lock.unlock();
    return Send(c, answer);
}

// Reads everything it needs under the lock and applies any pending frame fault. It then looks up a
// cached JPEG for that picture, and only if none wraps does it compress the picture itself,
// lowering quality by 15 on each try.
std::vector<uint8_t> CamServer::FrameAnswer(Connection* c, uint8_t option) {
    int resolution = option & IMG_RES_MASK;
    // Codes past the table are clamped to the last resolution.
    if (resolution >= RESOLUTION_COUNT) resolution = RESOLUTION_COUNT - 1;
    FrameHeader header;
    std::optional<std::string> pin;
    int quality, source;
    bool damaged = false;
    uint32_t frame;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Settings& s = settings_;
        header.version = s.version;
        header.vitc = s.vitc;
        // A clock set in the settings replaces wall time.
        header.timeMs = s.clock ? s.clock() : SystemNowMs();
        const int channel = c->vtxChannel.value_or(s.channel) & 7;
        header.imageFlags = static_cast<uint8_t>(resolution | (s.pal ? IMG_PAL : 0) | IMG_VALID |
                                                 (s.noPanTilt ? IMG_NO_PANTILT : 0) | (s.noZoom ? IMG_NO_ZOOM : 0));
        header.imageFlags2 = static_cast<uint8_t>((s.rotation & IMG2_ROTATION_MASK) | (s.pin ? IMG2_ENCRYPTED : 0) |
                                                  (channel << IMG2_CHANNEL_SHIFT));
        pin = s.pin;
        // Camera levels 0..9 map to JPEG quality 40..94; level 5 gives 40 + 30 = 70.
        quality = 40 + 6 * std::clamp(camera_.quality, 0, 9);
        source = camera_.videoSource;
        // Counted before faults are applied, so a fault answer also uses up a frame number, which
        // kGarbage uses as its noise seed.
        frame = framesServed_++;
        if (pendingFault_) {
            // Cleared here, so only the next frame request gets the fault.
            pendingFault_ = false;
            switch (nextFrameFault_) {
            case Fault::kUnknownType: return BodilessResponse(header.version, kUnknownResponseType);
            case Fault::kOversize: {
                std::vector<uint8_t> out(RES_MSG_HEADER_SIZE + kOversizeBody, 0);
                std::vector<uint8_t> head = BodilessResponse(header.version, RES_FRAME);
                std::copy(head.begin(), head.end(), out.begin());
                // The announced body size goes in at offset 4 of the header, and the body stays
                // zeros.
                int32_t pos = 4;
                PutInt32(out.data(), pos, static_cast<int32_t>(kOversizeBody));
                return out;
            }
            case Fault::kDamagedFrame: damaged = true; break;
            // Keeps the other flag bits and puts code 6 in the resolution bits; the picture is
            // still made at the clamped resolution.
            case Fault::kBadResolution: header.imageFlags = (header.imageFlags & ~IMG_RES_MASK) | 6; break;
            case Fault::kGarbage: return Noise(frame);
            default: break;
            }
        }
    }
    int32_t width = 0, height = 0;
    const bool pal = header.imageFlags & IMG_PAL;
    adv1_picture_size(resolution, pal, &width, &height);
    const bool gray = option & FRAME_OPT_GRAY;
    // The key holds the quality asked for, so a later request at the same level finds a JPEG that
    // was made at a lowered quality.
    const JpegKey key{pictures_.Identity(width, frame, source), resolution, pal, gray, quality};
    std::shared_ptr<const CachedJpeg> jpeg = jpegs_.Find(key);
    c->payload.resize(kPayloadRoom);
    const char* seal = pin ? pin->c_str() : nullptr;
    size_t written = 0;
    // Starting at too-large sends a cache miss down the compress path below.
    int32_t status = DUD6_ERR_TOO_LARGE;
    if (jpeg)
        status = adv1_wrap_jpeg(c->encoder, jpeg->bytes.data(), jpeg->bytes.size(), resolution, pal, seal,
                                c->payload.data(), c->payload.size(), &written);
    if (status == DUD6_ERR_TOO_LARGE) {
        // A detailed picture may not fit one response at the camera's quality: step down until it does.
        if (jpeg) quality = jpeg->quality - 15;
        // The pattern is drawn in JPEG's colours, which saves the compressor its conversion.
        const bool pattern = pictures_.IsPattern();
        if (pattern) {
            DrawTestPatternPlanes(&c->planes, width, height, frame, source, gray);
        } else {
            // Each row holds 3 bytes per pixel, padded to a multiple of 4. A width of 350 gives
            // 1050 bytes, rounded up to 1052.
            c->picture.resize(static_cast<size_t>((width * 3 + 3) & ~3) * height);
            pictures_.Draw(c->picture.data(), width, height, frame, source);
            if (gray) MakeGray(c->picture.data(), width, height);
        }
        // Built even for file pictures, whose compress call does not use the planes.
        const uint8_t* const planes[3] = {c->planes.plane[0].data(), c->planes.plane[1].data(),
                                          c->planes.plane[2].data()};
        // From 70 the loop tries 70, 55, 40, 25 and 10, stopping at the first quality that
        // compresses and wraps; after 10 it gives up.
        for (; status == DUD6_ERR_TOO_LARGE && quality >= 1; quality -= 15) {
            c->jpeg.resize(kPayloadRoom);
            size_t length = 0;
            status = pattern ? adv1_compress_planes(c->encoder, planes, c->planes.stride, resolution, pal, quality,
                                                    c->jpeg.data(), c->jpeg.size(), &length)
                             : adv1_compress_picture(c->encoder, c->picture.data(), resolution, pal, quality,
                                                     c->jpeg.data(), c->jpeg.size(), &length);
            // Only a too-large result keeps the loop going; any other error leaves it with that
            // status.
            if (status != DUD6_OK) continue;
            auto made = std::make_shared<CachedJpeg>();
            made->bytes.assign(c->jpeg.begin(), c->jpeg.begin() + static_cast<ptrdiff_t>(length));
            made->quality = quality;
            status = adv1_wrap_jpeg(c->encoder, made->bytes.data(), length, resolution, pal, seal, c->payload.data(),
                                    c->payload.size(), &written);
            // Only a JPEG that also wrapped replaces the one found in the cache.
            if (status == DUD6_OK) jpeg = std::move(made);
        }
        if (status == DUD6_OK) jpegs_.Put(key, jpeg);
    }
    if (status != DUD6_OK) {
        std::fprintf(stderr, "camserver: frame not encoded (%d); answering no video\n", status);
        // Sent when no quality fits or encoding fails, so the client still gets an answer.
        return BodilessResponse(header.version, RES_NO_VIDEO_INPUT);
    }
    // For kDamagedFrame, flips one bit in the middle of the wrapped payload.
    if (damaged) c->payload[written / 2] ^= 0x40;
    return FrameResponse(header, c->payload.data(), written);
}

// Connection faults act at once. The others wait for the next frame answer, and a second such
// fault before then replaces the first.
void CamServer::Inject(Fault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (fault) {
    case Fault::kDrop:
        for (auto& c : connections_)
            if (!c->done) shutdown(c->fd, SHUT_RDWR);
        break;
    case Fault::kStall: stalled_ = true; break;
    case Fault::kResume: stalled_ = false; break;
    default:
        pendingFault_ = true;
        nextFrameFault_ = fault;
        break;
    }
}

// The callback runs while the server's non-recursive mutex is held, so it must not call server
// methods that lock it.
void CamServer::Update(const std::function<void(Settings&)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(settings_);
}

std::vector<LoggedRequest> CamServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<LoggedRequest>(log_.begin(), log_.end());
}

size_t CamServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logged_count_;
}

// The count includes requests that have left the window, so it may exceed kRequestLogLimit.
// Returns false on timeout.
bool CamServer::WaitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return logged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return logged_count_ >= count; });
}

CameraState CamServer::Camera() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return camera_;
}

uint32_t CamServer::FramesServed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return framesServed_;
}

}  // namespace camserver
