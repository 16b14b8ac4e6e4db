#include "page_text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace host {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

template <size_t N>
bool OneOf(std::string_view name, const std::array<const char*, N>& names) {
    for (const char* n : names)
        if (SameName(name, n)) return true;
    return false;
}

// Elements that take no end tag, and those the parser merges into the one it has.
const std::array<const char*, 23> kNoChildren = {
    "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img", "input",
    "keygen", "link", "menuitem", "meta", "param", "source", "track", "wbr", "html", "head", "body"};

// Formatting elements: the parser opens them again after a block that closed them,
// so they are counted open until their own end tag.
const std::array<const char*, 14> kFormatting = {"a",      "b",     "big",    "code", "em", "font", "i",
                                                 "nobr",   "s",     "small",  "strike", "strong", "tt", "u"};

// Where an end tag's search for its element stops (the parser's default scope,
// and what keeps the parser from closing anything through it).
const std::array<const char*, 20> kScopeEnds = {
    "applet", "caption", "html", "table", "td", "th", "marquee", "object", "template", "mi",
    "mo", "mn", "ms", "mtext", "annotation-xml", "foreignobject", "desc", "title", "select", "frameset"};

// Start tags that close an open P first.
const std::array<const char*, 38> kClosesP = {
    "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
    "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header",
    "hgroup", "main", "menu", "nav", "ol", "p", "pre", "listing", "section", "summary", "ul", "li", "dd",
    "dt", "plaintext", "xmp"};

// End tags that close their element wherever it is in scope; every other one
// stops at the first element of the special kind.
const std::array<const char*, 33> kScopedEnds = {
    "address", "article", "aside", "blockquote", "button", "center", "details", "dialog", "dir", "div",
    "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "listing", "main", "menu",
    "nav", "ol", "pre", "section", "summary", "ul", "dd", "dt", "applet", "marquee", "object", "form",
    "template"};

// The special kind, less ADDRESS, DIV and P, where a list item's search for an open
// item stops.
const std::array<const char*, 59> kSpecial = {
    "ul", "li", "dd", "dt", "script", "style", "title", "xmp", "annotation-xml",
    "applet", "article", "aside", "blockquote", "button", "caption", "center", "colgroup", "details",
    "dir", "dl", "fieldset", "figcaption", "figure", "footer", "form", "frameset", "h1", "h2", "h3",
    "h4", "h5", "h6", "header", "hgroup", "iframe", "listing", "main", "marquee", "menu", "nav",
    "noembed", "noframes", "noscript", "object", "ol", "plaintext", "pre", "section", "select",
    "summary", "table", "tbody", "td", "template", "textarea", "tfoot", "th", "thead", "tr"};

// Table parts: the parser takes them only inside a table.
const std::array<const char*, 8> kTableParts = {"td", "th", "tr", "tbody", "thead", "tfoot", "caption", "colgroup"};

bool IsScopeEnd(std::string_view e) { return OneOf(e, kScopeEnds); }
bool IsSpecial(std::string_view e) {
    return OneOf(e, kSpecial) || IsScopeEnd(e) || SameName(e, "address") || SameName(e, "div") || SameName(e, "p");
}
bool IsTableScopeEnd(std::string_view e) {
    return SameName(e, "table") || SameName(e, "html") || SameName(e, "template") || SameName(e, "select");
}

struct Open {
    std::string_view name;
    int weight;   // a TABLE stands for the body and row the parser adds inside it
    bool target;  // an element the parser surely holds, which tags may close
};

class Scan {
public:
    explicit Scan(const std::string& text) : t_(text) {}

    bool Run(int* line, std::string* what) {
        FindTextEnds();
        size_t i = 0;
        while (i < t_.size()) {
            size_t lt = t_.find('<', i);
            if (lt == std::string::npos) break;
            i = Tag(lt);
            if (!what_.empty()) {
                *line = 1 + int(std::count(t_.begin(), t_.begin() + std::ptrdiff_t(std::min(at_, t_.size())), '\n'));
                *what = what_;
                return false;
            }
        }
        return true;
    }

private:
    // At '<': returns where scanning goes on.
    size_t Tag(size_t lt) {
        const size_t n = t_.size();
        if (t_.compare(lt, 4, "<!--") == 0) return CommentEnd(lt + 4);
        bool end = lt + 1 < n && t_[lt + 1] == '/';
        size_t s = lt + (end ? 2 : 1);
        if (s >= n || !IsAlpha(t_[s])) return lt + 1;  // text, or a declaration the parser skips to its '>'
        const size_t limit = NextTextEnd(s);
        size_t e = s;
        while (e < limit && !IsSpace(t_[e]) && t_[e] != '/' && t_[e] != '>') ++e;
        std::string_view name(t_.data() + s, e - s);
        int attributes = 0;
        size_t after = Attributes(e, limit, &attributes);
        at_ = lt;
        if (attributes > kMaxAttributes) {
            what_ = "an element with more than " + std::to_string(kMaxAttributes) + " attributes";
            return after;
        }
        if (end) {
            EndTag(name);
            return after;
        }
        // The parser's one HTML and one BODY take the attributes of every repeat.
        int* merged = SameName(name, "html") ? &htmlAttributes_ : SameName(name, "body") ? &bodyAttributes_ : nullptr;
        if (merged && (*merged += attributes) > kMaxAttributes) {
            what_ = "its <" + std::string(name) + "> elements carry more than " + std::to_string(kMaxAttributes) +
                    " attributes";
            return after;
        }
        StartTag(name);
        if (!what_.empty()) return after;
        // Script and style text is no markup, unless inside SVG or MathML, a SELECT or a
        // frameset page, where the parser may read it as markup after all: then it is counted too.
        if ((SameName(name, "script") || SameName(name, "style")) && foreign_ == 0 && selects_ == 0 && !frameset_)
            return NextTextEnd(after);
        return after;
    }

    // The next place at or after `from` where the parser may take up markup again
    // after text it took as text: an end tag of SCRIPT, STYLE, TITLE and the rest.
    // Whatever the look takes whole (a script's text, a comment, a quoted value) ends
    // there at the latest, so that it never passes over markup the parser reads.
    size_t NextTextEnd(size_t from) const {
        auto it = std::lower_bound(textEnds_.begin(), textEnds_.end(), from);
        return it == textEnds_.end() ? t_.size() : *it;
    }

    void FindTextEnds() {
        static const std::array<const char*, 10> kTextElements = {
            "script", "style", "title", "textarea", "xmp", "iframe", "noembed", "noframes", "noscript", "plaintext"};
        for (size_t k = t_.find("</"); k != std::string::npos; k = t_.find("</", k + 2)) {
            size_t e = k + 2;
            while (e < t_.size() && IsAlpha(t_[e])) ++e;
            if (OneOf(std::string_view(t_.data() + k + 2, e - k - 2), kTextElements)) textEnds_.push_back(k);
        }
    }

    // After "<!--": the comment ends at its first possible end.
    size_t CommentEnd(size_t from) {
        if (t_.compare(from, 1, ">") == 0) return from + 1;
        if (t_.compare(from, 2, "->") == 0) return from + 2;
        size_t a = t_.find("-->", from), b = t_.find("--!>", from);
        size_t end = std::min(a == std::string::npos ? t_.size() : a + 3, b == std::string::npos ? t_.size() : b + 4);
        return std::min(end, NextTextEnd(from));
    }

    // From the end of a tag's name: counts its attributes as the parser splits
    // them, and returns the position after the tag (`n` at the latest).
    size_t Attributes(size_t i, size_t n, int* count) {
        for (;;) {
            while (i < n && (IsSpace(t_[i]) || t_[i] == '/')) ++i;
            if (i >= n) return n;
            if (t_[i] == '>') return i + 1;
            ++*count;
            if (*count > kMaxAttributes) return i;
            ++i;  // a name's first character may be '='
            while (i < n && !IsSpace(t_[i]) && t_[i] != '/' && t_[i] != '>' && t_[i] != '=') ++i;
            while (i < n && IsSpace(t_[i])) ++i;
            if (i >= n || t_[i] != '=') continue;
            ++i;
            while (i < n && IsSpace(t_[i])) ++i;
            if (i >= n) return n;
            if (t_[i] == '"' || t_[i] == '\'') {
                const char* q = static_cast<const char*>(std::memchr(t_.data() + i + 1, t_[i], n - i - 1));
                if (!q) return n;
                i = size_t(q - t_.data()) + 1;
            } else {
                while (i < n && !IsSpace(t_[i]) && t_[i] != '>') ++i;
            }
        }
    }

    int Depth() const { return 3 + weights_ + formatting_; }  // HTML, HEAD or BODY and the text

    void Push(std::string_view name, int weight, bool target = true) {
        open_.push_back(Open{name, weight, target});
        weights_ += weight;
        if (SameName(name, "svg") || SameName(name, "math")) ++foreign_;
        if (SameName(name, "select")) ++selects_;
        if (Depth() > kMaxNesting) what_ = "its elements nest more than " + std::to_string(kMaxNesting) + " deep";
    }

    void PopTo(size_t index) {
        while (open_.size() > index) {
            if (SameName(open_.back().name, "svg") || SameName(open_.back().name, "math")) --foreign_;
            if (SameName(open_.back().name, "select")) --selects_;
            weights_ -= open_.back().weight;
            open_.pop_back();
        }
    }

    // The innermost open element of one of `names`, searched no further than `stop`
    // allows; open_.size() when there is none.
    template <typename Match, typename Stop>
    size_t Find(Match match, Stop stop) const {
        for (size_t k = open_.size(); k > 0; --k) {
            if (open_[k - 1].target && match(open_[k - 1].name)) return k - 1;
            if (stop(open_[k - 1].name)) break;
        }
        return open_.size();
    }

    void CloseP() {
        size_t p = Find([](std::string_view e) { return SameName(e, "p"); },
                        [](std::string_view e) { return IsScopeEnd(e) || SameName(e, "button"); });
        if (p < open_.size()) PopTo(p);
    }

    void StartTag(std::string_view name) {
        if (OneOf(name, kNoChildren)) return;
        if (OneOf(name, kFormatting)) {
            ++formatting_;
            ++formattingByName_[FormattingIndex(name)];
            if (Depth() > kMaxNesting) what_ = "its elements nest more than " + std::to_string(kMaxNesting) + " deep";
            return;
        }
        if (SameName(name, "frameset")) frameset_ = true;
        if (OneOf(name, kTableParts)) {
            // Outside a table the parser drops them: counted, but nothing they close or are closed by.
            size_t table = Find([](std::string_view e) { return SameName(e, "table"); },
                                [](std::string_view e) { return SameName(e, "html") || SameName(e, "template"); });
            if (table == open_.size() || foreign_ > 0) {
                Push(name, 1, false);
                return;
            }
            // A new cell, row or row group ends the open one of its kind in its table
            // (and a row or group what is open inside it).
            const bool cell = SameName(name, "td") || SameName(name, "th");
            const bool row = SameName(name, "tr");
            size_t k = Find(
                [&](std::string_view e) {
                    bool isCell = SameName(e, "td") || SameName(e, "th");
                    bool isRow = SameName(e, "tr");
                    bool isGroup = SameName(e, "tbody") || SameName(e, "thead") || SameName(e, "tfoot");
                    return cell ? isCell : row ? isRow : isGroup;
                },
                IsTableScopeEnd);
            if (k < open_.size()) PopTo(k);
            Push(name, 1);
            return;
        }
        // Inside SVG or MathML a start tag may open an element of that language
        // instead of ending one: nothing is closed there.
        if (foreign_ > 0) {
            Push(name, SameName(name, "table") ? 3 : 1);
            return;
        }
        if (OneOf(name, kClosesP)) CloseP();
        auto special = [](std::string_view e) { return OneOf(e, kSpecial) || IsScopeEnd(e); };
        if (SameName(name, "li")) {
            size_t k = Find([](std::string_view e) { return SameName(e, "li"); }, special);
            if (k < open_.size()) PopTo(k);
        } else if (SameName(name, "dd") || SameName(name, "dt")) {
            size_t k = Find([](std::string_view e) { return SameName(e, "dd") || SameName(e, "dt"); }, special);
            if (k < open_.size()) PopTo(k);
        } else if (SameName(name, "option") || SameName(name, "optgroup")) {
            if (!open_.empty() && SameName(open_.back().name, "option")) PopTo(open_.size() - 1);
            if (SameName(name, "optgroup") && !open_.empty() && SameName(open_.back().name, "optgroup"))
                PopTo(open_.size() - 1);
        }
        Push(name, SameName(name, "table") ? 3 : 1);
    }

    void EndTag(std::string_view name) {
        if (OneOf(name, kFormatting)) {
            // Its own end tag closes one; with none open it is ignored.
            if (CountOpen(name) > 0) {
                --formatting_;
                --formattingByName_[FormattingIndex(name)];
            }
            return;
        }
        // Each end tag reaches only as far as the parser lets it.
        std::function<bool(std::string_view)> stop = IsSpecial;
        if (SameName(name, "li"))
            stop = [](std::string_view e) { return IsScopeEnd(e) || SameName(e, "ul") || SameName(e, "ol"); };
        else if (SameName(name, "p"))
            stop = [](std::string_view e) { return IsScopeEnd(e) || SameName(e, "button"); };
        else if (SameName(name, "table") || OneOf(name, kTableParts))
            stop = IsTableScopeEnd;
        else if (OneOf(name, kScopedEnds) || (name.size() == 2 && Lower(name[0]) == 'h' && name[1] >= '1' && name[1] <= '6'))
            stop = IsScopeEnd;
        size_t k = Find([&](std::string_view e) { return SameName(e, name); }, stop);
        if (k < open_.size()) PopTo(k);
    }

    size_t FormattingIndex(std::string_view name) const {
        for (size_t k = 0; k < kFormatting.size(); ++k)
            if (SameName(name, kFormatting[k])) return k;
        return 0;
    }
    int CountOpen(std::string_view name) const { return formattingByName_[FormattingIndex(name)]; }

    const std::string& t_;
    std::vector<Open> open_;
    int weights_ = 0;
    int formatting_ = 0;
    std::array<int, kFormatting.size()> formattingByName_{};
    int foreign_ = 0;
    int selects_ = 0;
    bool frameset_ = false;
    int htmlAttributes_ = 0, bodyAttributes_ = 0;
    size_t at_ = 0;
    std::string what_;
    std::vector<size_t> textEnds_;
};

}  // namespace

std::string EncodingFromMark(const std::string& bytes, size_t* markLength) {
    *markLength = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        *markLength = 3;
        return "UTF-8";
    }
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
        *markLength = 2;
        return "UTF-16LE";
    }
    if (bytes.compare(0, 2, "\xFE\xFF") == 0) {
        *markLength = 2;
        return "UTF-16BE";
    }
    return "";
}

std::string EncodingOfLabel(const std::string& label) {
    std::string l;
    for (char c : label)
        if (!IsSpace(c)) l += Lower(c);
    if (l.empty() || l == "utf-8" || l == "utf8" || l == "unicode-1-1-utf-8") return "UTF-8";
    // What a page calls Shift_JIS is Windows' code page 932 (glibc's SHIFT_JIS would
    // turn a backslash into a yen sign).
    for (const char* sjis : {"shift_jis", "shift-jis", "sjis", "x-sjis", "windows-31j", "ms_kanji", "ms932",
                             "csshiftjis", "cp932"})
        if (l == sjis) return "CP932";
    for (const char* latin : {"iso-8859-1", "iso8859-1", "latin1", "l1", "us-ascii", "ascii", "windows-1252",
                              "cp1252", "iso_8859-1", "cp819", "ibm819"})
        if (l == latin) return "CP1252";
    // A page that says UTF-16 in its markup is not UTF-16 (its markup was readable).
    if (l == "utf-16" || l == "utf-16le" || l == "utf-16be") return "UTF-8";
    return l;
}

bool DecodeToUtf8(const std::string& bytes, const std::string& encoding, std::string* text) {
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == iconv_t(-1)) return false;
    const size_t unit = encoding.rfind("UTF-16", 0) == 0 ? 2 : 1;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char buf[16 << 10];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - buf));
        if (r != size_t(-1) || errno == E2BIG) continue;
        // A sequence the encoding does not have, or cut short at the end: a
        // replacement character, and on after it.
        out += "\xEF\xBF\xBD";
        size_t skip = std::min(inLeft, unit);
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* o = buf;
    size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, size_t(o - buf));
    iconv_close(cd);
    *text = std::move(out);
    return true;
}

bool MarkupWithinBounds(const std::string& text, int* line, std::string* what) {
    return Scan(text).Run(line, what);
}

}  // namespace host
