// Reading a file a page names, or the page itself, as a host must: never more
// than a page may hold, and never in a way a stop cannot interrupt (a FIFO, a
// device, /dev/zero).
#pragma once

#include <cstddef>
#include <string>

namespace host {

// The most a host reads of a page, of one of its scripts, of an answers file.
constexpr size_t kMaxReadBytes = size_t(4) << 20;

// Reads a whole file; false with a message naming it when it cannot be read, is a
// folder, holds more than `limit` bytes, or a stop was asked for while it waited.
// A FIFO or device is read as it comes, without blocking; one with no writer reads
// as empty.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error, size_t limit = kMaxReadBytes);

}  // namespace host
