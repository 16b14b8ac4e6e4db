// Marks of the frame road for latency measurements: when each frame request left and when
// each frame's paint completed, with the process's CPU time then. Off unless a host starts
// it (the browser host's --frame-trace); off, a mark is one load of a null pointer; on, one
// store into arrays sized at the start (marks past the end are counted, not kept). Marks
// come from one thread, the one that runs the frame road.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qplatform {

// Starts a trace with room for `capacity` requests and as many paints (an earlier one is dropped).
void StartFrameTrace(size_t capacity);
// Ends the trace; its marks are gone.
void StopFrameTrace();
// The monotonic clock in nanoseconds while a trace is on; 0 when none is.
uint64_t FrameTraceStamp();
// A frame request whose bytes left at stamp (from FrameTraceStamp, taken just before the send).
void MarkFrameRequested(uint64_t stamp);
// A frame's picture is in the window.
void MarkFramePainted();
// Writes the marks, one a line: the requests in order ("request NS"), then the paints in
// order ("paint NS CPU_NS"), and "dropped N" when some did not fit. False with a message when it cannot.
bool WriteFrameTrace(const std::string& path, std::string* error);

}  // namespace qplatform
