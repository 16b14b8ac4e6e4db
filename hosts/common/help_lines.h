// The help texts of the host programs and the simulator share one layout.
#pragma once

#include <string>

namespace host {

// One entry: the name and argument in a column of 24, the text beside it (below it when the
// column is full), continuation lines indented alike.
void AddHelpLine(std::string* out, const std::string& left, const std::string& text);

}  // namespace host
