/*
 * Turns the interleaved samples of a case and its reference into counters. The paired samples are
 * cut into at most kRounds consecutive rounds, and each round's case median is divided by its
 * reference median. The median, lowest and highest of those ratios are reported, together with the
 * overall medians of both sides.
 */
#include "interleaved.h"

#include <algorithm>

namespace quelix_bench {

namespace {

// An even count averages the two middle values, so {1, 2, 3, 4} gives 2.5; an empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

void Interleaved::Report(benchmark::State& state) const {
    const size_t n = std::min(cases_.size(), references_.size());
    // Only as many samples as both sides have are used; with fewer than kRounds pairs, each pair
    // is a round of its own.
    const size_t rounds = std::min<size_t>(kRounds, n);
    if (rounds == 0) return;
    std::vector<double> ratios;
    for (size_t r = 0; r < rounds; ++r) {
        // Integer slicing keeps the rounds even: n = 10 and 3 rounds give the slices [0,3), [3,6)
        // and [6,10).
        const size_t from = r * n / rounds, to = (r + 1) * n / rounds;
        const double c = Median(std::vector<double>(cases_.begin() + from, cases_.begin() + to));
        const double b = Median(std::vector<double>(references_.begin() + from, references_.begin() + to));
        // A round whose reference median is 0 is dropped, so "rounds" counts only the rounds that
        // gave a ratio.
        if (b > 0) ratios.push_back(c / b);
    }
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    state.counters["x_" + name_] = Median(ratios);
    state.counters["x_" + name_ + "_lo"] = ratios.empty() ? 0 : *lo;
    state.counters["x_" + name_ + "_hi"] = ratios.empty() ? 0 : *hi;
    // The samples are in seconds, so they are scaled by 1e6 for these microsecond counters.
    state.counters["case_us"] = Median(cases_) * 1e6;
    state.counters["bare_us"] = Median(references_) * 1e6;
    state.counters["rounds"] = (double)ratios.size();
}

}  // namespace quelix_bench
