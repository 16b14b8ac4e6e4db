/*
 * Walks the arguments once, matching each against a table of options by exact name and handing its
 * value to that option's own apply function. Anything that is not an option is kept in order as a
 * word. The same table then writes the help, so parsing and help text come from one list. Numeric
 * arguments go through a shared range check.
 */
#include "command_line.h"

#include <cmath>
#include <cstdlib>

#include "help_lines.h"

namespace host {

bool ParseCommandLine(const std::vector<CommandOption>& options, int argc, char** argv, int first, CommandLine* out,
                      std::string* error) {
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            out->help = true;
            continue;
        }
        // A lone "-" and any text not starting with '-' count as words, not options.
        if (a.size() < 2 || a[0] != '-') {
            out->words.push_back(a);
            continue;
        }
        const CommandOption* option = nullptr;
        // The loop does not stop at a match, so with duplicate names the last entry wins.
        for (const CommandOption& o : options)
            if (a == o.name) option = &o;
        if (!option) {
            *error = "unknown option " + a;
            return false;
        }
        std::string value;
        // An empty argument text marks a switch; otherwise the next argv entry is taken as the
        // value, even when it begins with '-'.
        if (*option->argument) {
            if (i + 1 >= argc) {
                *error = a + " needs " + option->argument;
                return false;
            }
            value = argv[++i];
        }
        if (!option->apply(value, error)) return false;
    }
    return true;
}

std::string OptionsHelp(const std::vector<CommandOption>& options) {
    std::string out;
    for (const CommandOption& o : options) {
        std::string left = o.name;
        if (*o.argument) left += std::string(" ") + o.argument;
        AddHelpLine(&out, left, o.help);
    }
    AddHelpLine(&out, "--help", "this text");
    return out;
}

bool ParseNumber(const std::string& text, double low, double high, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Trailing text such as "5x" leaves end pointing at 'x' and is refused, as are inf and nan.
    if (*end || !std::isfinite(v) || v < low || v > high) return false;
    *value = v;
    return true;
}

}  // namespace host
