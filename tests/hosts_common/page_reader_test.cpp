/*
 * Tests of the host's page reader. ParsePage turns raw page bytes into a host::Page with its embed
 * and object elements, scripts, title, body onload, decoded encoding and nesting depth, or refuses
 * the page with a line-numbered error. ReadPageFile, ReadScriptFile and ReadWholeFile read from
 * disk, and ReadWholeFile applies a byte limit. The BoundedReadTest fixture makes FIFOs in a
 * temporary folder, and its TearDown clears the process-wide stop request that one test raises, so
 * later tests start without it.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "page_reader.h"
#include "page_text.h"
#include "stop_request.h"
#include "temp_folder.h"

namespace {

// A page the reader must take.
host::Page ParsePage(const std::string& bytes) {
    // EXPECT rather than ASSERT, so a refusal is reported with its error text and the page is
    // still handed back for the caller's own checks.
    host::Page page;
    std::string error;
    EXPECT_TRUE(host::ParsePage(bytes, &page, &error)) << error;
    return page;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    // Reserves the exact final size so the appends never reallocate; an n of zero gives an empty
    // string.
    out.reserve(s.size() * size_t(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(PageReader, EmbedAttributesInPageOrderWithNamesAsWrittenAndReferencesDecoded) {
    host::Page page = ParsePage(
        "<html><head><title>Cam</title></head><body>\n"
        "<EMBED TYPE=\"application/x-quelix\" Width=320 height='240' IP_ADDR=\"a&amp;b\" IP_ADDR=second>\n"
        "</body></html>");
    EXPECT_EQ(page.title, "Cam");
    ASSERT_EQ(page.elements.size(), 1u);
    const host::PageElement& e = page.elements[0];
    EXPECT_EQ(e.tag, "embed");
    // The EMBED tag follows the page's first newline, so its 1-based line is 2.
    EXPECT_EQ(e.line, 2);
    // A repeated name is dropped by the HTML parser, as in every browser.
    host::Attributes want{{"TYPE", "application/x-quelix"}, {"Width", "320"}, {"height", "240"}, {"IP_ADDR", "a&b"}};
    EXPECT_EQ(e.attributes, want);
    // Find looks a name up without regard to case and returns a pointer to the value, or nullptr
    // when the name is absent, while the stored names keep the case they were written in.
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
    // A param with a name but no value is kept with an empty value; the param without a name is
    // not kept at all.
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
    // Lines count from 1, and this script's code starts right after the tag on the page's second
    // line.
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
    // elementsBefore counts the elements whose start tags come earlier in the page: `one` and `o`
    // precede b(), and c() sees the same two, while d.js also sees `two` and `three`.
    EXPECT_EQ(page.scripts[0].elementsBefore, 0u);
    EXPECT_EQ(page.scripts[1].elementsBefore, 2u);  // inside the object, which comes first
    EXPECT_EQ(page.scripts[2].elementsBefore, 2u);
    EXPECT_EQ(page.scripts[3].elementsBefore, 4u);
}

TEST(PageReader, BrokenMarkupStillReadsAsABrowserWould) {
    // Unclosed tags, stray bytes and NULs: a page, never a failure.
    const char raw[] = "<embed name=x <<<\0\xff<script>if (";
    // `sizeof raw - 1` drops only the terminating NUL, so the NUL inside the text stays in the
    // string; building the string from the pointer alone would stop there.
    std::string junk(raw, sizeof raw - 1);
    host::Page page = ParsePage(junk);
    EXPECT_EQ(page.elements.size(), 1u);
    // Empty input is accepted and yields no elements.
    EXPECT_TRUE(ParsePage("").elements.empty());
}

TEST(PageReader, NestingUpToTheBoundIsReadWithTheElementsInside) {
    // Stays ten levels under the bound so the enclosing body and the object still fit.
    const int depth = host::kMaxNesting - 10;
    std::string html = "<body>" + Repeat("<div>", depth) +
                       "<object id=deep classid=\"clsid:1\"></object><script for=deep event=\"onConnect()\">x()</script>" +
                       Repeat("</div>", depth);
    host::Page page = ParsePage(html + "</body>");
    ASSERT_EQ(page.elements.size(), 1u);
    EXPECT_EQ(page.elements[0].tag, "object");
    ASSERT_EQ(page.scripts.size(), 1u);
    EXPECT_EQ(page.scripts[0].forId, "deep");
    EXPECT_EQ(page.scripts[0].event, "onConnect()");
    // The reported depth counts more than the divs, since the elements around them add levels of
    // their own.
    EXPECT_GT(page.depth, depth);
}

// What the HTML parser cannot hold (it frees its tree recursively, and its time grows
// with the square of the depth and of one element's attribute count) is refused at
// once, naming the line where the bound was passed.
TEST(PageReader, MarkupDeeperOrWithMoreAttributesThanAHostReadsIsRefusedWithItsLine) {
    std::string attributes;
    // One embed with 300000 attributes, far past the attribute bound; it is built once, before the
    // cases.
    for (int i = 0; i < 300000; ++i) attributes += " a" + std::to_string(i) + "=1";
    struct Case {
        const char* name;
        std::string html;
        const char* message;
        int line;
    } cases[] = {
        {"formatting elements", "<html>\n<body>\n" + Repeat("<b><i><u>", 100000), "nest more than 1000 deep", 3},
        {"blocks", "\n" + Repeat("<div>", 1000000), "nest more than 1000 deep", 2},
        {"blocks a stray end tag cannot close", Repeat("<span><div></span>", 1000), "nest more than 1000 deep", 1},
        {"cells of tables in cells", Repeat("<table><tr><td>\n", 400), "nest more than 1000 deep", 200},
        {"attributes", "<p>\n<embed type=application/x-quelix" + attributes + ">", "more than 1000 attributes", 2},
        {"repeated bodies", Repeat("<body a=1 b=2 c=3>\n", 400), "<body> elements carry more than 1000 attributes", 334},
        {"blocks behind a comment in a title", "<title><!--</title>" + Repeat("<div>", 2000) + "-->", "nest more than 1000 deep", 1},
        {"blocks behind a quoted value", "<title><b x=\"</title>" + Repeat("<div>", 2000) + "\"", "nest more than 1000 deep", 1},
    };
    for (const Case& c : cases) {
        host::Page page;
        std::string error;
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(host::ParsePage(c.html, &page, &error)) << c.name;
        // Each refusal must come within five seconds, so the bound has to be enforced while
        // reading rather than after a slow full parse.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
        // `rfind(prefix, 0) == 0` checks that the error starts with the line number and the fixed
        // prefix.
        EXPECT_EQ(error.rfind(std::to_string(c.line) + ": the page is not read: ", 0), 0u) << c.name << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// Ordinary sloppy markup (paragraphs, list items and cells left open, formatting
// closed, scripts comparing with '<') is read however long the page.
TEST(PageReader, LongPagesOfOrdinaryMarkupAreRead) {
    // The `a<b` inside the style must not open a tag.
    std::string html = "<!DOCTYPE html><html><head><title>t</title><style>a<b{}</style></head><body>\n";
    html += Repeat("<p>Some <b>bold</b> and <i>italic</i> text\n", 3000);
    html += "<ul>" + Repeat("<li>item <a href=x>link</a>\n", 3000) + "</ul>";
    html += "<table>" + Repeat("<tr><td>a<td>b<th>c\n", 3000) + "</table>";
    html += "<dl>" + Repeat("<dt>term<dd>text\n", 2000) + "</dl>";
    html += "<select>" + Repeat("<option>o\n", 2000) + "</select>";
    // The `</div>` also closes the ul and li still open inside it, so they do not add to the
    // depth.
    html += "<div><ul><li>in a div</div>" + Repeat("<div><div>x</div></div>", 2000);
    html += "<script>" + Repeat("for (var i = 0; i<n; i++) if (a<b) x();\n", 3000) + "</script>";
    html += "<embed type=application/x-quelix name=cam width=320 height=240></body></html>";
    host::Page page = ParsePage(html);
    ASSERT_EQ(page.elements.size(), 1u);
    EXPECT_EQ(*page.elements[0].Find("name"), "cam");
    EXPECT_EQ(page.scripts.size(), 1u);
    // Thousands of implicitly closed paragraphs, items and cells leave the depth small, because
    // closed elements do not stack.
    EXPECT_LT(page.depth, 20);
}

TEST(PageReader, AMissingFileIsAnErrorWithItsName) {
    host::Page page;
    std::string error;
    EXPECT_FALSE(host::ReadPageFile("/nonexistent/page.html", &page, &error));
    EXPECT_NE(error.find("/nonexistent/page.html"), std::string::npos);
}

// A page's text as UTF-16 (ASCII markup, "\x01" standing for the katakana KA,
// U+30AB), by hand, with or without its byte-order mark.
std::string Utf16(const std::string& ascii, bool littleEndian) {
    // The byte-order mark is FF FE for little-endian and FE FF for big-endian.
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
        // Every ASCII byte becomes one 16-bit unit with a zero high byte, and '\x01' becomes
        // 0x30AB; for example, 'A' written little-endian is the bytes 'A', 0.
        char hi = c == '\x01' ? '\x30' : '\0', lo = c == '\x01' ? '\xAB' : c;
        out += littleEndian ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

const char kKa[] = "\xE3\x82\xAB";                   // U+30AB in UTF-8
const char kCamera[] = "\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9";  // "camera" in katakana, UTF-8
const char kCameraSjis[] = "\x83\x4A\x83\x81\x83\x89";          // the same in Shift_JIS

// As a browser decodes: the byte-order mark first, then the charset of a META, then UTF-8.
TEST(PageReader, PagesAreDecodedByTheirMarkThenTheirMetaCharsetThenAsUtf8) {
    // '\x01' means KA only after Utf16 converts it; this markup is used only by the two UTF-16
    // cases.
    const std::string markup = "<title>\x01</title><embed type=application/x-quelix name=\x01>";
    const std::string sjisPage = std::string("<title>") + kCameraSjis + "</title><script>var s = '" + kCameraSjis +
                                 "\\n';</script><embed name=" + kCameraSjis + ">";
    struct Case {
        const char* name;
        std::string bytes;
        std::string title;
        // The name the reader reports for the encoding it settled on, not the charset spelling in
        // the page.
        const char* encoding;
    } cases[] = {
        {"UTF-16LE with its mark", Utf16(markup, true), kKa, "UTF-16LE"},
        {"UTF-16BE with its mark", Utf16(markup, false), kKa, "UTF-16BE"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF<title>" + std::string(kCamera) + "</title><embed name=x>", kCamera, "UTF-8"},
        {"meta charset", "<meta charset=\"shift_jis\">" + sjisPage, kCamera, "CP932"},
        {"meta charset Windows-31J", "<META CHARSET=' Windows-31J '>" + sjisPage, kCamera, "CP932"},
        {"meta http-equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">" + sjisPage,
         kCamera, "CP932"},
        {"meta after the body's start", sjisPage + "<meta charset=sjis>", kCamera, "CP932"},
        {"Latin-1 is Windows-1252", "<meta charset=iso-8859-1><title>\xE9\x80</title><embed name=x>",
         "\xC3\xA9\xE2\x82\xAC", "CP1252"},
        {"the mark before the meta", "\xEF\xBB\xBF<meta charset=shift_jis><title>" + std::string(kCamera) + "</title><embed>",
         kCamera, "UTF-8"},
        {"an unknown charset", "<meta charset=no-such-code><title>" + std::string(kCamera) + "</title><embed>", kCamera,
         "UTF-8"},
        {"no mark, no meta", "<title>" + std::string(kCamera) + "</title><embed>", kCamera, "UTF-8"},
    };
    for (const Case& c : cases) {
        host::Page page = ParsePage(c.bytes);
        // The title is expected in UTF-8 whatever the page's own encoding.
        EXPECT_EQ(page.title, c.title) << c.name;
        EXPECT_EQ(page.encoding, c.encoding) << c.name;
        EXPECT_EQ(page.elements.size(), 1u) << c.name;
    }
    // The whole page in its encoding: attribute values and scripts, a backslash staying a backslash.
    host::Page page = ParsePage("<meta charset=shift_jis>" + sjisPage);
    ASSERT_EQ(page.scripts.size(), 1u);
    EXPECT_EQ(page.scripts[0].code, "var s = '" + std::string(kCamera) + "\\n';");
    EXPECT_EQ(*page.elements[0].Find("name"), kCamera);
    // Bytes the encoding lacks become U+FFFD, and the rest is read.
    page = ParsePage("<meta charset=shift_jis><title>\x83</title><embed name=after>");
    // EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(page.title, "\xEF\xBF\xBD");
    EXPECT_EQ(*page.elements[0].Find("name"), "after");
}

// A script file is decoded by its own mark, else in its page's encoding.
TEST(PageReader, ScriptFilesAreDecodedByTheirMarkElseInThePagesEncoding) {
    // This page's meta sets the encoding that ReadScriptFile applies to script files without a
    // mark.
    host::Page page = ParsePage("<meta charset=shift_jis><embed>");
    const TempFolder folder("script_file");
    const std::string dir = folder.path();
    // Each temporary ofstream flushes and closes at the end of its statement, so the file is
    // complete before it is read.
    std::ofstream(dir + "/sjis.js") << "var s = '" << kCameraSjis << "';";
    std::ofstream(dir + "/marked.js") << "\xEF\xBB\xBFvar s = '" << kCamera << "';";
    for (const char* file : {"/sjis.js", "/marked.js"}) {
        std::string code, error;
        EXPECT_TRUE(host::ReadScriptFile(dir + file, page, &code, &error)) << error;
        EXPECT_EQ(code, "var s = '" + std::string(kCamera) + "';") << file;
    }
}

class BoundedReadTest : public ::testing::Test {
protected:
    void TearDown() override { host::ClearStopRequest(); }
    std::string Fifo() {
        std::string path = (dir_ / "fifo").string();
        // mkfifo fails if the path exists, so Fifo can be called only once per test.
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    // Whether this process holds `path` open twice (the writer and the reader), waiting for it
    // a generous while.
    static bool OpenTwice(const std::string& path) {
        // Scans the Linux /proc/self/fd links; a descriptor counts only when its link target reads
        // exactly as `path`.
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10); std::chrono::steady_clock::now() < end;) {
            int opened = 0;
            std::error_code ec;
            for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec))
                if (std::filesystem::read_symlink(fd.path(), ec) == path) ++opened;
            if (opened >= 2) return true;
            // Yields between scans rather than sleeping, until ten seconds have passed.
            std::this_thread::yield();
        }
        return false;
    }
    // folder_ is declared before dir_ because dir_ is initialised from folder_.path(), and members
    // are initialised in declaration order.
    const TempFolder folder_{"bounded_read"};
    const std::filesystem::path dir_ = folder_.path();
};

TEST_F(BoundedReadTest, FilesLargerThanTheLimitAndEndlessDevicesAreRefusedWithTheLimit) {
    std::string file = (dir_ / "page.html").string();
    std::ofstream(file) << std::string(1000, 'x');
    struct Case {
        std::string path;
        size_t limit;
        bool read;
    } cases[] = {{file, 1000, true}, {file, 999, false}, {"/dev/zero", host::kMaxReadBytes, false}};
    for (const Case& c : cases) {
        std::string text, error;
        EXPECT_EQ(host::ReadWholeFile(c.path, &text, &error, c.limit), c.read) << c.path << " " << c.limit;
        if (c.read) {
            EXPECT_EQ(text.size(), 1000u);
        } else {
            // The limit is shown in whole megabytes by `>> 20`, so 999 bytes reads as "more than 0
            // MB".
            EXPECT_NE(error.find("cannot read " + c.path + ": it holds more than " + std::to_string(c.limit >> 20) + " MB"),
                      std::string::npos)
                << error;
        }
    }
}

TEST_F(BoundedReadTest, AFifoReadsWhatItsWriterSendsAndWithoutAWriterReadsEmpty) {
    std::string fifo = Fifo();
    std::string text = "unset", error;
    // The "unset" start value shows that the read writes an empty result, not just leaves the text
    // as it was.
    EXPECT_TRUE(host::ReadWholeFile(fifo, &text, &error)) << error;
    EXPECT_EQ(text, "");

    // On Linux, opening a FIFO read-write does not wait for a reader, and the descriptor keeps a
    // writer end open.
    int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // a writer that is there from the start
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "<embed>", 7), 7);
    auto read = std::async(std::launch::async, [&] { return host::ReadWholeFile(fifo, &text, &error); });
    // The reader waits for more until the writer ends.
    ASSERT_TRUE(OpenTwice(fifo));
    // A zero wait only polls: the read must still be blocked while the writer is open.
    ASSERT_EQ(read.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // Closing the only writer end gives the reader end of file, so it can finish with what was
    // written.
    close(writer);
    ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(read.get()) << error;
    EXPECT_EQ(text, "<embed>");
}

// A writer that never writes keeps the reader waiting, as a browser would; a stop ends the wait.
TEST_F(BoundedReadTest, AStopEndsTheWaitForAFifoThatSendsNothing) {
    std::string fifo = Fifo();
    int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    std::string text, error;
    auto read = std::async(std::launch::async, [&] { return host::ReadWholeFile(fifo, &text, &error); });
    // The stop request is process-wide; the fixture's TearDown clears it after this test.
    host::RequestStop();
    const bool ended = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    close(writer);  // so that the read ends in any case
    EXPECT_TRUE(ended);
    // A stopped read reports failure, with the reason given in the error text.
    EXPECT_FALSE(read.get());
    EXPECT_NE(error.find("the host was asked to stop"), std::string::npos) << error;
}

}  // namespace
