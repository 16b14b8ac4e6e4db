/*
 * Turns a page's bytes into a Page for the hosts. Decode picks the encoding from a byte-order mark
 * or a fallback, and Bounded refuses markup beyond the scanner's limits before Gumbo ever parses
 * it. Walk then feeds each element, in document order, to Visit, which records EMBED and OBJECT
 * elements, scripts, the first title, the BODY's onload and the first META charset. Without a
 * mark, ParsePage may run decode, bound-check and parse twice: first as UTF-8, then in the charset
 * that META named. ReadPageFile and ReadScriptFile add file reading, and a script file without a
 * mark is decoded in its page's encoding.
 */
#include "page_reader.h"

#include <gumbo.h>

#include <algorithm>
#include <vector>

#include "page_text.h"

namespace host {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Keeps the name as it was written in the source when that text holds none of these characters;
// otherwise it falls back to Gumbo's normalized name.
std::string OriginalName(const GumboAttribute* a) {
    if (a->original_name.data && a->original_name.length) {
        std::string name(a->original_name.data, a->original_name.length);
        // The original text of an attribute name never holds quotes or '='; keep it only when clean.
        if (name.find_first_of("\"'=<> \t\r\n/") == std::string::npos) return name;
    }
    return a->name;
}

Attributes AttributesOf(const GumboElement& e) {
    Attributes out;
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        out.emplace_back(OriginalName(a), a->value);
    }
    return out;
}

// Joins only the node's direct text, CDATA and whitespace children, so text inside nested elements
// is left out; a node that is not an element gives "".
std::string TextOf(const GumboNode* node) {
    std::string text;
    if (node->type != GUMBO_NODE_ELEMENT) return text;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_CDATA ||
            child->type == GUMBO_NODE_WHITESPACE)
            text += child->v.text.text;
    }
    return text;
}

// Line of the first character of an element's text content (or of its start tag).
int ContentLine(const GumboNode* node) {
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
            child->type == GUMBO_NODE_CDATA)
            return int(child->v.text.start_pos.line);
    }
    return int(node->v.element.start_pos.line);
}

// Null when the element has no attribute of that name.
const GumboAttribute* Attr(const GumboElement& e, const char* name) {
    return gumbo_get_attribute(&e.attributes, name);
}

// The charset a META element names: its charset attribute, or the charset= of the
// content of an http-equiv="content-type".
std::string CharsetOf(const GumboElement& e) {
    if (const GumboAttribute* c = Attr(e, "charset")) return c->value;
    const GumboAttribute* equiv = Attr(e, "http-equiv");
    const GumboAttribute* content = Attr(e, "content");
    // Example: content="text/html; Charset = 'Shift_JIS'" is lowered, the spaces around '=' are
    // skipped and the quoted part gives "shift_jis". An unclosed quote gives "", and an unquoted
    // value ends at a space, tab or ';'.
    if (!equiv || !content || !EqualsIgnoreCase(equiv->value, "content-type")) return "";
    std::string v = content->value;
    for (char& c : v) c = Lower(c);
    size_t at = v.find("charset");
    if (at == std::string::npos) return "";
    at += 7;
    while (at < v.size() && (v[at] == ' ' || v[at] == '\t')) ++at;
    if (at >= v.size() || v[at] != '=') return "";
    ++at;
    while (at < v.size() && (v[at] == ' ' || v[at] == '\t')) ++at;
    if (at < v.size() && (v[at] == '"' || v[at] == '\'')) {
        size_t close = v.find(v[at], at + 1);
        return close == std::string::npos ? "" : v.substr(at + 1, close - at - 1);
    }
    size_t end = v.find_first_of(" \t;", at);
    return v.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Called once per element or template node by Walk; SCRIPT and TITLE return early because Walk
// never descends into their children anyway.
void Visit(const GumboNode* node, Page* page, std::string* charset) {
    const GumboElement& e = node->v.element;
    switch (e.tag) {
        case GUMBO_TAG_EMBED: {
            PageElement el;
            el.tag = "embed";
            el.attributes = AttributesOf(e);
            el.line = int(e.start_pos.line);
            page->elements.push_back(std::move(el));
            break;
        }
        case GUMBO_TAG_OBJECT: {
            PageElement el;
            el.tag = "object";
            el.attributes = AttributesOf(e);
            el.line = int(e.start_pos.line);
            for (unsigned i = 0; i < e.children.length; ++i) {
                auto* child = static_cast<const GumboNode*>(e.children.data[i]);
                if (child->type != GUMBO_NODE_ELEMENT || child->v.element.tag != GUMBO_TAG_PARAM) continue;
                const GumboAttribute* name = Attr(child->v.element, "name");
                const GumboAttribute* value = Attr(child->v.element, "value");
                // A PARAM without a name is dropped; one without a value gets "".
                if (name) el.params.emplace_back(name->value, value ? value->value : "");
            }
            page->elements.push_back(std::move(el));
            break;
        }
        case GUMBO_TAG_SCRIPT: {
            PageScript s;
            // The count of EMBED and OBJECT elements seen so far, which tells which elements stand
            // before this script in the page.
            s.elementsBefore = page->elements.size();
            if (const GumboAttribute* f = Attr(e, "for")) s.forId = f->value;
            if (const GumboAttribute* ev = Attr(e, "event")) s.event = ev->value;
            if (const GumboAttribute* src = Attr(e, "src")) {
                s.src = src->value;
                s.line = int(e.start_pos.line);
            } else {
                s.code = TextOf(node);
                s.line = ContentLine(node);
            }
            page->scripts.push_back(std::move(s));
            return;
        }
        case GUMBO_TAG_TITLE:
            // Only the first TITLE counts.
            if (page->title.empty()) page->title = TextOf(node);
            return;
        case GUMBO_TAG_BODY:
            // Records how many scripts were met before the BODY start tag.
            page->onloadScriptsBefore = page->scripts.size();
            if (const GumboAttribute* onload = Attr(e, "onload")) {
                page->onload = onload->value;
                page->onloadLine = int(onload->value_start.line);
            }
            break;
        case GUMBO_TAG_META:
            // Only the first META that names a charset decides; an empty result leaves the slot
            // open for a later META. On the second parse in ParsePage the slot is already filled,
            // so it keeps its first value.
            if (charset->empty()) *charset = CharsetOf(e);
            break;
        default:
            break;
    }
}

// In document order with a stack of its own, so that however deep a page nests its
// elements the reader's own stack stays flat.
void Walk(const GumboNode* root, Page* page, std::string* charset) {
    // The root stands at depth 1. Children are pushed last to first so that the first child is
    // popped first, which keeps document order; text nodes are dropped by the type check.
    std::vector<std::pair<const GumboNode*, int>> todo{{root, 1}};
    while (!todo.empty()) {
        auto [node, depth] = todo.back();
        todo.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
        page->depth = std::max(page->depth, depth);
        Visit(node, page, charset);
        GumboTag tag = node->v.element.tag;
        if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_TITLE) continue;  // their text is taken whole
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            todo.emplace_back(static_cast<const GumboNode*>(children.data[i - 1]), depth + 1);
    }
}

// Parses UTF-8 text already checked for its bounds.
Page Parse(const std::string& text, std::string* charset) {
    Page page;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // nobody reads them, and a broken page would keep millions
    GumboOutput* out = gumbo_parse_with_options(&options, text.data(), text.size());
    // If Gumbo returns no output, the page stays empty.
    if (!out) return page;
    Walk(out->root, &page, charset);
    gumbo_destroy_output(&options, out);
    return page;
}

// Fills error as "LINE: the page is not read: WHAT" from what MarkupWithinBounds reports.
bool Bounded(const std::string& text, std::string* error) {
    int line = 0;
    std::string what;
    if (MarkupWithinBounds(text, &line, &what)) return true;
    *error = std::to_string(line) + ": the page is not read: " + what;
    return false;
}

// The text in its byte-order mark's encoding, else in `fallback`; false with the
// encoding's name when iconv has none of that name.
bool Decode(const std::string& bytes, const std::string& fallback, std::string* text, std::string* encoding) {
    // The mark's bytes are cut off before decoding, so they never reach the text.
    size_t mark = 0;
    *encoding = EncodingFromMark(bytes, &mark);
    if (encoding->empty()) *encoding = fallback;
    if (*encoding == "UTF-8") {
        *text = bytes.substr(mark);  // the HTML parser and the script engine read UTF-8
        return true;
    }
    return DecodeToUtf8(bytes.substr(mark), *encoding, text);
}

}  // namespace

// Returns a pointer into attributes, valid only while this element and its attributes are left
// unchanged; the first match wins.
const std::string* PageElement::Find(const std::string& name) const {
    for (const auto& [n, v] : attributes)
        if (EqualsIgnoreCase(n, name)) return &v;
    return nullptr;
}

// Folds only ASCII A–Z; every other byte must match exactly.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool ParsePage(const std::string& bytes, Page* page, std::string* error) {
    std::string text, encoding;
    size_t mark = 0;
    // Decode does not say whether its encoding came from a mark, so the mark is checked here as
    // well.
    const bool marked = !EncodingFromMark(bytes, &mark).empty();
    if (!Decode(bytes, "UTF-8", &text, &encoding)) {
        *error = "1: the page is not read: no decoder for " + encoding;
        return false;
    }
    if (!Bounded(text, error)) return false;
    std::string charset;
    *page = Parse(text, &charset);
    page->encoding = encoding;
    // Without a mark, the first META that names a charset decides, and the page is read again in it.
    const std::string named = EncodingOfLabel(charset);
    if (marked || named == "UTF-8") return true;
    std::string again;
    // On this path the first parse and its "UTF-8" encoding stand.
    if (!DecodeToUtf8(bytes, named, &again)) return true;  // a charset iconv does not know: UTF-8, as browsers do
    if (!Bounded(again, error)) return false;
    *page = Parse(again, &charset);
    page->encoding = named;
    return true;
}

bool ReadPageFile(const std::string& path, Page* page, std::string* error) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes, error)) return false;
    if (ParsePage(bytes, page, error)) return true;
    *error = path + ":" + *error;
    return false;
}

bool ReadScriptFile(const std::string& path, const Page& page, std::string* code, std::string* error) {
    std::string bytes, encoding;
    if (!ReadWholeFile(path, &bytes, error)) return false;
    // A page with an empty encoding falls back to UTF-8; the encoding actually used is only needed
    // for the error message.
    if (Decode(bytes, page.encoding.empty() ? "UTF-8" : page.encoding, code, &encoding)) return true;
    *error = "cannot read " + path + ": no decoder for " + encoding;
    return false;
}

}  // namespace host
