// The client against the camera server simulator cycling through every fault it knows
// (drop, stall and resume, unknown response type, oversized response, damaged frame, bad
// resolution, garbage). After each fault the client must be connected and taking good
// frames again. Reports the faults survived, resident memory and open descriptors after
// the first 50 faults and at the end, and the time taken; exits non-zero when a fault was
// not survived or memory or descriptors grew. The client is hosted as its tests host it:
// a hidden owner window with the view's frame and statistics timers. The simulator is the
// camserver program beside this one, told its faults on standard input, so that what is
// measured is the client's process alone.
//   client_soak [FAULTS]   (default 1000)
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dud6ive.h"
#include "loopback_peer.h"
#include "quelixnet/quelixclient.h"

namespace {

constexpr UINT_PTR kFrameTimer = 10;  // the view's TIMER_FRAME and TIMER_STATS
constexpr UINT_PTR kStatsTimer = 11;
constexpr UINT kFramePeriodMs = 30;
constexpr UINT kStatsPeriodMs = 3000;
constexpr BYTE kResolution = 2;
constexpr int kStallMs = 300;
constexpr int kFaultRideMs = 200;    // long enough for the next frame answer to carry the fault
constexpr int kRecoverMs = 20000;   // per fault
constexpr int kGoodFramesAfter = 2;  // good frames that show the client recovered
constexpr int kBaselineFaults = 50;
constexpr long kMemoryMarginKb = 4096;
constexpr int kDescriptorMargin = 2;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif
#else
constexpr bool kUnderAsan = false;
#endif

struct Owner {
    CQuelixClient* client = nullptr;
    DUD6HANDLE decoder = nullptr;
    std::vector<BYTE> frame = std::vector<BYTE>(MAX_RECV_SIZE);
    std::vector<BYTE> pixels = std::vector<BYTE>(DUD6_OUTPUT_ROOM);
    int connects = 0;
    long goodFrames = 0;
    long badFrames = 0;  // refused, undecodable or of a size no owner shows
    long logs = 0;

    // One response, as the view's paint takes it.
    void TakeOne() {
        if (!client->IsMsgReady()) return;
        ResMsg msg;
        const int n = client->ReadFrame(&msg, frame.data(), static_cast<UINT>(frame.size()));
        if (n < 0) {
            ++badFrames;  // refused: longer than the buffer, or of no known type
            return;
        }
        if (msg.header.nType != RES_FRAME) return;
        VitcInfo info;
        const uint8_t flags = GetVitcInfo(frame.data(), n, &info) ? info.ImageFlags : msg.header.ImageFlags;
        ResolutionSize size;
        if (n == 0 || !GetFrameSize(flags, &size)) {
            ++badFrames;
            return;
        }
        uint32_t in[10] = {40, static_cast<uint32_t>(size.nWidth), static_cast<uint32_t>(size.nHeight), 0x00180001,
                           0x31564441, static_cast<uint32_t>(n)};
        uint32_t out[10] = {40, 720, 486, 0x00180001, 0, 0};
        DecompressParams params{decoder, in, frame.data(), out, pixels.data(), nullptr};
        if (decompress601_ex(&params) == DUD6_OK) ++goodFrames;
        else ++badFrames;
    }
};

Owner g_owner;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CLIENT_LOG: ++g_owner.logs; return 0;
    case WM_CLIENT_CONNECTED:
        ++g_owner.connects;
        g_owner.client->ReqOneFrame(kResolution);  // the connection's first frame
        return 0;
    case WM_CLIENT_MSG_READY: g_owner.TakeOne(); return 0;
    case WM_CLIENT_CLOSED: return 0;
    case WM_TIMER:
        if (wp == kFrameTimer) {
            if (g_owner.client->IsMsgReady()) g_owner.TakeOne();
            g_owner.client->ReqOneFrame(kResolution);
        } else if (wp == kStatsTimer) {
            g_owner.client->UpdateRates(nullptr, nullptr);
        }
        return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

long ResidentKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
        n -= 1;  // the listing's own
    }
    return n;
}

const char* const kFaultNames[] = {"drop", "stall and resume", "unknown-type", "oversize",
                                   "damaged-frame", "bad-resolution", "garbage"};
constexpr int kFaultKinds = 7;

// The camserver program, its standard input for the fault commands.
struct Simulator {
    pid_t pid = -1;
    FILE* commands = nullptr;
    uint16_t port = 0;

    bool Start(const std::string& program) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Free ports for both services: the plain and the sanitized soak run side by side.
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--port"), const_cast<char*>("0"),
                        const_cast<char*>("--audio-port"), const_cast<char*>("0"), nullptr};
        const int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        if (err != 0) return false;
        commands = fdopen(in[1], "w");
        FILE* lines = fdopen(out[0], "r");
        unsigned p = 0;
        const bool ok = lines != nullptr && std::fscanf(lines, "camserver listening on 127.0.0.1:%u", &p) == 1;
        if (lines != nullptr) std::fclose(lines);
        port = static_cast<uint16_t>(p);
        return ok && commands != nullptr && port != 0;
    }
    void Say(const char* command) {
        std::fprintf(commands, "%s\n", command);
        std::fflush(commands);
    }
    void Stop() {
        if (commands != nullptr) {
            Say("quit");
            std::fclose(commands);
            commands = nullptr;
        }
        if (pid > 0) waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

// Injects fault i of the cycle and waits until the client takes good frames again.
bool Survive(Simulator& server, int i) {
    using testing_peer::PumpBriefly;
    using testing_peer::PumpUntil;
    static const char* const kCommands[] = {"drop", "stall", "unknown-type", "oversize",
                                            "damaged-frame", "bad-resolution", "garbage"};
    CQuelixClient& client = *g_owner.client;
    const int kind = i % kFaultKinds;
    const int connects = g_owner.connects;
    server.Say(kCommands[kind]);
    if (kind == 0) {
        if (!PumpUntil([&] { return g_owner.connects > connects; }, kRecoverMs)) return false;
    } else if (kind == 1) {
        PumpBriefly(kStallMs);
        server.Say("resume");
    } else {
        PumpBriefly(kFaultRideMs);  // the fault rides on the next frame answer
    }
    const long good = g_owner.goodFrames;
    return PumpUntil([&] { return client.IsConnected() && g_owner.goodFrames >= good + kGoodFramesAfter; },
                     kRecoverMs);
}

}  // namespace

int main(int argc, char** argv) {
    const int faults = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (faults < kBaselineFaults) {
        std::fprintf(stderr, "client_soak: at least %d faults\n", kBaselineFaults);
        return 2;
    }
    std::string self = argv[0];
    const std::string program = self.substr(0, self.find_last_of('/') + 1) + "camserver";
    signal(SIGPIPE, SIG_IGN);
    Simulator server;
    if (!server.Start(program)) {
        std::fprintf(stderr, "client_soak: %s did not start\n", program.c_str());
        return 1;
    }

    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "SoakOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "SoakOwner", "", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    auto client = std::make_unique<CQuelixClient>();
    g_owner.client = client.get();
    g_owner.decoder = init_decompress601();
    if (owner == nullptr || g_owner.decoder == nullptr ||
        !client->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(owner), 0) ||
        !client->Init(owner) || !client->Connect("127.0.0.1", server.port)) {
        std::fprintf(stderr, "client_soak: the client did not start\n");
        return 1;
    }
    SetTimer(owner, kFrameTimer, kFramePeriodMs, nullptr);
    SetTimer(owner, kStatsTimer, kStatsPeriodMs, nullptr);
    if (!testing_peer::PumpUntil([&] { return g_owner.goodFrames >= kGoodFramesAfter; }, kRecoverMs)) {
        std::fprintf(stderr, "client_soak: no frames before the first fault\n");
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    int survived = 0;
    long rssBase = 0;
    int fdsBase = 0;
    for (int i = 0; i < faults; ++i) {
        if (Survive(server, i)) {
            ++survived;
        } else {
            std::printf("fault %d (%s) not survived: connected %d, good frames %ld\n", i + 1,
                        kFaultNames[i % kFaultKinds], client->IsConnected(), g_owner.goodFrames);
        }
        if (i + 1 == kBaselineFaults) {
            rssBase = ResidentKb();
            fdsBase = OpenDescriptors();
        }
        if ((i + 1) % 100 == 0) {
            std::printf("%d faults, %d survived, %ld good frames, resident %ld KiB, %d descriptors\n", i + 1,
                        survived, g_owner.goodFrames, ResidentKb(), OpenDescriptors());
            std::fflush(stdout);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool connected = client->IsConnected();
    const long rssEnd = ResidentKb();
    const int fdsEnd = OpenDescriptors();

    KillTimer(owner, kFrameTimer);
    KillTimer(owner, kStatsTimer);
    client.reset();
    g_owner.client = nullptr;
    finalize_decompress601(g_owner.decoder);
    DestroyWindow(owner);
    server.Stop();
    testing_peer::PumpBriefly(20);

    const bool memoryFlat = kUnderAsan || rssEnd <= rssBase + std::max(kMemoryMarginKb, rssBase / 20);
    const bool descriptorsFlat = fdsEnd <= fdsBase + kDescriptorMargin;
    std::printf("\nsoak report%s\n", kUnderAsan ? " (AddressSanitizer build: memory judged by the leak check)" : "");
    std::printf("  faults survived       %d of %d\n", survived, faults);
    std::printf("  connected at the end  %s\n", connected ? "yes" : "no");
    std::printf("  good frames           %ld (bad or refused %ld)\n", g_owner.goodFrames, g_owner.badFrames);
    std::printf("  resident memory       %ld KiB after %d faults, %ld KiB at the end (%+ld KiB)\n", rssBase,
                kBaselineFaults, rssEnd, rssEnd - rssBase);
    std::printf("  open descriptors      %d after %d faults, %d at the end\n", fdsBase, kBaselineFaults, fdsEnd);
    std::printf("  time                  %.1f s\n", seconds);
    const bool ok = survived == faults && connected && memoryFlat && descriptorsFlat;
    std::printf("  result                %s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
