#include "page_reader.h"

#include <gumbo.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace host {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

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

const GumboAttribute* Attr(const GumboElement& e, const char* name) {
    return gumbo_get_attribute(&e.attributes, name);
}

void Visit(const GumboNode* node, Page* page) {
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
                if (name) el.params.emplace_back(name->value, value ? value->value : "");
            }
            page->elements.push_back(std::move(el));
            break;
        }
        case GUMBO_TAG_SCRIPT: {
            PageScript s;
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
            if (page->title.empty()) page->title = TextOf(node);
            return;
        case GUMBO_TAG_BODY:
            if (const GumboAttribute* onload = Attr(e, "onload")) {
                page->onload = onload->value;
                page->onloadLine = int(onload->value_start.line);
            }
            break;
        default:
            break;
    }
}

// In document order with a stack of its own, so that however deep a page nests its
// elements the reader's own stack stays flat.
void Walk(const GumboNode* root, Page* page) {
    std::vector<const GumboNode*> todo{root};
    while (!todo.empty()) {
        const GumboNode* node = todo.back();
        todo.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
        Visit(node, page);
        GumboTag tag = node->v.element.tag;
        if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_TITLE) continue;  // their text is taken whole
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i > 0; --i) todo.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
}

}  // namespace

const std::string* PageElement::Find(const std::string& name) const {
    for (const auto& [n, v] : attributes)
        if (EqualsIgnoreCase(n, name)) return &v;
    return nullptr;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

Page ParsePage(const std::string& html) {
    Page page;
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    if (!out) return page;
    Walk(out->root, &page);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return page;
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        *error = "cannot read " + path + ": it is a folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        *error = "cannot read " + path;
        return false;
    }
    *text = ss.str();
    return true;
}

bool ReadPageFile(const std::string& path, Page* page, std::string* error) {
    std::string html;
    if (!ReadWholeFile(path, &html, error)) return false;
    *page = ParsePage(html);
    return true;
}

}  // namespace host
