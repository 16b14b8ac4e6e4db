// Text: faces found by fontconfig ("Arial" gives Liberation Sans), Japanese
// characters the face lacks taken from a face matched for the Japanese language,
// glyphs rendered by FreeType in one colour (no smoothing, so colours stay exact).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "gdi/internal.h"
#include "win/system.h"

namespace qplatform::gdi {

namespace {

// Sizes of a font in pixels: the em square across and down, the ascent and the cell height.
struct Metrics {
    double em_x = 16;
    double em_y = 16;
    int ascent = 13;
    int cell = 16;
};

Metrics Measure(FT_Face face, const Font& f) {
    Metrics m;
    double upem = face && face->units_per_EM ? face->units_per_EM : 2048;
    double win_ascent = upem * 0.905, win_descent = upem * 0.212, avg_width = upem * 0.44;
    if (face) {
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
            if (os2->usWinAscent + os2->usWinDescent > 0) {
                win_ascent = os2->usWinAscent;
                win_descent = os2->usWinDescent;
            }
            if (os2->xAvgCharWidth > 0) avg_width = os2->xAvgCharWidth;
        }
    }
    int height = f.height == 0 ? 16 : f.height;
    if (height > 0) {
        m.em_y = height * upem / (win_ascent + win_descent);  // the cell holds ascent and descent
        m.cell = height;
    } else {
        m.em_y = -height;
        m.cell = (int)std::lround(-height * (win_ascent + win_descent) / upem);
    }
    m.ascent = (int)std::lround(m.em_y * win_ascent / upem);
    m.em_x = f.width > 0 ? f.width * upem / avg_width : m.em_y;
    return m;
}

}  // namespace

// A glyph as drawn: which pixels of its box are inked, relative to the pen and baseline.
struct Glyph {
    bool drawn = false;  // the face could render it
    int advance = 0;       // as laid out
    int pen_advance = 0;   // as drawn (FreeType gives the same, but the drawing keeps its own)
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> ink;  // rows x width, 1 where inked
};

// A font at one size: its faces, its metrics and every glyph rendered so far, kept for
// the process so that each glyph goes through the font engine once.
struct SizedFont {
    std::string face;
    bool bold = false;
    bool italic = false;
    int height = 0;
    int width = 0;
    FT_Face primary = nullptr;
    FT_Face fallback = nullptr;
    Metrics metrics;
    std::unordered_map<char32_t, Glyph> glyphs;
};

namespace {

struct Engine {
    FT_Library library = nullptr;
    bool fontconfig = false;
    std::map<std::string, FT_Face> faces;  // by "pattern|weight|italic"
    std::map<FT_Face, std::pair<FT_F26Dot6, FT_F26Dot6>> sizes;  // what each face is set to
    std::vector<std::unique_ptr<SizedFont>> sized;
};

Engine& E() {
    static Engine* e = [] {
        auto* en = new Engine;
        if (FT_Init_FreeType(&en->library) != 0) en->library = nullptr;
        en->fontconfig = FcInit() != FcFalse;
        // fontconfig keeps state of its own until told to let go.
        if (en->fontconfig) std::atexit([] { FcFini(); });
        return en;
    }();
    return *e;
}

// A face for a fontconfig pattern text, or null; cached for the process.
FT_Face MatchFace(const std::string& pattern, bool bold, bool italic) {
    Engine& e = E();
    if (!e.library || !e.fontconfig) return nullptr;
    std::string key = pattern + "|" + (bold ? "b" : "") + (italic ? "i" : "");
    auto it = e.faces.find(key);
    if (it != e.faces.end()) return it->second;
    FT_Face face = nullptr;
    if (FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()))) {
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
            FcChar8* file = nullptr;
            int index = 0;
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                FT_New_Face(e.library, reinterpret_cast<const char*>(file), index, &face) != 0)
                face = nullptr;
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    e.faces[key] = face;
    return face;
}

FT_Face FaceFor(const SizedFont& g, char32_t cp, FT_UInt* index) {
    *index = FT_Get_Char_Index(g.primary, cp);
    if (*index || !g.fallback || g.fallback == g.primary) return g.primary;
    FT_UInt alt = FT_Get_Char_Index(g.fallback, cp);
    if (!alt) return g.primary;
    *index = alt;
    return g.fallback;
}

// Faces are shared between sizes: the size changes only when another one is asked for.
void UseSize(FT_Face face, const Metrics& m) {
    auto w = (FT_F26Dot6)std::lround(m.em_x * 64), h = (FT_F26Dot6)std::lround(m.em_y * 64);
    auto& size = E().sizes[face];
    if (size.first == w && size.second == h) return;
    if (FT_Set_Char_Size(face, w, h, 72, 72) == 0) size = {w, h};
}

const Glyph& GlyphFor(SizedFont& g, char32_t cp) {
    auto it = g.glyphs.find(cp);
    if (it != g.glyphs.end()) return it->second;
    Glyph& glyph = g.glyphs[cp];
    FT_UInt index = 0;
    FT_Face face = FaceFor(g, cp, &index);
    UseSize(face, g.metrics);
    // The advance as the glyph is laid out, then its one-colour picture.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) return glyph;
    glyph.advance = (int)(face->glyph->advance.x >> 6);
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_RENDER) != 0) return glyph;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    glyph.drawn = true;
    glyph.pen_advance = (int)(slot->advance.x >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = (int)bm.width;
    glyph.rows = (int)bm.rows;
    glyph.ink.resize((size_t)bm.rows * bm.width);
    for (unsigned row = 0; row < bm.rows; ++row) {
        const unsigned char* bits = bm.buffer + (ptrdiff_t)row * bm.pitch;
        for (unsigned col = 0; col < bm.width; ++col)
            glyph.ink[(size_t)row * bm.width + col] =
                bm.pixel_mode == FT_PIXEL_MODE_MONO ? (bits[col >> 3] & (0x80 >> (col & 7))) != 0 : bits[col] >= 128;
    }
    return glyph;
}

int Advance(SizedFont& g, const std::u32string& text) {
    int total = 0;
    for (char32_t cp : text) total += GlyphFor(g, cp).advance;
    return total;
}

SizedFont* SizedFontFor(Font& font) {
    if (font.sized) return font.sized;
    const bool bold = font.weight >= 600;
    // A font made again (the overlay's, on every paint) finds its glyphs here.
    for (auto& known : E().sized)
        if (known->face == font.face && known->bold == bold && known->italic == font.italic &&
            known->height == font.height && known->width == font.width)
            return font.sized = known.get();
    FT_Face primary = MatchFace(font.face, bold, font.italic);
    FT_Face fallback = MatchFace(":lang=ja", bold, false);
    if (!primary) primary = fallback;
    if (!primary) return nullptr;
    auto sized = std::make_unique<SizedFont>();
    sized->face = font.face;
    sized->bold = bold;
    sized->italic = font.italic;
    sized->height = font.height;
    sized->width = font.width;
    sized->primary = primary;
    sized->fallback = fallback;
    sized->metrics = Measure(primary, font);
    font.sized = sized.get();
    E().sized.push_back(std::move(sized));
    return font.sized;
}

// The DC and the glyphs of its selected font; null when either is missing.
DC* DCWithGlyphsLocked(HDC hdc, SizedFont** g) {
    DC* dc = FindDCLocked(hdc);
    if (!dc) return nullptr;
    Font* font = FindLocked<Font>(dc->font, Kind::Font);
    *g = font ? SizedFontFor(*font) : nullptr;
    return *g ? dc : nullptr;
}

}  // namespace

void AnsiToCodePoints(const char* text, int length, std::u32string& out) {
    out.clear();
    if (!text || length <= 0) return;
    // Every code page keeps ASCII as it is: most text needs no conversion.
    int ascii = 0;
    while (ascii < length && (unsigned char)text[ascii] < 0x80) ++ascii;
    if (ascii == length) {
        out.resize((size_t)length);  // in place: assigning a char range would build a temporary
        for (int i = 0; i < length; ++i) out[(size_t)i] = (unsigned char)text[i];
        return;
    }
    int n = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (n <= 0) {
        // Bytes the code page refuses are shown one character per byte.
        for (int i = 0; i < length; ++i) out.push_back((unsigned char)text[i]);
        return;
    }
    std::u16string wide((size_t)n, u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), n);
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
}

}  // namespace qplatform::gdi

using namespace qplatform::gdi;

namespace {

// The text of the call in progress on this thread, kept so that its room is reused.
std::u32string& CodePoints(const char* text, int length) {
    thread_local std::u32string cps;
    AnsiToCodePoints(text, length, cps);
    return cps;
}

}  // namespace

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    const std::u32string& cps = CodePoints(text, length);
    std::lock_guard<std::mutex> lock(Lock());
    SizedFont* g = nullptr;
    DC* dc = DCWithGlyphsLocked(hdc, &g);
    if (!dc) return FALSE;
    Surface* s = nullptr;
    RECT clip{};
    if (!TargetLocked(*dc, s, clip)) return TRUE;
    int left = x + dc->origin_x;
    int top = y + dc->origin_y;
    if (dc->bk_mode == OPAQUE) {
        RECT box{left, top, left + Advance(*g, cps), top + g->metrics.cell};
        if (IntersectRect(&box, &box, &clip)) {
            uint32_t bk = ToPixel(dc->bk_color);
            for (int py = box.top; py < box.bottom; ++py)
                std::fill_n(&s->px[(size_t)py * s->width + box.left], box.right - box.left, bk);
        }
    }
    uint32_t ink = ToPixel(dc->text_color);
    int pen_x = left;
    int baseline = top + g->metrics.ascent;
    for (char32_t cp : cps) {
        const Glyph& glyph = GlyphFor(*g, cp);
        if (!glyph.drawn) continue;
        int x0 = pen_x + glyph.left, y0 = baseline - glyph.top;
        int c0 = std::max(0, (int)clip.left - x0), c1 = std::min(glyph.width, (int)clip.right - x0);
        int r0 = std::max(0, (int)clip.top - y0), r1 = std::min(glyph.rows, (int)clip.bottom - y0);
        for (int row = r0; row < r1; ++row) {
            const uint8_t* on = &glyph.ink[(size_t)row * glyph.width];
            uint32_t* out = &s->px[(size_t)(y0 + row) * s->width + x0];
            for (int col = c0; col < c1; ++col)
                if (on[col]) out[col] = ink;
        }
        pen_x += glyph.pen_advance;
    }
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size) {
    if (!size || length < 0) return FALSE;
    const std::u32string& cps = CodePoints(text, length);
    std::lock_guard<std::mutex> lock(Lock());
    SizedFont* g = nullptr;
    DC* dc = DCWithGlyphsLocked(hdc, &g);
    if (!dc) return FALSE;
    size->cx = Advance(*g, cps);
    size->cy = g->metrics.cell;
    return TRUE;
}
