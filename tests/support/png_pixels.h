// A PNG file read back as the pixels a viewer would see (0xRRGGBB each), through libpng,
// not through the code that wrote it. Empty when the file cannot be read.
#pragma once

#include <png.h>

#include <string>
#include <vector>

#include "gdi/gdi.h"

inline qplatform::Pixels ReadPng(const std::string& path) {
    qplatform::Pixels out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return out;
    out.width = int(image.width);
    out.height = int(image.height);
    for (size_t i = 0; i < rgb.size(); i += 3) out.data.push_back(uint32_t(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return out;
}
