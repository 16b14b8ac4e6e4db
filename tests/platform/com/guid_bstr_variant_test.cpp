/*
 * Checks the COM text and value layer: GUIDs to and from their braced text, BSTR allocation and
 * length rules, and VARIANT coercion and copying. Num, Str and Describe build variants and render
 * them as short tagged strings, so each coercion case compares a single string, and variants are
 * cleared afterwards so owned strings are released.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "com/oleauto.h"

namespace {

TEST(GuidText, RoundTripsInTheBracedForm) {
    // An ordinary GUID and the all-zero and all-ones edge values, each round-tripped.
    const GUID guids[] = {
        {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}},
        {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const GUID& g : guids) {
        OLECHAR text[39];
        // The braced text is 38 characters plus the terminator, and the count returned includes
        // it; the braces sit at positions 0 and 37.
        ASSERT_EQ(StringFromGUID2(g, text, 39), 39);
        EXPECT_EQ(text[0], u'{');
        EXPECT_EQ(text[37], u'}');
        EXPECT_EQ(text[38], 0);
        GUID back{};
        ASSERT_EQ(CLSIDFromString(text, &back), NOERROR);
        EXPECT_EQ(back, g);
    }
    EXPECT_EQ(qplatform::GuidToString(guids[0]), "{7DD95801-9882-11CF-9FA9-00AA006C42C4}");
    OLECHAR shortBuf[38];
    // With room one character short, the conversion returns 0.
    EXPECT_EQ(StringFromGUID2(guids[0], shortBuf, 38), 0);
}

TEST(GuidText, MalformedTextIsRefused) {
    // Each is refused for one fault: empty, no braces, no closing brace, trailing text, a non-hex
    // digit, a wrong separator, a non-ASCII character.
    const char16_t* bad[] = {u"", u"7DD95801-9882-11CF-9FA9-00AA006C42C4", u"{7DD95801-9882-11CF-9FA9-00AA006C42C4",
                             u"{7DD95801-9882-11CF-9FA9-00AA006C42C4}x", u"{7DD9580G-9882-11CF-9FA9-00AA006C42C4}",
                             u"{7DD95801+9882-11CF-9FA9-00AA006C42C4}", u"{7DD95801-9882-11CF-9FA9-00AA006C42C\u00e9}"};
    for (const char16_t* t : bad) {
        GUID g;
        EXPECT_EQ(CLSIDFromString(reinterpret_cast<LPCOLESTR>(t), &g), CO_E_CLASSSTRING);
    }
    GUID g;
    EXPECT_TRUE(qplatform::GuidFromString("{7dd95801-9882-11cf-9fa9-00aa006c42c4}", &g));  // either case
}

TEST(Bstr, LengthsCountEmbeddedNulsAndRefuseTheImpossible) {
    const OLECHAR text[] = {u'a', 0, u'b', 0, u'c'};
    BSTR b = SysAllocStringLen(text, 5);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 5u);
    // Embedded NULs count toward the length, and the byte length is two per character.
    EXPECT_EQ(SysStringByteLen(b), 10u);
    EXPECT_EQ(b[2], u'b');
    EXPECT_EQ(b[5], 0);  // terminated after the counted characters
    SysFreeString(b);

    b = SysAllocString(text);  // up to the first NUL
    EXPECT_EQ(SysStringLen(b), 1u);
    SysFreeString(b);
    // A null source gives a null BSTR, whose length is 0 and which can still be freed.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    b = SysAllocStringByteLen("xyz", 3);
    EXPECT_EQ(SysStringByteLen(b), 3u);
    // Three bytes hold one whole two-byte character, so the character length rounds down to 1.
    EXPECT_EQ(SysStringLen(b), 1u);
    SysFreeString(b);

    // Oversized lengths return null even with no source; 0x40000000 characters would need
    // 0x80000000 bytes.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x40000000u), nullptr);

    // Under the C locale each byte becomes one character, so 0xE9 becomes U+00E9, which UTF-8
    // writes as two bytes.
    b = qplatform::BstrFromAnsi("caf\xe9");  // CP1252 under the C locale
    EXPECT_EQ(SysStringLen(b), 4u);
    EXPECT_EQ(b[3], 0xe9);
    EXPECT_EQ(qplatform::AnsiFromBstr(b), "caf\xe9");
    EXPECT_EQ(qplatform::Utf8FromBstr(b), "caf\xc3\xa9");
    SysFreeString(b);
}

// Doubles are cast, so they truncate toward zero; for VT_BOOL any nonzero value becomes
// VARIANT_TRUE.
VARIANT Num(VARTYPE vt, double v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = vt;
    switch (vt) {
        case VT_I2: x.iVal = (SHORT)v; break;
        case VT_I4: x.lVal = (LONG)v; break;
        case VT_R8: x.dblVal = v; break;
        case VT_BOOL: x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; break;
        default: break;
    }
    return x;
}

VARIANT Str(const char* s) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    x.bstrVal = qplatform::BstrFromUtf8(s);
    return x;
}

std::string Describe(const VARIANT& v) {
    switch (v.vt) {
        case VT_EMPTY: return "empty";
        case VT_I2: return "i2:" + std::to_string(v.iVal);
        case VT_I4: return "i4:" + std::to_string(v.lVal);
        case VT_UI4: return "ui4:" + std::to_string(v.ulVal);
        case VT_R8: return "r8:" + std::to_string(v.dblVal);
        // Any nonzero value other than VARIANT_TRUE prints as ?, so a coercion that yields 1
        // instead of VARIANT_TRUE fails the comparison.
        case VT_BOOL: return std::string("bool:") + (v.boolVal == VARIANT_TRUE ? "true" : v.boolVal ? "?" : "false");
        case VT_BSTR: return "bstr:" + qplatform::Utf8FromBstr(v.bstrVal);
        default: return "vt" + std::to_string(v.vt);
    }
}

TEST(Variant, CoercionsAsAScriptPassesThem) {
    VARIANT empty;
    VariantInit(&empty);
    // Numbers round half to even, so 2.5 gives 2, 3.5 gives 4 and 12.5 gives 12. 32768 and 70000
    // overflow a 16-bit result while -32768 fits. A true boolean reads as -1, or as True with
    // VARIANT_ALPHABOOL, and surrounding spaces in text are ignored.
    struct Case {
        VARIANT from;
        VARTYPE to;
        WORD flags;
        HRESULT hr;
        std::string result;
    } cases[] = {
        {Num(VT_R8, 10), VT_I2, 0, S_OK, "i2:10"},
        {Num(VT_R8, 2.5), VT_I2, 0, S_OK, "i2:2"},  // halves to even
        {Num(VT_R8, 3.5), VT_I2, 0, S_OK, "i2:4"},
        {Num(VT_R8, -32768), VT_I2, 0, S_OK, "i2:-32768"},
        {Num(VT_R8, 32768), VT_I2, 0, DISP_E_OVERFLOW, ""},
        {Num(VT_I4, 70000), VT_I2, 0, DISP_E_OVERFLOW, ""},
        {Num(VT_R8, NAN), VT_I4, 0, DISP_E_OVERFLOW, ""},
        {Num(VT_R8, 8839), VT_BSTR, 0, S_OK, "bstr:8839"},
        {Num(VT_R8, 0.25), VT_BSTR, 0, S_OK, "bstr:0.25"},
        {Num(VT_I2, -7), VT_BSTR, 0, S_OK, "bstr:-7"},
        {Num(VT_BOOL, 1), VT_BSTR, 0, S_OK, "bstr:-1"},
        {Num(VT_BOOL, 1), VT_BSTR, VARIANT_ALPHABOOL, S_OK, "bstr:True"},
        {Num(VT_BOOL, 1), VT_I2, 0, S_OK, "i2:-1"},
        {Num(VT_I4, 2), VT_BOOL, 0, S_OK, "bool:true"},
        {Str(" 42 "), VT_I2, 0, S_OK, "i2:42"},
        {Str("12.5"), VT_I4, 0, S_OK, "i4:12"},
        {Str("abc"), VT_I2, 0, DISP_E_TYPEMISMATCH, ""},
        {Str(""), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        {Str("99999"), VT_I2, 0, DISP_E_OVERFLOW, ""},
        {Str("TRUE"), VT_BOOL, 0, S_OK, "bool:true"},
        {Str("0"), VT_BOOL, 0, S_OK, "bool:false"},
        {Str("127.0.0.1"), VT_BSTR, 0, S_OK, "bstr:127.0.0.1"},
        {empty, VT_I2, 0, S_OK, "i2:0"},
        {empty, VT_BSTR, 0, S_OK, "bstr:"},
    };
    for (Case& c : cases) {
        VARIANT out;
        VariantInit(&out);
        HRESULT hr = VariantChangeType(&out, &c.from, c.flags, c.to);
        EXPECT_EQ(hr, c.hr) << Describe(c.from) << " -> " << c.to;
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(Describe(out), c.result) << Describe(c.from);
        }
        // Both are cleared on every path so each BSTR made by Str or by a coercion is released.
        VariantClear(&out);
        VariantClear(&c.from);
    }
}

TEST(Variant, InPlaceChangeAndCopyOwnTheirStrings) {
    VARIANT v = Str("15");
    // With one variant as both source and destination, the change must release the original BSTR.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);  // the text is freed (leak check)
    EXPECT_EQ(Describe(v), "i2:15");
    VARIANT a = Str("text"), b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // The copy holds its own BSTR, so clearing a leaves b readable.
    EXPECT_NE(a.bstrVal, b.bstrVal);
    VariantClear(&a);
    EXPECT_EQ(Describe(b), "bstr:text");
    VariantClear(&b);
    EXPECT_EQ(b.vt, VT_EMPTY);
}

}  // namespace
