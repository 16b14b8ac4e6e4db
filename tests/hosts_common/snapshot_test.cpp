/*
 * Checks host::WritePng by writing a small picture and reading it back with ReadPng, then checks
 * that writing fails, with a message, for a missing folder, an empty picture and a null window.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "snapshot.h"
#include "png_pixels.h"
#include "temp_folder.h"

namespace {

TEST(Snapshot, WritesEveryPixelAndLeavesNoPartFile) {
    const TempFolder folder("snapshot_test");
    std::string path = folder.File("shot.png");
    qplatform::Pixels px;
    px.width = 3;
    px.height = 2;
    // Six different values, three per row, so a swapped, dropped or misordered pixel shows in the
    // comparison.
    px.data = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
    std::string error;
    ASSERT_TRUE(host::WritePng(path, px, &error)) << error;
    qplatform::Pixels back = ReadPng(path);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.data, px.data);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST(Snapshot, AnUnwritablePathOrAnEmptyPictureIsAnError) {
    qplatform::Pixels px;
    px.width = 1;
    px.height = 1;
    px.data = {0};
    std::string error;
    EXPECT_FALSE(host::WritePng("/nonexistent/dir/shot.png", px, &error));
    // The error message names the path that couldn't be written.
    EXPECT_NE(error.find("/nonexistent/dir/shot.png"), std::string::npos);
    EXPECT_FALSE(host::WritePng("/tmp/never.png", qplatform::Pixels{}, &error));
    EXPECT_FALSE(host::WriteWindowPng(nullptr, "/tmp/never.png", &error));
}

}  // namespace
