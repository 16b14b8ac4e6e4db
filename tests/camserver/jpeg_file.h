// JPEG files for the simulator to serve, written to the test program's own temporary folder.
#pragma once

#include <turbojpeg.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace camtest {

// The program's folder for the files its tests write; it goes when the program ends.
inline const TempFolder& TestFolder() {
    static const TempFolder folder("camserver_test");
    return folder;
}

// Writes rgb (w x h, top-down RGB) as a JPEG file in the temporary folder; returns its path.
inline std::filesystem::path WriteJpeg(const std::vector<uint8_t>& rgb, int w, int h, const char* name) {
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    EXPECT_EQ(tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &jpegSize, TJSAMP_444, 95, 0), 0);
    const std::filesystem::path path = TestFolder().File(std::string(name) + ".jpg");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(jpegSize));
    tjFree(jpeg);
    tjDestroy(tj);
    return path;
}

// A gray picture of w x h.
inline std::filesystem::path WriteGrayJpeg(int w, int h, const char* name) {
    return WriteJpeg(std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 128), w, h, name);
}

}  // namespace camtest
