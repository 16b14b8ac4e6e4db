// A host program run as its user runs it, measured from outside: how it ended
// (its exit status, or the signal that ended it), how long it ran, its peak
// memory, and what it printed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    double secondsAfterStop = -1;  // from the SIGTERM the run sent to the end
    long peakKb = 0;      // its largest resident size
    std::string out, err;
};

struct HostRunOptions {
    std::vector<std::string> args;  // the program first
    std::string outFile, errFile;   // where its output goes, read back into the result
    // Runs once the program started; true when the run is to send SIGTERM then.
    std::function<bool(pid_t)> whileRunning;
    // How long the program may run at most before it is killed (a failure).
    double boundSeconds = 60;
    // When set, the most address space the program may map (a machine with less memory).
    long addressSpaceMb = 0;
};

inline HostRun RunHost(const HostRunOptions& o) {
    using Clock = std::chrono::steady_clock;
    HostRun r;
    const auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(o.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(o.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (o.addressSpaceMb > 0) {
            const rlimit limit{rlim_t(o.addressSpaceMb) << 20, rlim_t(o.addressSpaceMb) << 20};
            setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> argv;
        for (const std::string& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    auto stopAt = Clock::time_point::max();
    if (o.whileRunning && o.whileRunning(pid)) {
        stopAt = Clock::now();
        kill(pid, SIGTERM);
    }
    int st = 0;
    rusage usage{};
    for (;;) {
        pid_t done = wait4(pid, &st, WNOHANG, &usage);
        if (done == pid) break;
        if (Clock::now() - start > std::chrono::duration<double>(o.boundSeconds)) {
            kill(pid, SIGKILL);
            wait4(pid, &st, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling, not the measure
    }
    const auto end = Clock::now();
    r.seconds = std::chrono::duration<double>(end - start).count();
    if (stopAt != Clock::time_point::max()) r.secondsAfterStop = std::chrono::duration<double>(end - stopAt).count();
    r.exited = WIFEXITED(st);
    r.status = r.exited ? WEXITSTATUS(st) : -1;
    r.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    r.peakKb = usage.ru_maxrss;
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
