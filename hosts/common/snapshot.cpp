/*
 * Writes Pixels as an 8-bit RGB PNG with libpng. WritePng checks the picture and unpacks each
 * pixel value into three bytes per row. It then has Encode write to PATH.part, closes the file and
 * renames it over PATH. Any failure removes the partial file. libpng reports errors by longjmp:
 * OnPngError records the message in the PngFailure passed as libpng's error pointer and jumps back
 * to the setjmp in Encode.
 */
#include "snapshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {

namespace {

// Given to libpng as its error pointer, so OnPngError can hand the message back to WritePng.
struct PngFailure {
    std::string message;
};

// libpng requires that an error handler not return, so this jumps to the setjmp in Encode after
// keeping the message.
void OnPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    failure->message = message ? message : "libpng error";
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors fail the write.
void OnPngWarning(png_structp, png_const_charp) {}

// Kept apart from WritePng so no C++ object with a destructor lives across setjmp.
bool Encode(FILE* file, const qplatform::Pixels& pixels, const std::vector<png_bytep>& rows, PngFailure* failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, OnPngError, OnPngWarning);
    if (!png) {
        failure->message = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        failure->message = "out of memory";
        return false;
    }
    // setjmp returns nonzero after OnPngError jumps here; both structures are freed, and the
    // caller closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // WritePng has already checked that width and height are positive, so the casts to png_uint_32
    // keep the values.
    png_set_IHDR(png, info, png_uint_32(pixels.width), png_uint_32(pixels.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const std::string& path, const qplatform::Pixels& pixels, std::string* error) {
    // The data must hold exactly width × height values: a 4×3 picture needs 12.
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.data.size() != size_t(pixels.width) * size_t(pixels.height)) {
        *error = "no picture to write";
        return false;
    }
    std::vector<png_byte> rgb(size_t(pixels.width) * size_t(pixels.height) * 3);
    std::vector<png_bytep> rows(size_t(pixels.height));
    for (int y = 0; y < pixels.height; ++y) {
        png_bytep row = rgb.data() + size_t(y) * size_t(pixels.width) * 3;
        rows[size_t(y)] = row;
        for (int x = 0; x < pixels.width; ++x) {
            // Each value is read as 0x00RRGGBB: 0x336699 gives the bytes 0x33, 0x66, 0x99, and the
            // top byte is dropped.
            uint32_t p = pixels.At(x, y);
            row[x * 3] = png_byte(p >> 16);
            row[x * 3 + 1] = png_byte(p >> 8);
            row[x * 3 + 2] = png_byte(p);
        }
    }
    // The picture is written beside the target, and the target is replaced only once the whole
    // file is written.
    std::string temp = path + ".part";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        *error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    PngFailure failure;
    bool ok = Encode(file, pixels, rows, &failure);
    // A failed close can mean buffered bytes never reached the file. It counts only when encoding
    // succeeded, so libpng's message is kept otherwise.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        failure.message = std::strerror(errno);
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        failure.message = std::strerror(errno);
    }
    if (!ok) {
        // Any failure removes the partial file, so no .part file is left behind.
        std::remove(temp.c_str());
        *error = "cannot write " + path + ": " + failure.message;
    }
    return ok;
}

// Reads the window's pixels with the platform, then writes them through WritePng.
bool WriteWindowPng(HWND window, const std::string& path, std::string* error) {
    qplatform::Pixels pixels;
    if (!qplatform::ReadWindowPixels(window, &pixels)) {
        *error = "the window has no picture";
        return false;
    }
    return WritePng(path, pixels, error);
}

}  // namespace host
