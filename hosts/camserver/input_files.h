// The files the simulator's settings name (PIN, password, pictures): read whole, or
// refused with the reason.
#pragma once

#include <cstddef>
#include <string>

namespace camserver {

// Reads the file at path, at most `limit` bytes. False with the reason in *why: "no
// such file", "it is a folder", "it is not a regular file", "it is larger than N
// bytes", or the system's text.
bool ReadInputFile(const std::string& path, size_t limit, std::string* content, std::string* why);

}  // namespace camserver
