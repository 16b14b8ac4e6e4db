/*
 * Lays out one help entry against a fixed 24-character column.
 */
#include "help_lines.h"

namespace host {

void AddHelpLine(std::string* out, const std::string& left, const std::string& text) {
    constexpr size_t kColumn = 24;
    std::string line = "  " + left;
    // Past 20 characters of name and argument, no two-space gap remains, so the text starts on the
    // next line.
    if (line.size() + 2 > kColumn) line += "\n" + std::string(kColumn, ' ');
    else line.resize(kColumn, ' ');
    for (char c : text) {
        line += c;
        if (c == '\n') line += std::string(kColumn, ' ');
    }
    *out += line + "\n";
}

}  // namespace host
