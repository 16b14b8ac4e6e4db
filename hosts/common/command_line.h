// The hosts' command lines: one table of options that both parses the arguments
// and writes the help, as the simulator's settings do.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host {

struct CommandOption {
    const char* name;      // "--seconds"
    const char* argument;  // "N"; "" for a switch
    const char* help;      // continuation lines start with '\n'
    // Takes the argument ("" for a switch); false with a message on a bad one.
    std::function<bool(const std::string& value, std::string* error)> apply;
};

struct CommandLine {
    std::vector<std::string> words;  // what is no option, in order
    bool help = false;               // --help or -h was given
};

// Parses argv[first..argc). False with a message naming an unknown option, an
// option without its argument, or an argument its option refuses.
bool ParseCommandLine(const std::vector<CommandOption>& options, int argc, char** argv, int first, CommandLine* out,
                      std::string* error);

// The options' part of the help: each name and argument in a column, its text beside
// it, and --help last.
std::string OptionsHelp(const std::vector<CommandOption>& options);

// A number from an option's argument: finite and within [low, high]; false otherwise.
bool ParseNumber(const std::string& text, double low, double high, double* value);

}  // namespace host
