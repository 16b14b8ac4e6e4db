// Text: faces found by fontconfig ("Arial" gives Liberation Sans), Japanese
// characters the face lacks taken from a face matched for the Japanese language,
// glyphs rendered by FreeType in one colour (no smoothing, so colours stay exact).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <map>

#include "gdi/internal.h"
#include "win/system.h"

namespace qplatform::gdi {

namespace {

struct Engine {
    FT_Library library = nullptr;
    bool fontconfig = false;
    std::map<std::string, FT_Face> faces;  // by "pattern|weight|italic"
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

struct Glyphs {
    FT_Face primary = nullptr;
    FT_Face fallback = nullptr;
    Metrics metrics;
};

bool Prepare(const Font& font, Glyphs* g) {
    bool bold = font.weight >= 600;
    g->primary = MatchFace(font.face, bold, font.italic);
    g->fallback = MatchFace(":lang=ja", bold, false);
    if (!g->primary) g->primary = g->fallback;
    if (!g->primary) return false;
    g->metrics = Measure(g->primary, font);
    return true;
}

FT_Face FaceFor(const Glyphs& g, char32_t cp, FT_UInt* index) {
    *index = FT_Get_Char_Index(g.primary, cp);
    if (*index || !g.fallback || g.fallback == g.primary) return g.primary;
    FT_UInt alt = FT_Get_Char_Index(g.fallback, cp);
    if (!alt) return g.primary;
    *index = alt;
    return g.fallback;
}

bool LoadGlyph(const Glyphs& g, char32_t cp, bool render) {
    FT_UInt index = 0;
    FT_Face face = FaceFor(g, cp, &index);
    FT_Set_Char_Size(face, (FT_F26Dot6)std::lround(g.metrics.em_x * 64), (FT_F26Dot6)std::lround(g.metrics.em_y * 64),
                     72, 72);
    FT_Int32 flags = FT_LOAD_TARGET_MONO | (render ? FT_LOAD_RENDER : 0);
    return FT_Load_Glyph(face, index, flags) == 0;
}

FT_GlyphSlot SlotFor(const Glyphs& g, char32_t cp) {
    FT_UInt index = 0;
    return FaceFor(g, cp, &index)->glyph;
}

int Advance(const Glyphs& g, const std::u32string& text) {
    int total = 0;
    for (char32_t cp : text)
        if (LoadGlyph(g, cp, false)) total += (int)(SlotFor(g, cp)->advance.x >> 6);
    return total;
}

// The DC and the glyphs of its selected font; null when either is missing.
DC* DCWithGlyphsLocked(HDC hdc, Glyphs* g) {
    DC* dc = FindDCLocked(hdc);
    if (!dc) return nullptr;
    Font* font = FindLocked<Font>(dc->font, Kind::Font);
    return font && Prepare(*font, g) ? dc : nullptr;
}

}  // namespace

std::u32string AnsiToCodePoints(const char* text, int length) {
    std::u32string out;
    if (!text || length <= 0) return out;
    int n = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (n <= 0) {
        // Bytes the code page refuses are shown one character per byte.
        for (int i = 0; i < length; ++i) out.push_back((unsigned char)text[i]);
        return out;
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
    return out;
}

}  // namespace qplatform::gdi

using namespace qplatform::gdi;

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    std::u32string cps = AnsiToCodePoints(text, length);
    std::lock_guard<std::mutex> lock(Lock());
    Glyphs g;
    DC* dc = DCWithGlyphsLocked(hdc, &g);
    if (!dc) return FALSE;
    Surface* s = nullptr;
    RECT clip{};
    if (!TargetLocked(*dc, s, clip)) return TRUE;
    int left = x + dc->origin_x;
    int top = y + dc->origin_y;
    if (dc->bk_mode == OPAQUE) {
        RECT box{left, top, left + Advance(g, cps), top + g.metrics.cell};
        if (IntersectRect(&box, &box, &clip)) {
            uint32_t bk = ToPixel(dc->bk_color);
            for (int py = box.top; py < box.bottom; ++py)
                for (int px = box.left; px < box.right; ++px) s->px[(size_t)py * s->width + px] = bk;
        }
    }
    uint32_t ink = ToPixel(dc->text_color);
    int pen_x = left;
    int baseline = top + g.metrics.ascent;
    for (char32_t cp : cps) {
        if (!LoadGlyph(g, cp, true)) continue;
        FT_GlyphSlot slot = SlotFor(g, cp);
        const FT_Bitmap& bm = slot->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row) {
            int py = baseline - slot->bitmap_top + (int)row;
            if (py < clip.top || py >= clip.bottom) continue;
            const unsigned char* bits = bm.buffer + (ptrdiff_t)row * bm.pitch;
            for (unsigned col = 0; col < bm.width; ++col) {
                bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (bits[col >> 3] & (0x80 >> (col & 7))) != 0
                                                              : bits[col] >= 128;
                int px = pen_x + slot->bitmap_left + (int)col;
                if (on && px >= clip.left && px < clip.right) s->px[(size_t)py * s->width + px] = ink;
            }
        }
        pen_x += (int)(slot->advance.x >> 6);
    }
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size) {
    if (!size || length < 0) return FALSE;
    std::u32string cps = AnsiToCodePoints(text, length);
    std::lock_guard<std::mutex> lock(Lock());
    Glyphs g;
    DC* dc = DCWithGlyphsLocked(hdc, &g);
    if (!dc) return FALSE;
    size->cx = Advance(g, cps);
    size->cy = g.metrics.cell;
    return TRUE;
}
