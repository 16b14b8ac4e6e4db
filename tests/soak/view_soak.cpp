// The views' fault soak: the plug-in view in the browser host, or the video control in
// the control container, run as a user runs them (a page of this run, headless, with
// --seconds) against one server of three:
//   simulator  the camera server simulator, cycling through every fault it knows
//   fifty      accepts, stops listening, sends 50 empty frame responses and closes at
//              once, so that the close arrives with them; now and then it stays away
//   closing    accepts every connection and closes it at once
// It samples the host's resident memory, open descriptors and processor time from /proc
// and reports them: memory and descriptors must stay flat over the faults, the host must
// stay idle while the server is gone, and it must stop on its own at --seconds whatever
// the server does. Exits non-zero when any of that fails.
//   view_soak --view plugin|control --server simulator|fifty|closing [--faults N]
//             [--instances N] [--seconds S] [--work DIR]
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "camserver.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- the host process, as /proc shows it

struct Sample {
    long rssKb = 0;
    int fds = 0;
    double cpuSeconds = 0;  // user and system time so far
};

Sample Measure(pid_t pid) {
    Sample s;
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream status(dir + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) s.rssKb = std::atol(line.c_str() + 6);
    if (DIR* d = opendir((dir + "/fd").c_str())) {
        while (dirent* e = readdir(d)) s.fds += e->d_name[0] != '.';
        closedir(d);
    }
    std::ifstream stat(dir + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');  // the command name may hold spaces
    if (close != std::string::npos) {
        std::vector<std::string> fields;
        size_t pos = close + 2;
        while (pos < text.size() && fields.size() < 13) {
            const size_t end = text.find(' ', pos);
            fields.push_back(text.substr(pos, end - pos));
            pos = end == std::string::npos ? text.size() : end + 1;
        }
        // fields[0] is the state (field 3); utime and stime are fields 14 and 15
        if (fields.size() >= 13)
            s.cpuSeconds = double(std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str())) / sysconf(_SC_CLK_TCK);
    }
    return s;
}

// The least of ten samples over a second: sockets of connections being made come and go.
Sample Steady(pid_t pid) {
    Sample low = Measure(pid);
    for (int i = 0; i < 9; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Sample s = Measure(pid);
        low.rssKb = std::min(low.rssKb, s.rssKb);
        low.fds = std::min(low.fds, s.fds);
        low.cpuSeconds = s.cpuSeconds;
    }
    return low;
}

struct Host {
    pid_t pid = -1;
    Clock::time_point started;
    int status = -1;
    double exitSeconds = -1;

    bool Start(const std::vector<std::string>& args, const std::string& log) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        started = Clock::now();
        const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return err == 0;
    }
    bool Exited() {
        if (exitSeconds >= 0) return true;
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) != pid) return false;
        exitSeconds = Since(started);
        status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return true;
    }
    // Waits for the host to stop on its own; limitSeconds after its launch it is killed.
    void WaitExit(double limitSeconds) {
        while (!Exited()) {
            if (Since(started) > limitSeconds) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                exitSeconds = Since(started);
                status = -1;  // did not stop by itself
                return;
            }
            SleepMs(20);
        }
    }
};

int RunAndWait(const std::vector<std::string>& args) {
    Host h;
    if (!h.Start(args, "/dev/null")) return -1;
    h.WaitExit(60);
    return h.status;
}

// ---- crafted servers on 127.0.0.1

int Listen(uint16_t port, uint16_t* bound) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    socklen_t len = sizeof sa;
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        close(fd);
        return -1;
    }
    if (bound != nullptr) *bound = ntohs(sa.sin_port);
    return fd;
}

// Accepts one connection within ms; -1 when none came.
int AcceptWithin(int listenFd, int ms) {
    pollfd p{listenFd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    return accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

// Whatever the peer sent is read first, so that the close is a close and not a reset.
void Drain(int fd) {
    char buf[4096];
    while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

struct CraftedServer {
    uint16_t port = 0;
    std::atomic<bool> contacted{false};
    Clock::time_point firstContact;
    std::atomic<int> faults{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> away{false};  // fifty: stay away (not listening) while set
    std::thread thread;

    bool StartFifty() {
        const int fd = Listen(0, &port);
        if (fd < 0) return false;
        thread = std::thread([this, fd] {
            static const uint8_t kEmptyFrame[8] = {0x12, 0x30, 0x22, 0, 0, 0, 0, 0};
            std::vector<uint8_t> fifty;
            for (int i = 0; i < 50; ++i) fifty.insert(fifty.end(), kEmptyFrame, kEmptyFrame + 8);
            int listenFd = fd;
            while (!stop) {
                if (listenFd < 0) {
                    if (away) {
                        SleepMs(10);
                        continue;
                    }
                    listenFd = Listen(port, nullptr);
                    if (listenFd < 0) {
                        SleepMs(10);
                        continue;
                    }
                }
                const int c = AcceptWithin(listenFd, 100);
                if (c < 0) continue;
                Contact();
                close(listenFd);  // stops listening
                listenFd = -1;
                Drain(c);
                send(c, fifty.data(), fifty.size(), MSG_NOSIGNAL);
                close(c);
                ++faults;
            }
            if (listenFd >= 0) close(listenFd);
        });
        return true;
    }
    bool StartClosing() {
        const int fd = Listen(0, &port);
        if (fd < 0) return false;
        thread = std::thread([this, fd] {
            while (!stop) {
                const int c = AcceptWithin(fd, 100);
                if (c < 0) continue;
                Contact();
                Drain(c);
                close(c);
                ++faults;
            }
            close(fd);
        });
        return true;
    }
    void Contact() {
        if (contacted) return;
        firstContact = Clock::now();
        contacted = true;
    }
    void Stop() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

// ---- pages

constexpr const char* kControlClass = "21D12AA8-CD71-4584-A4C5-021CA6A65F1C";

std::string PluginPage(uint16_t port, int instances) {
    std::string page = "<!DOCTYPE html>\n<html><head><script>\nfunction start() {\n"
                       "  for (var i = 0; i < document.embeds.length; i++) {\n"
                       "    var cam = document.embeds[i];\n"
                       "    cam.SetFrameRate(30);\n"
                       "    cam.Connect(cam.ip_addr, cam.tcp_port);\n"
                       "    cam.Play();\n  }\n}\n</script></head>\n<body onload=\"start()\">\n";
    for (int i = 0; i < instances; ++i)
        page += "<embed type=\"application/x-quelix\" name=\"cam" + std::to_string(i) +
                "\" width=\"180\" height=\"121\" IMG_RESOLUTION=\"2\" IP_ADDR=\"127.0.0.1\" TCP_PORT=\"" +
                std::to_string(port) + "\" SHOWTEXT=\"1\">\n";
    return page + "</body></html>\n";
}

// The control takes the port as a 16-bit signed number: one above 32767 is written as its negative.
std::string ControlPage(uint16_t port, int instances) {
    std::string page = "<!DOCTYPE html>\n<html><head><title>soak</title></head><body>\n";
    for (int i = 0; i < instances; ++i) {
        const std::string id = "Quelix" + std::to_string(i);
        page += "<object id=\"" + id + "\" classid=\"clsid:" + kControlClass +
                "\" width=\"180\" height=\"121\">\n  <param name=\"ShowText\" value=\"1\">\n"
                "  <param name=\"ClientPullingDelay\" value=\"0\">\n  <param name=\"SRC\" value=\"\">\n</object>\n"
                "<script for=\"" + id + "\" event=\"onConnect()\">\n  " + id + ".Play();\n</script>\n"
                "<script>\n  " + id + ".FrameRate = 30;\n  " + id + ".Connect('127.0.0.1', " +
                std::to_string(static_cast<int16_t>(port)) + ");\n</script>\n";
    }
    return page + "</body></html>\n";
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return bool(out);
}

// ---- the run

struct Options {
    std::string view;
    std::string server;
    int faults = 1000;
    int instances = 0;    // 0: by server (16 for closing, else 1)
    double seconds = 0;   // 0: from the faults
    std::string work;
};

const char* const kFaultNames[] = {"drop", "stall", "unknown-type", "oversize", "damaged-frame", "bad-resolution",
                                   "garbage"};
constexpr int kFaultKinds = 7;
constexpr camserver::Fault kFaults[kFaultKinds] = {
    camserver::Fault::kDrop,         camserver::Fault::kStall,         camserver::Fault::kUnknownType,
    camserver::Fault::kOversize,     camserver::Fault::kDamagedFrame,  camserver::Fault::kBadResolution,
    camserver::Fault::kGarbage};
constexpr int kStallMs = 300;
constexpr int kRideMs = 150;         // long enough for the next frame answer to carry the fault
constexpr int kRecoverMs = 20000;    // per fault
constexpr uint32_t kFramesAfter = 4;         // frames served that show the view asks again
constexpr uint32_t kCheckpointFrames = 40;   // more than any request window: the view takes frames
constexpr int kAwayEvery = 100;      // fifty: a spell away after every 100 faults
constexpr int kAwayMs = 3000;
constexpr double kIdleCpuLimit = 0.05;  // of one core, while the server is gone
constexpr long kMemoryMarginKb = 4096;
constexpr int kDescriptorMargin = 2;
constexpr double kLateLimit = 1.0;   // seconds past --seconds, counted from the page's start

bool WaitFor(const std::function<bool()>& done, int ms) {
    const auto start = Clock::now();
    while (!done()) {
        if (Since(start) * 1000 > ms) return false;
        SleepMs(5);
    }
    return true;
}

struct Idle {
    double seconds = 0;
    double cpu = 0;
    void Add(const Sample& a, const Sample& b, double wall) {
        seconds += wall;
        cpu += b.cpuSeconds - a.cpuSeconds;
    }
    double Share() const { return seconds > 0 ? cpu / seconds : 0; }
};

int Usage() {
    std::fprintf(stderr,
                 "usage: view_soak --view plugin|control --server simulator|fifty|closing [--faults N] "
                 "[--instances N] [--seconds S] [--work DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string v = argv[++i];
        if (a == "--view") o.view = v;
        else if (a == "--server") o.server = v;
        else if (a == "--faults") o.faults = std::atoi(v.c_str());
        else if (a == "--instances") o.instances = std::atoi(v.c_str());
        else if (a == "--seconds") o.seconds = std::atof(v.c_str());
        else if (a == "--work") o.work = v;
        else return Usage();
    }
    if ((o.view != "plugin" && o.view != "control") ||
        (o.server != "simulator" && o.server != "fifty" && o.server != "closing") || o.faults < 10 ||
        o.instances < 0)
        return Usage();
    signal(SIGPIPE, SIG_IGN);
    if (o.instances == 0) o.instances = o.server == "closing" ? 16 : 1;
    const std::string self = argv[0];
    const std::string bin = self.substr(0, self.find_last_of('/') + 1);
    const std::string lib = bin + "../lib/";
    if (o.work.empty()) o.work = bin + "../soak-" + o.view + "-" + o.server;
    mkdir(o.work.c_str(), 0755);

    // The server.
    camserver::CamServer* simulator = nullptr;
    camserver::Settings settings;
    settings.port = 0;
    CraftedServer crafted;
    uint16_t port = 0;
    std::string error;
    if (o.server == "simulator") {
        simulator = new camserver::CamServer(settings);
        if (!simulator->Start(&error)) {
            std::fprintf(stderr, "view_soak: %s\n", error.c_str());
            return 1;
        }
        port = simulator->Port();
    } else if (!(o.server == "fifty" ? crafted.StartFifty() : crafted.StartClosing())) {
        std::fprintf(stderr, "view_soak: cannot listen\n");
        return 1;
    } else {
        port = crafted.port;
    }

    // The budget of the run: the host is told it as --seconds.
    if (o.seconds == 0) {
        const int stalls = (o.faults + kFaultKinds - 2) / kFaultKinds;
        if (o.server == "simulator") o.seconds = 20 + stalls * 3.6 + (o.faults - stalls) * 0.3;
        else if (o.server == "fifty") o.seconds = 20 + o.faults * 0.25 + (o.faults / kAwayEvery) * kAwayMs / 1000.0;
        else o.seconds = 20 + o.faults * 5.0 / o.instances;
    }

    // The page and the host.
    std::vector<std::string> args;
    const std::string page = o.work + "/soak.html";
    if (o.view == "plugin") {
        if (!WriteFile(page, PluginPage(port, o.instances))) return 1;
        args = {bin + "quelix-browser", "--headless", "--seconds", std::to_string(o.seconds), page};
    } else {
        const std::string registry = o.work + "/registry.db";
        unlink(registry.c_str());
        setenv("QUELIX_REGISTRY", registry.c_str(), 1);
        if (RunAndWait({bin + "quelix-container", "register", lib + "libQuelix.so"}) != 0) {
            std::fprintf(stderr, "view_soak: the video control did not register\n");
            return 1;
        }
        if (!WriteFile(page, ControlPage(port, o.instances))) return 1;
        args = {bin + "quelix-container", "--headless", "--seconds", std::to_string(o.seconds), page};
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Host host;
    if (!host.Start(args, o.work + "/host.log")) {
        std::fprintf(stderr, "view_soak: %s did not start\n", args[0].c_str());
        return 1;
    }
    const pid_t pid = host.pid;

    std::printf("view_soak: %s view, %s server on port %u, %d faults, %d instance%s, --seconds %.0f\n",
                o.view.c_str(), o.server.c_str(), port, o.faults, o.instances, o.instances == 1 ? "" : "s",
                o.seconds);
    std::fflush(stdout);

    // Each instance's first connection is one of the first faults: the baseline waits until every
    // instance has started and made its buffers, else their start-up reads as growth.
    const int baselineAt = std::min(std::max({10, o.faults / 20, 2 * o.instances}), o.faults / 2);
    Sample base{}, last{};
    bool haveBase = false;
    int survived = 0;
    Idle idle;
    const auto progress = [&](int done) {
        if (done == baselineAt && !haveBase) {
            base = Steady(pid);
            haveBase = true;
        }
        if (done % 100 == 0) {
            last = Measure(pid);
            std::printf("  %d faults, resident %ld KiB, %d descriptors, %.1f s cpu, %.0f s\n", done, last.rssKb,
                        last.fds, last.cpuSeconds, Since(host.started));
            std::fflush(stdout);
        }
    };

    bool ok = true;
    Clock::time_point firstContact = host.started;  // the page's start, as the server first hears of it
    if (simulator != nullptr) {
        // The first frames before the first fault.
        if (WaitFor([&] { return simulator->RequestCount() > 0 || host.Exited(); }, 60000)) firstContact = Clock::now();
        if (!WaitFor([&] { return simulator->FramesServed() >= kCheckpointFrames; }, kRecoverMs)) {
            std::fprintf(stderr, "view_soak: no frames before the first fault\n");
            ok = false;
        }
        for (int i = 0; ok && i < o.faults && !host.Exited(); ++i) {
            const int kind = i % kFaultKinds;
            simulator->Inject(kFaults[kind]);
            if (kind == 1) {
                SleepMs(kStallMs);
                simulator->Inject(camserver::Fault::kResume);
            } else {
                SleepMs(kRideMs);
            }
            const uint32_t served = simulator->FramesServed();
            const uint32_t need = (i + 1) % 100 == 0 ? kCheckpointFrames : kFramesAfter;
            if (WaitFor([&] { return simulator->FramesServed() >= served + need; }, kRecoverMs)) ++survived;
            else std::printf("  fault %d (%s) not survived\n", i + 1, kFaultNames[kind]);
            progress(i + 1);
        }
        // The server goes away: the host idles until its --seconds.
        simulator->Stop();
    } else {
        int done = 0;
        while (done < o.faults && !host.Exited()) {
            // The first fault waits for the host's start-up too, which a loaded machine makes slow.
            if (!WaitFor([&] { return crafted.faults > done || host.Exited(); }, done == 0 ? 120000 : 30000)) break;
            for (const int now = crafted.faults; done < now;) {
                ++done;
                progress(done);
                if (o.server == "fifty" && done % kAwayEvery == 0 && done < o.faults) {
                    // A spell away: nothing listens; the host must not keep a core busy.
                    crafted.away = true;
                    SleepMs(300);  // the close and the first refusals settle
                    const Sample a = Measure(pid);
                    const auto t = Clock::now();
                    SleepMs(kAwayMs);
                    idle.Add(a, Measure(pid), Since(t));
                    crafted.away = false;
                }
            }
        }
        survived = std::min(done, o.faults);
        if (crafted.contacted) firstContact = crafted.firstContact;
        if (o.server == "fifty") crafted.away = true;  // gone for the rest of the run
        else crafted.Stop();
    }
    const double faultsDone = Since(host.started);
    const Sample end = Steady(pid);
    const int accepted = crafted.faults;
    // Away from here on: the host idles until its --seconds.
    {
        SleepMs(300);
        const Sample a = Measure(pid);
        const auto t2 = Clock::now();
        Sample b = a;
        while (!host.Exited() && Since(host.started) < o.seconds - 0.5) {
            b = Measure(pid);
            SleepMs(50);
        }
        if (!host.Exited() && b.cpuSeconds > 0) idle.Add(a, b, Since(t2));
    }
    host.WaitExit(std::chrono::duration<double>(firstContact - host.started).count() + o.seconds + 30);
    crafted.Stop();
    delete simulator;

    const bool memoryFlat = haveBase && end.rssKb <= base.rssKb + std::max(kMemoryMarginKb, base.rssKb / 20);
    const bool descriptorsFlat = haveBase && end.fds <= base.fds + kDescriptorMargin;
    const bool idleOk = idle.seconds > 0 && idle.Share() <= kIdleCpuLimit;
    const double startup = std::chrono::duration<double>(firstContact - host.started).count();
    const double ran = host.exitSeconds - startup;
    const bool onTime = host.status == 0 && ran >= o.seconds - 0.1 && ran <= o.seconds + kLateLimit;
    std::printf("\nview soak report: %s view, %s server\n", o.view.c_str(), o.server.c_str());
    std::printf("  faults survived       %d of %d (%d instance%s)%s\n", survived, o.faults, o.instances,
                o.instances == 1 ? "" : "s",
                simulator == nullptr ? (", " + std::to_string(accepted) + " connections served").c_str() : "");
    std::printf("  faults took           %.1f s (host start to last fault)\n", faultsDone);
    std::printf("  resident memory       %ld KiB after %d faults, %ld KiB after the last (%+ld KiB)\n", base.rssKb,
                baselineAt, end.rssKb, end.rssKb - base.rssKb);
    std::printf("  open descriptors      %d after %d faults, %d after the last\n", base.fds, baselineAt, end.fds);
    std::printf("  cpu, server gone      %.2f%% of a core over %.1f s\n", 100 * idle.Share(), idle.seconds);
    std::printf("  host exit             %.2f s after its page started (%.2f s after launch, start-up %.2f s), "
                "--seconds %.0f, status %d%s\n",
                ran, host.exitSeconds, startup, o.seconds, host.status,
                host.status == -1 ? " (killed: it did not stop)" : "");
    ok = ok && survived == o.faults && memoryFlat && descriptorsFlat && idleOk && onTime;
    std::printf("  result                %s%s%s%s%s\n", ok ? "PASS" : "FAIL", memoryFlat ? "" : " (memory grew)",
                descriptorsFlat ? "" : " (descriptors grew)", idleOk ? "" : " (busy while the server was gone)",
                onTime ? "" : " (not stopped at --seconds)");
    std::printf("  host output           %s/host.log\n", o.work.c_str());
    return ok ? 0 : 1;
}
