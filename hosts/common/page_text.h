// A page's bytes as a browser takes them, before the HTML parser sees them: the
// text decoded to UTF-8, and markup a parser cannot hold refused up front.
#pragma once

#include <string>

namespace host {

// How deep a page's elements may nest, and how many attributes one element (or the
// page's HTML and BODY, whose repeats add up) may carry, in what a host reads.
constexpr int kMaxNesting = 1000;
constexpr int kMaxAttributes = 1000;

// The encoding its byte-order mark names ("UTF-8", "UTF-16LE", "UTF-16BE"), or
// empty; `markLength` is the mark's length.
std::string EncodingFromMark(const std::string& bytes, size_t* markLength);

// The iconv name for a charset label as pages write it (case and spaces ignored):
// the Shift_JIS labels give "CP932", Latin-1 and ASCII give "CP1252", a UTF-16
// label in a page gives "UTF-8", as browsers read them; "UTF-8" for an empty label.
std::string EncodingOfLabel(const std::string& label);

// `bytes` in `encoding` as UTF-8 (what it cannot decode becomes U+FFFD); false
// when iconv does not know the encoding.
bool DecodeToUtf8(const std::string& bytes, const std::string& encoding, std::string* text);

// Looks over markup as the HTML parser will tokenise it and counts, generously,
// how deep its elements nest and how many attributes a tag carries. False when
// either goes past its bound, with the line where it did and what went past.
bool MarkupWithinBounds(const std::string& text, int* line, std::string* what);

}  // namespace host
