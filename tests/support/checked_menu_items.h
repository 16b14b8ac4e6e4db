// The checked command ids of a menu as the headless desktop describes it, one item a line
// ("Black 32776 [x]"), in ascending order.
#pragma once

#include "win/win.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<UINT> CheckedIn(const std::string& detail) {
    std::vector<UINT> out;
    std::istringstream lines(detail);
    for (std::string line; std::getline(lines, line);) {
        const size_t mark = line.find(" [x]");
        if (mark == std::string::npos) continue;
        const size_t space = line.rfind(' ', mark - 1);
        out.push_back(UINT(std::stoul(line.substr(space + 1, mark - space - 1))));
    }
    std::sort(out.begin(), out.end());
    return out;
}
