// A case timed against the bare work it is read against, in the same run: each benchmark
// iteration runs the case once and the reference once, in turns (case first on even
// iterations, reference first on odd ones), and only those two calls are timed, so
// whatever prepares a call (feeding a ring, refilling a buffer) stays out of the figures.
// Times are this thread's CPU time (the machine is shared: time spent preempted is not the
// call's). The iterations are cut into rounds; a round's ratio is its median case time over its
// median reference time; the counters are the median ratio of the rounds, its lowest and
// highest round, and both median times.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

namespace quelix_bench {

constexpr int kRounds = 9;

class Interleaved {
public:
    // name: the counter's stem, "x_<name>".
    explicit Interleaved(std::string name) : name_(std::move(name)) {}

    // prepare(isCase): untimed, before every call of either side; work() and reference(): timed.
    template <class Prepare, class Case, class Reference>
    void Run(benchmark::State& state, Prepare prepare, Case work, Reference reference) {
        long n = 0;
        for (auto _ : state) {
            const bool caseFirst = (n++ & 1) == 0;
            for (int side = 0; side < 2; ++side) {
                const bool isCase = (side == 0) == caseFirst;
                prepare(isCase);
                const double start = ThreadCpuSeconds();
                if (isCase)
                    work();
                else
                    reference();
                benchmark::ClobberMemory();
                (isCase ? cases_ : references_).push_back(ThreadCpuSeconds() - start);
            }
        }
        Report(state);
    }

    // The same from measured values (CPU seconds, for example) pushed by the caller.
    void Add(double caseValue, double referenceValue) {
        cases_.push_back(caseValue);
        references_.push_back(referenceValue);
    }
    void Report(benchmark::State& state) const;

private:
    static double ThreadCpuSeconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
    }

    std::string name_;
    std::vector<double> cases_, references_;
};

}  // namespace quelix_bench
