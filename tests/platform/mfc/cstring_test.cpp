/*
 * Tests the buffer, formatting and slicing of the string class and the rectangle helpers.
 * Out-of-range slices give an empty string. An inverted rectangle counts as empty until it is
 * normalized.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "mfc/cstring.h"
#include "mfc/geometry.h"

TEST(CStringTest, BufferRoundTripAndFormat) {
    CString s;
    char* buf = s.GetBuffer(16);
    std::strcpy(buf, "1234");
    // With no argument, ReleaseBuffer takes the length from the terminator that strcpy wrote,
    // which gives 4.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_STREQ((LPCSTR)s, "1234");
    // An explicit length cuts the text: 2 keeps "12".
    s.ReleaseBuffer(2);
    EXPECT_STREQ((LPCSTR)s, "12");

    s.Format("%s %s", "Saved", "frames/a.bmp");
    EXPECT_STREQ((LPCSTR)s, "Saved frames/a.bmp");
    s.Format("%d frames/sec", 25);
    EXPECT_EQ(s, "25 frames/sec");
}

TEST(CStringTest, NullAndEmbeddedBytesAndSlices) {
    CString null_text(static_cast<LPCSTR>(nullptr));
    EXPECT_TRUE(null_text.IsEmpty());
    CString sjis("\x90\xda\x91\xb1");  // two CP932 characters stay bytes
    EXPECT_EQ(sjis.GetLength(), 4);
    CString path("frames/image.qlx");
    EXPECT_EQ(path.Find(".qlx"), 12);
    EXPECT_EQ(path.ReverseFind('/'), 6);
    EXPECT_EQ(path.Left(6), "frames");
    EXPECT_EQ(path.Mid(7), "image.qlx");
    EXPECT_EQ(path.Right(3), "qlx");
    // A start past the end (40 > 16) gives an empty string, and so does a negative count.
    EXPECT_EQ(path.Mid(40), "");
    EXPECT_EQ(path.Left(-1), "");
}

TEST(CRectTest, NormalizeAndEmpty) {
    // Left 50 is greater than right 10, so the rectangle is empty until NormalizeRect swaps the
    // edges to (10, 5, 50, 40), which is 40 wide and 35 high.
    CRect r(50, 40, 10, 5);
    EXPECT_TRUE(r.IsRectEmpty());
    r.NormalizeRect();
    EXPECT_EQ(r, CRect(10, 5, 50, 40));
    EXPECT_EQ(r.Width(), 40);
    EXPECT_EQ(r.Height(), 35);
    EXPECT_FALSE(r.IsRectEmpty());
    EXPECT_TRUE(CRect(3, 3, 3, 9).IsRectEmpty());
    EXPECT_TRUE(r.PtInRect(CPoint(10, 5)));
    // The left and top edges are inside the rectangle and the right edge is outside, so x = 50
    // misses.
    EXPECT_FALSE(r.PtInRect(CPoint(50, 5)));
}
