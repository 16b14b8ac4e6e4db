/*
 * Tests of the frame trace recorder. When stopped, it stamps 0 and keeps no marks, so the written
 * file is empty. When started, it keeps requests and paints in order and ends the file with a
 * count of marks that did not fit. A file that cannot be opened makes WriteFrameTrace fail with an
 * error that names the path.
 */
#include "win/frame_trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "temp_folder.h"

namespace {

std::string TracePath() {
    // The folder is static, so it is made once and every test writes to the same trace file.
    static const TempFolder folder("frame_trace");
    return folder.File("trace.txt");
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FrameTrace, OffItStampsNothingAndKeepsNoMarks) {
    qplatform::StopFrameTrace();
    EXPECT_EQ(qplatform::FrameTraceStamp(), 0u);
    qplatform::MarkFrameRequested(5);
    qplatform::MarkFramePainted();
    std::string error;
    ASSERT_TRUE(qplatform::WriteFrameTrace(TracePath(), &error)) << error;
    EXPECT_EQ(Read(TracePath()), "");
}

TEST(FrameTrace, KeepsRequestsAndPaintsInOrderAndCountsWhatDidNotFit) {
    // With StartFrameTrace(2), the third request has no room, yet the paint is still written, and
    // the file ends with a dropped count of 1.
    qplatform::StartFrameTrace(2);
    const uint64_t first = qplatform::FrameTraceStamp();
    ASSERT_NE(first, 0u);
    qplatform::MarkFrameRequested(first);
    qplatform::MarkFrameRequested(first + 7);
    qplatform::MarkFrameRequested(first + 9);  // no room
    qplatform::MarkFramePainted();
    std::string error;
    ASSERT_TRUE(qplatform::WriteFrameTrace(TracePath(), &error)) << error;
    qplatform::StopFrameTrace();

    // The file is read word by word as: request and a stamp, request and a stamp, paint with two
    // numbers, then dropped and a count.
    std::istringstream lines(Read(TracePath()));
    std::string word;
    unsigned long long a = 0, b = 0;
    ASSERT_TRUE(lines >> word >> a);
    EXPECT_EQ(word, "request");
    EXPECT_EQ(a, first);
    ASSERT_TRUE(lines >> word >> a);
    EXPECT_EQ(word, "request");
    EXPECT_EQ(a, first + 7);
    ASSERT_TRUE(lines >> word >> a >> b);
    EXPECT_EQ(word, "paint");
    EXPECT_GE(a, first);  // the monotonic clock, after the first stamp
    EXPECT_GT(b, 0u);     // the process's CPU time
    ASSERT_TRUE(lines >> word >> a);
    EXPECT_EQ(word, "dropped");
    EXPECT_EQ(a, 1u);
    // Nothing may follow the dropped line.
    EXPECT_FALSE(lines >> word);
}

TEST(FrameTrace, AFileThatCannotBeWrittenIsAFailureWithAMessage) {
    std::string error;
    // The folder does not exist, so the file cannot be opened for writing.
    EXPECT_FALSE(qplatform::WriteFrameTrace("/nonexistent-folder/trace.txt", &error));
    EXPECT_NE(error.find("/nonexistent-folder/trace.txt"), std::string::npos);
}

}  // namespace
