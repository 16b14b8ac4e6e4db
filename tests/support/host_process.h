// A host program run as its user runs it, measured from outside: how it ended
// (its exit status, or the signal that ended it), how long it ran, its peak
// memory, and what it printed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

struct HostRun {
    bool exited = false;  // ended by itself; else by a signal (or still running at the bound)
    int status = -1;      // its exit status when it exited
    int signal = 0;       // the signal that ended it
    double seconds = 0;   // from start to end
    double secondsAfterStop = -1;  // from the stop signal the run sent to the end
    long peakKb = 0;      // its largest resident size
    std::string out, err;
};

struct HostRunOptions {
    std::vector<std::string> args;  // the program first
    std::string outFile, errFile;   // where its output goes, read back into the result
    std::vector<std::string> environment;  // NAME=VALUE, over the caller's environment
    // Runs once the program started; true when the run is to send stopSignal then.
    std::function<bool(pid_t)> whileRunning;
    int stopSignal = SIGTERM;
    // How long the program may run at most before it is killed (a failure).
    double boundSeconds = 60;
    // When set, the most address space the program may map (a machine with less memory).
    long addressSpaceMb = 0;
};

// A command line run by the shell, its standard input empty: its exit status (-1 when a
// signal ended it), what it printed, and its standard error (kept in errFile).
struct CommandRun {
    int status = -1;
    std::string out, err;
};

inline CommandRun RunCommandLine(const std::string& command, const std::string& errFile) {
    const std::string line = command + " 2>" + errFile + " </dev/null";
    CommandRun r;
    FILE* p = popen(line.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream e(errFile);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    return r;
}

// Under AddressSanitizer freed blocks wait in a quarantine of up to 256 MB, which a
// bounded stream's churn fills: hosts started after this keep a small one, so that a peak
// measured from outside is the host's own memory. Nothing changes in other builds.
inline void KeepHostsSanitizerQuarantineSmall() {
    const char* was = std::getenv("ASAN_OPTIONS");
    std::string options = was && *was ? std::string(was) + ":" : std::string();
    if (options.find("quarantine_size_mb=") == std::string::npos) {
        setenv("ASAN_OPTIONS", (options + "quarantine_size_mb=4").c_str(), 1);
    }
}

// The high-water mark of a running process's resident size, in kB (0 once it is gone).
inline long ResidentPeakKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

inline HostRun RunHost(const HostRunOptions& o) {
    using Clock = std::chrono::steady_clock;
    HostRun r;
    const auto start = Clock::now();
    // Opened (and emptied) before the program starts, so that whileRunning never reads an
    // earlier run's output; after the fork only what is safe there runs.
    const int inFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int outFd = open(o.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = open(o.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Closed by the exec: its end tells the program is its own, no longer a copy of this one.
    int execed[2] = {-1, -1};
    if (pipe2(execed, O_CLOEXEC) != 0) execed[0] = execed[1] = -1;
    std::vector<char*> argv;
    for (const std::string& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Made before the fork: the child of a threaded caller may not allocate.
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& v : o.environment) replaced = replaced || v.compare(0, name.size(), name) == 0;
        if (!replaced) envp.push_back(*e);
    }
    for (const std::string& v : o.environment) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (o.addressSpaceMb > 0) {
            const rlimit limit{rlim_t(o.addressSpaceMb) << 20, rlim_t(o.addressSpaceMb) << 20};
            setrlimit(RLIMIT_AS, &limit);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    for (int fd : {inFd, outFd, errFd, execed[1]})
        if (fd >= 0) close(fd);
    if (execed[0] >= 0) {
        char c;
        while (read(execed[0], &c, 1) < 0 && errno == EINTR) {
        }
        close(execed[0]);
    }
    // The peak is sampled from the program itself: the resident size the kernel reports for a
    // child at its end counts the copy of this process it began as, which under the sanitizers
    // is often larger than the host. Its high-water mark only grows, so a sample misses at
    // most the last milliseconds' growth.
    std::atomic<bool> ended{false};
    std::atomic<long> peak{0};
    std::thread sampler([&] {
        while (!ended) {
            peak = std::max(peak.load(), ResidentPeakKb(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    auto stopAt = Clock::time_point::max();
    if (o.whileRunning && o.whileRunning(pid)) {
        stopAt = Clock::now();
        kill(pid, o.stopSignal);
    }
    // Its end is seen before it is reaped, so the sampler never reads a reused process id.
    auto endedOrKilled = [&] {
        for (;;) {
            siginfo_t info{};
            if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return;
            if (Clock::now() - start > std::chrono::duration<double>(o.boundSeconds)) {
                kill(pid, SIGKILL);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling, not the measure
        }
    };
    endedOrKilled();
    ended = true;
    sampler.join();
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    const auto end = Clock::now();
    r.seconds = std::chrono::duration<double>(end - start).count();
    if (stopAt != Clock::time_point::max()) r.secondsAfterStop = std::chrono::duration<double>(end - stopAt).count();
    r.exited = WIFEXITED(st);
    r.status = r.exited ? WEXITSTATUS(st) : -1;
    r.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    r.peakKb = peak;
    std::ifstream out(o.outFile), err(o.errFile);
    r.out.assign(std::istreambuf_iterator<char>(out), {});
    r.err.assign(std::istreambuf_iterator<char>(err), {});
    return r;
}

// Waits (a generous while) until process `pid` holds `path` open: true then.
inline bool WaitForOpen(pid_t pid, const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20); std::chrono::steady_clock::now() < end;) {
        std::error_code ec;
        // Not before it runs its own program: until then it holds the caller's files too.
        const bool own = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) !=
                         std::filesystem::read_symlink("/proc/self/exe", ec);
        for (const auto& fd : std::filesystem::directory_iterator(fds, ec))
            if (own && std::filesystem::read_symlink(fd.path(), ec) == path) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Processor seconds process `pid` has used so far (0 once it is gone).
inline double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    size_t at = text.rfind(')');
    if (at == std::string::npos) return 0;
    std::vector<std::string> fields;  // from the state on, after the name
    std::string field;
    for (size_t i = at + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    if (fields.size() < 13) return 0;  // utime and stime
    return double(std::stoll(fields[11]) + std::stoll(fields[12])) / double(sysconf(_SC_CLK_TCK));
}

// Bytes process `pid` has read so far, from files, pipes and devices (0 once it is gone).
inline long long ReadBytes(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return 0;
}

// Polls `ready` (a generous while) until it holds: true then.
inline bool WaitUntil(const std::function<bool()>& ready, std::chrono::seconds bound = std::chrono::seconds(20)) {
    for (auto end = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < end;) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
