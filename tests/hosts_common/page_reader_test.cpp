#include <gtest/gtest.h>

#include "page_reader.h"

using host::ParsePage;

namespace {

TEST(PageReader, EmbedAttributesInPageOrderWithNamesAsWrittenAndReferencesDecoded) {
    host::Page page = ParsePage(
        "<html><head><title>Cam</title></head><body>\n"
        "<EMBED TYPE=\"application/x-quelix\" Width=320 height='240' IP_ADDR=\"a&amp;b\" IP_ADDR=second>\n"
        "</body></html>");
    EXPECT_EQ(page.title, "Cam");
    ASSERT_EQ(page.elements.size(), 1u);
    const host::PageElement& e = page.elements[0];
    EXPECT_EQ(e.tag, "embed");
    EXPECT_EQ(e.line, 2);
    // A repeated name is dropped by the HTML parser, as in every browser.
    host::Attributes want{{"TYPE", "application/x-quelix"}, {"Width", "320"}, {"height", "240"}, {"IP_ADDR", "a&b"}};
    EXPECT_EQ(e.attributes, want);
    ASSERT_NE(e.Find("width"), nullptr);
    EXPECT_EQ(*e.Find("WIDTH"), "320");
    EXPECT_EQ(e.Find("src"), nullptr);
}

TEST(PageReader, ObjectsKeepTheirParamsAndElementsStayInPageOrder) {
    host::Page page = ParsePage(
        "<embed name=a><object classid=\"clsid:1\" id=o><param name=IP_ADDR value=1.2.3.4>"
        "<param name=PORT><param value=nameless></object><embed name=b>");
    ASSERT_EQ(page.elements.size(), 3u);
    EXPECT_EQ(page.elements[0].tag, "embed");
    EXPECT_EQ(page.elements[1].tag, "object");
    EXPECT_EQ(page.elements[2].tag, "embed");
    host::Attributes params{{"IP_ADDR", "1.2.3.4"}, {"PORT", ""}};
    EXPECT_EQ(page.elements[1].params, params);
}

TEST(PageReader, ScriptsWithTheLineTheirCodeStartsOnAndTheBodyOnload) {
    host::Page page = ParsePage(
        "<html>\n"
        "<head><script>var a = 1;\n"
        "var b = 2;</script>\n"
        "<script src=\"lib.js\"></script>\n"
        "</head>\n"
        "<body onload=\"start()\">\n"
        "<script>\n"
        "go();</script></body></html>");
    ASSERT_EQ(page.scripts.size(), 3u);
    EXPECT_EQ(page.scripts[0].code, "var a = 1;\nvar b = 2;");
    EXPECT_EQ(page.scripts[0].line, 2);
    EXPECT_EQ(page.scripts[1].src, "lib.js");
    EXPECT_TRUE(page.scripts[1].code.empty());
    EXPECT_EQ(page.scripts[2].code, "\ngo();");
    EXPECT_EQ(page.scripts[2].line, 7);
    EXPECT_EQ(page.onload, "start()");
    EXPECT_EQ(page.onloadLine, 6);
}

// Which elements stand before each script, so a host can run scripts where the page has them.
TEST(PageReader, EachScriptKnowsTheElementsBeforeIt) {
    host::Page page = ParsePage(
        "<head><script>a()</script></head><body><embed name=one>\n"
        "<div><object id=o><script>b()</script></object></div><script>c()</script>\n"
        "<embed name=two><embed name=three><script src=d.js></script></body>");
    ASSERT_EQ(page.elements.size(), 4u);
    ASSERT_EQ(page.scripts.size(), 4u);
    EXPECT_EQ(page.scripts[0].elementsBefore, 0u);
    EXPECT_EQ(page.scripts[1].elementsBefore, 2u);  // inside the object, which comes first
    EXPECT_EQ(page.scripts[2].elementsBefore, 2u);
    EXPECT_EQ(page.scripts[3].elementsBefore, 4u);
}

TEST(PageReader, BrokenMarkupStillReadsAsABrowserWould) {
    // Unclosed tags, stray bytes and NULs: a page, never a failure.
    const char raw[] = "<embed name=x <<<\0\xff<script>if (";
    std::string junk(raw, sizeof raw - 1);
    host::Page page = ParsePage(junk);
    EXPECT_EQ(page.elements.size(), 1u);
    EXPECT_TRUE(ParsePage("").elements.empty());
}

TEST(PageReader, DeeplyNestedElementsAreReadWithoutRunningOutOfStack) {
    const int depth = 20000;
    std::string html = "<body>";
    for (int i = 0; i < depth; ++i) html += "<div>";
    html += "<object id=deep classid=\"clsid:1\"></object><script for=deep event=\"onConnect()\">x()</script>";
    for (int i = 0; i < depth; ++i) html += "</div>";
    host::Page page = ParsePage(html + "</body>");
    ASSERT_EQ(page.elements.size(), 1u);
    EXPECT_EQ(page.elements[0].tag, "object");
    ASSERT_EQ(page.scripts.size(), 1u);
    EXPECT_EQ(page.scripts[0].forId, "deep");
    EXPECT_EQ(page.scripts[0].event, "onConnect()");
}

TEST(PageReader, AMissingFileIsAnErrorWithItsName) {
    host::Page page;
    std::string error;
    EXPECT_FALSE(host::ReadPageFile("/nonexistent/page.html", &page, &error));
    EXPECT_NE(error.find("/nonexistent/page.html"), std::string::npos);
}

}  // namespace
