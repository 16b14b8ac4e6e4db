// Where OutputDebugStringA goes: a test or a host installs a sink to read it.
#pragma once

#include <functional>

namespace qplatform {

// Replaces the sink (empty: the text goes nowhere). Called on the writing thread.
void SetDebugOutput(std::function<void(const char* text)> sink);

}  // namespace qplatform
