// Snapshots of a window as PNG files.
#pragma once

#include <string>

#include "gdi/gdi.h"

namespace host {

// Writes 24-bit RGB rows; the file appears whole or not at all (written beside
// it, then renamed), so a reader never sees half a picture. False with a message.
bool WritePng(const std::string& path, const qplatform::Pixels& pixels, std::string* error);

// Reads the window's client area and writes it. False with a message.
bool WriteWindowPng(HWND window, const std::string& path, std::string* error);

}  // namespace host
