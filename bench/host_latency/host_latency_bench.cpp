// Request to paint and CPU per displayed frame of the browser host against the simulator,
// each against a bare paced loop that asks the same simulator for the same frames.
//
// Host run: quelix-browser, headless, shows the demo page (its port, picture size and frame
// rate set for the case) with --frame-trace: the host notes when each frame request's bytes
// are handed to the socket and when each drawn frame's copy to the window has ended, with the
// process's CPU time then. The simulator answers requests in order, one frame each, and the
// view paints every frame it takes, so the n-th paint is the n-th request's answer; a run
// whose paints do not match the frames the simulator served is reported and not counted.
// Bare run: on this thread, a connection with TCP_NODELAY like the client's, the same request
// bytes on the host's period (the same rate asked), a blocking read of each response, and
// tjDecompress2 of its JPEG, timed from before the send to after the decode; its CPU time is
// this thread's.
// Rounds interleave the two (host run, bare run, for every case, then the next round); each
// round gives a ratio per figure, and the table shows the median ratio of the rounds with its
// lowest and highest round, and the median of the rounds' own figures. The first second of
// every run is left out (connection, first frames).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "camserver.h"
#include "dud6ive.h"
#include "loopback_connection.h"
#include "quelixnet/quelixmsg.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    int resolution;  // the request's resolution code
    int width, height;
    int fps;  // asked; 100 is the host's top rate (its 10 ms timer floor)
};

const Case kCases[] = {
    {2, 360, 243, 15}, {2, 360, 243, 30}, {2, 360, 243, 100},
    {4, 720, 486, 15}, {4, 720, 486, 30}, {4, 720, 486, 100},
};

// The host's frame period for a rate asked, as the view computes it.
int PeriodMs(int fps) { return (int)((1.0 / fps) * 1000.0); }

uint64_t Ns(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

// What one run measured over its counted part.
struct Run {
    bool ok = false;
    std::string why;
    std::vector<double> latencyMs;  // request to paint (or to decoded) per frame
    double cpuUsPerFrame = 0;
    double framesPerSecond = 0;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, (size_t)(p * (double)(v.size() - 1) + 0.5));
    return v[i];
}

double Median(std::vector<double> v) { return Percentile(std::move(v), 0.5); }

// The figures over the marks at or after `from`: requests[i] answered by paints[i].
Run Figures(const std::vector<uint64_t>& requests, const std::vector<uint64_t>& done,
            const std::vector<uint64_t>& cpu, uint64_t from) {
    Run r;
    const size_t n = std::min(requests.size(), done.size());
    size_t first = n, last = 0;
    for (size_t i = 0; i < n; ++i) {
        if (done[i] < requests[i]) {
            r.why = "a paint before its request";
            return r;
        }
        if (requests[i] < from) continue;
        if (first == n) first = i;
        last = i;
        r.latencyMs.push_back((double)(done[i] - requests[i]) * 1e-6);
    }
    if (first == n || last <= first) {
        r.why = "too few frames";
        return r;
    }
    const double frames = (double)(last - first);
    r.cpuUsPerFrame = (double)(cpu[last] - cpu[first]) * 1e-3 / frames;
    r.framesPerSecond = frames / ((double)(done[last] - done[first]) * 1e-9);
    r.ok = true;
    return r;
}

bool Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// The demo page set for a case; empty with a message in why when the page no longer reads as expected.
std::string CasePage(const std::string& demo, const Case& c, uint16_t port, std::string* why) {
    std::string page = demo;
    const bool ok = Replace(page, "var rates = [1, 2, 5, 10, 15, 30];", "var rates = [" + std::to_string(c.fps) + "];") &&
                    Replace(page, "var rate = 4;", "var rate = 0;") &&
                    Replace(page, "width=\"360\" height=\"243\"",
                            "width=\"" + std::to_string(c.width) + "\" height=\"" + std::to_string(c.height) + "\"") &&
                    Replace(page, "IMG_RESOLUTION=\"2\"", "IMG_RESOLUTION=\"" + std::to_string(c.resolution) + "\"") &&
                    Replace(page, "TCP_PORT=\"8839\"", "TCP_PORT=\"" + std::to_string(port) + "\"");
    if (!ok) {
        *why = "the demo page no longer has the rates, size, resolution or port this benchmark sets";
        return {};
    }
    return page;
}

struct Setup {
    std::string browser;
    std::string demo;
    fs::path dir;
    double seconds = 4;
    double skip = 1;
};

Run HostRun(const Setup& s, const Case& c, camserver::CamServer& server) {
    Run r;
    std::string why;
    const std::string page = CasePage(s.demo, c, server.Port(), &why);
    if (page.empty()) {
        r.why = why;
        return r;
    }
    const fs::path pagePath = s.dir / "page.html", trace = s.dir / "trace.txt", log = s.dir / "host.log";
    std::ofstream(pagePath) << page;
    fs::remove(trace);
    const uint32_t servedBefore = server.FramesServed();
    const std::string seconds = std::to_string(s.skip + s.seconds);
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* out = std::freopen(log.c_str(), "w", stdout);
        if (out) dup2(fileno(stdout), 2);
        execl(s.browser.c_str(), s.browser.c_str(), "--headless", "--seconds", seconds.c_str(), "--frame-trace",
              trace.c_str(), pagePath.c_str(), (char*)nullptr);
        _exit(127);
    }
    if (pid < 0) {
        r.why = "cannot start the browser host";
        return r;
    }
    int status = 0;
    const uint64_t deadline = Ns(CLOCK_MONOTONIC) + (uint64_t)((s.skip + s.seconds + 30) * 1e9);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Ns(CLOCK_MONOTONIC) > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.why = "the browser host did not stop";
            return r;
        }
        usleep(20000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.why = "the browser host failed (" + log.string() + ")";
        return r;
    }
    std::ifstream in(trace);
    std::vector<uint64_t> requests, paints, cpu;
    std::string word;
    while (in >> word) {
        unsigned long long a = 0, b = 0;
        if (word == "request" && in >> a) {
            requests.push_back(a);
        } else if (word == "paint" && in >> a >> b) {
            paints.push_back(a);
            cpu.push_back(b);
        } else {
            r.why = "the trace has " + word;
            return r;
        }
    }
    const uint32_t served = server.FramesServed() - servedBefore;
    // Frames still in flight at the stop are served and never painted; more than a few means
    // some frame was not drawn and the pairing would be off.
    if (paints.size() > served || served - paints.size() > 3 || requests.size() < served) {
        r.why = "served " + std::to_string(served) + " frames for " + std::to_string(requests.size()) +
                " requests, painted " + std::to_string(paints.size());
        return r;
    }
    if (requests.empty()) {
        r.why = "no frame requested";
        return r;
    }
    return Figures(requests, paints, cpu, requests.front() + (uint64_t)(s.skip * 1e9));
}

// The bare paced loop: request, read, decode, note the time, on the host's period.
Run BareRun(const Setup& s, const Case& c, uint16_t port) {
    Run r;
    LoopbackConnection conn(port, true);
    if (conn.fd < 0) {
        r.why = "cannot connect to the simulator";
        return r;
    }
    ReqMsg msg;
    std::memset(&msg, 0, sizeof msg);
    msg.nType = REQ_ONE_FRAME;
    msg.u.oneFrame.nOption = (uint8_t)c.resolution;
    uint8_t request[MAX_REQ_MSG_SIZE];
    int32_t pos = 0;
    const int32_t requestBytes = EncodeReqMsg(request, pos, msg);
    std::vector<uint8_t> body(1 << 20), pixels(DUD6_OUTPUT_ROOM);
    tjhandle tj = tjInitDecompress();
    std::vector<uint64_t> requests, done, cpu;
    const size_t frames = (size_t)((s.skip + s.seconds) * 1000 / PeriodMs(c.fps));
    requests.reserve(frames);
    done.reserve(frames);
    cpu.reserve(frames);
    const uint64_t period = (uint64_t)PeriodMs(c.fps) * 1000000u;
    uint64_t due = Ns(CLOCK_MONOTONIC) + period;
    for (size_t k = 0; k < frames; ++k) {
        timespec t{(time_t)(due / 1000000000u), (long)(due % 1000000000u)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
        }
        const uint64_t sent = Ns(CLOCK_MONOTONIC);
        due = sent + period;  // as the host's timer, set again when it is taken
        if (send(conn.fd, request, (size_t)requestBytes, MSG_NOSIGNAL) != requestBytes) break;
        uint8_t head[RES_MSG_HEADER_SIZE];
        if (!conn.ReadAll(head, sizeof head)) break;
        uint32_t length = 0;
        std::memcpy(&length, head + 4, 4);
        if (length > body.size() || !conn.ReadAll(body.data(), length)) break;
        // VitcInfo, the ADV1 header and its check (16 bytes each), then the JPEG.
        const size_t skip = VITC_INFO_SIZE + 32;
        if (length <= skip) break;
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        const unsigned char* jpeg = body.data() + skip;
        const unsigned long jpegBytes = length - skip;
        if (tjDecompressHeader3(tj, jpeg, jpegBytes, &width, &height, &subsampling, &colorspace) != 0 ||
            (size_t)((width * 3 + 3) & ~3) * (size_t)height > pixels.size() ||
            tjDecompress2(tj, jpeg, jpegBytes, pixels.data(), width, (width * 3 + 3) & ~3, height, TJPF_BGR,
                          TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING) != 0)
            break;
        requests.push_back(sent);
        done.push_back(Ns(CLOCK_MONOTONIC));
        cpu.push_back(Ns(CLOCK_THREAD_CPUTIME_ID));
    }
    tjDestroy(tj);
    if (requests.size() < frames) {
        r.why = "the simulator's answers stopped or did not decode";
        return r;
    }
    return Figures(requests, done, cpu, requests.front() + (uint64_t)(s.skip * 1e9));
}

// The round figures of one case: each a ratio host / bare and both sides' own values.
struct Series {
    std::vector<double> p50, p99, cpu;            // ratios
    std::vector<double> hostP50, bareP50, hostP99, bareP99, hostCpu, bareCpu, hostFps, bareFps;
    std::vector<std::string> failures;
};

std::string Spread(const std::vector<double>& v) {
    if (v.empty()) return "-";
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", Median(v), *lo, *hi);
    return text;
}

const char kUsage[] =
    "usage: host_latency_bench [--rounds N] [--seconds S] [--case WIDTHxHEIGHT@FPS]...\n"
    "  --rounds N   rounds of host and bare runs per case (default 7, at least 1)\n"
    "  --seconds S  counted seconds of each run, after its first second (default 4)\n"
    "  --case C     only this case (360x243 or 720x486, at 15, 30 or 100 fps); repeatable\n";

int Usage(const char* error) {
    std::fprintf(stderr, "host_latency_bench: %s\n%s", error, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Setup setup;
    int rounds = 7;
    std::vector<Case> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::printf("%s", kUsage);
            return 0;
        }
        if (i + 1 >= argc) return Usage(("missing value after " + a).c_str());
        const std::string v = argv[++i];
        if (a == "--rounds") {
            rounds = std::atoi(v.c_str());
            if (rounds < 1) return Usage("--rounds needs a positive number");
        } else if (a == "--seconds") {
            setup.seconds = std::atof(v.c_str());
            if (setup.seconds < 1) return Usage("--seconds needs a number of at least 1");
        } else if (a == "--case") {
            bool found = false;
            for (const Case& c : kCases)
                if (v == std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.fps)) {
                    cases.push_back(c);
                    found = true;
                }
            if (!found) return Usage(("no case " + v).c_str());
        } else {
            return Usage(("unknown option " + a).c_str());
        }
    }
    if (cases.empty()) cases.assign(std::begin(kCases), std::end(kCases));
    signal(SIGPIPE, SIG_IGN);

    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    setup.browser = (self.parent_path() / "quelix-browser").string();
    std::ifstream demo(QUELIX_DEMO_PAGE);
    std::stringstream text;
    text << demo.rdbuf();
    setup.demo = text.str();
    if (setup.demo.empty()) {
        std::fprintf(stderr, "host_latency_bench: cannot read %s\n", QUELIX_DEMO_PAGE);
        return 1;
    }
    char dirTemplate[] = "/tmp/host_latency.XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        std::perror("host_latency_bench: mkdtemp");
        return 1;
    }
    setup.dir = dirTemplate;

    camserver::Settings settings;
    settings.port = 0;
    camserver::CamServer server(settings);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "host_latency_bench: the simulator: %s\n", error.c_str());
        return 1;
    }
    // Every picture of the moving pattern compressed once at both sizes, at the host's quality,
    // so that no run pays for the simulator's first cycle.
    {
        Setup warm = setup;
        warm.skip = 0;
        warm.seconds = 5;
        for (const Case& c : {kCases[2], kCases[5]}) {
            const Run r = HostRun(warm, c, server);
            if (!r.ok) {
                std::fprintf(stderr, "host_latency_bench: warming up: %s\n", r.why.c_str());
                return 1;
            }
        }
    }

    std::vector<Series> series(cases.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            const Run host = HostRun(setup, cases[i], server);
            const Run bare = BareRun(setup, cases[i], server.Port());
            Series& s = series[i];
            if (!host.ok || !bare.ok) {
                s.failures.push_back(!host.ok ? "host: " + host.why : "bare: " + bare.why);
                continue;
            }
            const double hp50 = Percentile(host.latencyMs, 0.5), bp50 = Percentile(bare.latencyMs, 0.5);
            const double hp99 = Percentile(host.latencyMs, 0.99), bp99 = Percentile(bare.latencyMs, 0.99);
            s.p50.push_back(hp50 / bp50);
            s.p99.push_back(hp99 / bp99);
            s.cpu.push_back(host.cpuUsPerFrame / bare.cpuUsPerFrame);
            s.hostP50.push_back(hp50);
            s.bareP50.push_back(bp50);
            s.hostP99.push_back(hp99);
            s.bareP99.push_back(bp99);
            s.hostCpu.push_back(host.cpuUsPerFrame);
            s.bareCpu.push_back(bare.cpuUsPerFrame);
            s.hostFps.push_back(host.framesPerSecond);
            s.bareFps.push_back(bare.framesPerSecond);
        }
        std::fprintf(stderr, "host_latency_bench: round %d of %d done\n", round + 1, rounds);
    }

    std::printf("Browser host (headless, demo page) against a bare paced loop that decodes, same simulator,\n"
                "%d rounds of %.0f s each side; ratio host / bare: median of the rounds (lowest-highest round);\n"
                "ms, us and frames/s: median of the rounds.\n\n",
                rounds, setup.seconds);
    std::printf("%-8s %4s | %-18s %7s %7s | %-18s %7s %7s | %-18s %8s %8s | %6s %6s\n", "picture", "fps",
                "p50 ratio", "host", "bare", "p99 ratio", "host", "bare", "CPU/frame ratio", "host us", "bare us",
                "host/s", "bare/s");
    int failed = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Series& s = series[i];
        char picture[16];
        std::snprintf(picture, sizeof picture, "%dx%d", cases[i].width, cases[i].height);
        std::printf("%-8s %4d | %-18s %7.2f %7.2f | %-18s %7.2f %7.2f | %-18s %8.0f %8.0f | %6.1f %6.1f\n", picture,
                    cases[i].fps, Spread(s.p50).c_str(), Median(s.hostP50), Median(s.bareP50), Spread(s.p99).c_str(),
                    Median(s.hostP99), Median(s.bareP99), Spread(s.cpu).c_str(), Median(s.hostCpu),
                    Median(s.bareCpu), Median(s.hostFps), Median(s.bareFps));
        for (const std::string& f : s.failures) {
            std::printf("  a round not counted: %s\n", f.c_str());
            ++failed;
        }
    }
    server.Stop();
    fs::remove_all(setup.dir, ec);
    return failed ? 1 : 0;
}
