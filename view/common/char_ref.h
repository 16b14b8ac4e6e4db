// Numeric character references ("&#66;") in a camera's title, turned into bytes
// of the system's ANSI code page.
#pragma once

#include "mfc/cstring.h"

// text: what follows "&#"; avail: how many bytes of it belong to the caption.
// Finds the ";" among the first ten of them and sets n to its position; returns
// the reference as at most two bytes. Without a ";" n is set to -1 and the
// result is empty: the caller keeps "&#" as plain text.
CString DecodeCharRef(const char* text, int avail, int& n);

// The title of a caption of at most `size` bytes (shorter when it holds a NUL).
CString DecodeCaption(const char* caption, int size);
