// The HTML page reader of the hosts: what a host needs of a page, read with an
// HTML5 parser, so a page written for a real browser reads the same here.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bounded_read.h"

namespace host {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// One element a host acts on: an EMBED, or an OBJECT with its PARAM children.
struct PageElement {
    std::string tag;        // lower case: "embed", "object"
    Attributes attributes;  // in page order, names as written, values with references decoded
    Attributes params;      // OBJECT only: each PARAM's name and value, in page order
    int line = 0;           // where the element starts, from 1

    // The value of the first attribute of that name (ASCII case ignored), or null.
    const std::string* Find(const std::string& name) const;
};

struct PageScript {
    std::string code;  // inline text; empty when src is given
    std::string src;   // the src attribute as written, empty for inline scripts
    std::string forId;  // the for and event attributes of an event handler, else empty
    std::string event;
    int line = 0;      // line of the first character of the code
    size_t elementsBefore = 0;  // how many of the page's elements come before it
};

struct Page {
    std::string title;
    std::vector<PageElement> elements;  // EMBED and OBJECT elements, in page order
    std::vector<PageScript> scripts;    // SCRIPT elements, in page order
    std::string onload;                 // the BODY's onload handler text
    int onloadLine = 0;
    size_t onloadScriptsBefore = 0;     // how many scripts come before the BODY
    std::string encoding;               // what the page was read in, as iconv names it
    int depth = 0;                      // how deep its deepest element stands
};

// Reads a page's bytes as a browser does: decoded by its byte-order mark, else by
// the charset its META names, else as UTF-8, and parsed as HTML5, which has no
// failure. False with "LINE: MESSAGE" for markup that nests deeper, or carries more
// attributes on one element, than a host reads.
bool ParsePage(const std::string& bytes, Page* page, std::string* error);

// Reads a page file (bounded as ReadWholeFile reads); false with a message naming
// the file when it cannot be read or ParsePage refuses it.
bool ReadPageFile(const std::string& path, Page* page, std::string* error);

// A script file of the page, decoded by its byte-order mark, else in the page's encoding.
bool ReadScriptFile(const std::string& path, const Page& page, std::string* code, std::string* error);

bool EqualsIgnoreCase(const std::string& a, const std::string& b);

}  // namespace host
