/*
 * Exercises host::UrlFetcher against plain files, FIFOs, /dev/zero and a loopback HTTP server.
 * Handlers made by Into record every call into a Result, and PumpUntil drains the message loop,
 * where the tests expect each handler call to run on the test's own thread. Covered are whole
 * delivery, failures and their messages, cancel, pause, FIFO reading, prompt shutdown, and URL
 * resolution.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "loopback_http.h"
#include "url_fetcher.h"
#include "win/loop_seam.h"
#include "win/win.h"
#include "temp_folder.h"

namespace {

// length starts at -2 so a start call reporting -1, an unknown length as a FIFO gives, differs
// from no start call at all; thread records where start ran.
struct Result {
    bool started = false;
    int64_t length = -2;
    std::string type;
    std::string data;
    bool done = false;
    bool ok = false;
    std::string error;
    bool dataBeforeStart = false;
    DWORD thread = 0;
};

// The handlers keep the raw pointer r, so the Result must live until the download is done or
// cancelled; data arriving before start sets dataBeforeStart.
host::FetchHandlers Into(Result* r) {
    host::FetchHandlers h;
    h.start = [r](int64_t length, const std::string& type) {
        r->started = true;
        r->length = length;
        r->type = type;
        r->thread = GetCurrentThreadId();
    };
    h.data = [r](const char* d, size_t n) {
        if (!r->started) r->dataBeforeStart = true;
        r->data.append(d, n);
    };
    h.done = [r](bool ok, const std::string& error) {
        r->done = true;
        r->ok = ok;
        r->error = error;
    };
    return h;
}

// Waits for the worker's network and file work, delivering from the loop as a host does.
bool PumpUntil(const std::function<bool()>& done) {
    // Gives up after ten seconds so a hung download fails the test instead of blocking it; the 1
    // ms sleep gives the worker time between pumps.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        qplatform::PumpPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class UrlFetcherTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so folder_ exists before dir is read from it, and
    // fetcher, declared last, is destroyed before the folder is removed.
    const TempFolder folder_{"fetch_test"};
    const std::filesystem::path dir = folder_.path();
    host::UrlFetcher fetcher;
};

TEST_F(UrlFetcherTest, AFileArrivesWholeOnTheLoopThreadStartFirst) {
    // 300,000 bytes including zero bytes, in a file name with a space, so both binary reading and
    // FileUrl's escaping are exercised.
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char(i * 7);
    std::ofstream(dir / "a b.bin", std::ios::binary) << body;
    Result r;
    fetcher.Fetch(host::FileUrl((dir / "a b.bin").string()), Into(&r));
    ASSERT_TRUE(PumpUntil([&] { return r.done; }));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.dataBeforeStart);
    EXPECT_EQ(r.length, int64_t(body.size()));
    EXPECT_EQ(r.data, body);
    // start ran on the thread that pumps, not on a worker.
    EXPECT_EQ(r.thread, GetCurrentThreadId());
    EXPECT_EQ(fetcher.Active(), 0u);
}

TEST_F(UrlFetcherTest, HttpAnswersAndFailures) {
    LoopbackHttp http;
    http.Set("/img", {200, "BMDATA", "image/bmp"});
    http.Set("/empty", {200, "", "text/plain"});
    std::filesystem::create_directories(dir / "folder");
    std::ofstream(dir / "small", std::ios::binary) << "abc";
    // says is checked only when given; started must equal ok, so a failed fetch never calls start.
    struct Case {
        std::string url;
        bool ok;
        std::string data;
        std::string says = "";
    } cases[] = {
        {http.Url("/img"), true, "BMDATA"},
        {http.Url("/empty"), true, ""},
        {http.Url("/missing"), false, ""},                     // 404 is a failure
        {host::FileUrl((dir / "small").string()), true, "abc"},
        {host::FileUrl((dir / "none").string()), false, "", "Couldn't open file " + (dir / "none").string()},
        {host::FileUrl((dir / "folder").string()), false, "",
         "Couldn't open file " + (dir / "folder").string() + ": it is a folder"},
        {"ftp://127.0.0.1/x", false, ""},                      // a scheme the hosts do not fetch
        {"not a url", false, ""},
    };
    for (const Case& c : cases) {
        Result r;
        fetcher.Fetch(c.url, Into(&r));
        ASSERT_TRUE(PumpUntil([&] { return r.done; })) << c.url;
        EXPECT_EQ(r.ok, c.ok) << c.url << ": " << r.error;
        EXPECT_EQ(r.data, c.data) << c.url;
        EXPECT_EQ(r.started, c.ok) << c.url;
        if (!c.ok) {
            EXPECT_FALSE(r.error.empty()) << c.url;
        }
        if (!c.says.empty()) {
            EXPECT_EQ(r.error, c.says) << c.url;
        }
    }
    // Start gets the type from the server's content type, and the length 6 from the six-byte
    // BMDATA body.
    Result typed;
    fetcher.Fetch(http.Url("/img"), Into(&typed));
    ASSERT_TRUE(PumpUntil([&] { return typed.done; }));
    EXPECT_EQ(typed.type, "image/bmp");
    EXPECT_EQ(typed.length, 6);
}

TEST_F(UrlFetcherTest, ACancelledDownloadCallsNothingMore) {
    std::ofstream(dir / "f", std::ios::binary) << std::string(1000, 'x');
    Result cancelled, other;
    int id = fetcher.Fetch(host::FileUrl((dir / "f").string()), Into(&cancelled));
    fetcher.Fetch(host::FileUrl((dir / "f").string()), Into(&other));
    // The cancel comes before any pump, so none of the first download's handlers may run; once
    // other is done, one more pump shows nothing arrives late.
    fetcher.Cancel(id);
    ASSERT_TRUE(PumpUntil([&] { return other.done; }));
    qplatform::PumpPendingMessages();
    EXPECT_FALSE(cancelled.started);
    EXPECT_FALSE(cancelled.done);
    EXPECT_TRUE(other.ok);
}

// A file source is read a piece at a time: once the reader pauses, nothing more is read
// until it lets the download go on. A download started after the pause, and ended, marks
// the point by which everything read before the pause was delivered (one queue, in order).
TEST_F(UrlFetcherTest, AFileSourceHoldsBackWhileItsReaderPauses) {
    std::ofstream(dir / "mark", std::ios::binary) << "m";
    Result endless;
    int id = 0;
    bool pausedOnce = false;
    host::FetchHandlers h = Into(&endless);
    auto append = h.data;
    // Pauses only on the first piece; later pieces may still arrive from what was read before the
    // pause took hold.
    h.data = [&](const char* d, size_t n) {
        append(d, n);
        if (!pausedOnce) fetcher.Pause(id, true);
        pausedOnce = true;
    };
    // /dev/zero never ends, so this download ends only by Cancel.
    id = fetcher.Fetch(host::FileUrl("/dev/zero"), std::move(h));
    auto mark = [&] {
        Result m;
        fetcher.Fetch(host::FileUrl((dir / "mark").string()), Into(&m));
        return PumpUntil([&] { return m.done; });
    };
    ASSERT_TRUE(PumpUntil([&] { return pausedOnce; }));
    // The first mark ends only after everything read before the pause was delivered, so atPause is
    // that whole amount, at most 2 << 20, which is 2,097,152 bytes.
    ASSERT_TRUE(mark());
    const size_t atPause = endless.data.size();
    EXPECT_LE(atPause, size_t(2 << 20)) << "what was read before the pause took effect";
    // A second mark gives the worker time to read on; the size must not have grown.
    ASSERT_TRUE(mark());
    EXPECT_EQ(endless.data.size(), atPause) << "read on while paused";
    fetcher.Pause(id, false);
    ASSERT_TRUE(PumpUntil([&] { return endless.data.size() > atPause; }));
    // Cancelling ends the endless download without a done call.
    fetcher.Cancel(id);
    EXPECT_FALSE(endless.done);
}

// A FIFO is read as its writer writes, without waiting for a writer to come, and ends
// when the writer closes it.
TEST_F(UrlFetcherTest, AFifoIsReadAsItsWriterWritesAndEndsWhenItCloses) {
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Result r;
    fetcher.Fetch(host::FileUrl(fifo), Into(&r));
    // Start comes before any writer has opened the FIFO, and its length is -1.
    ASSERT_TRUE(PumpUntil([&] { return r.started; }));
    EXPECT_EQ(r.length, -1);
    int writer = -1;
    // The download has the FIFO open for reading once a writer can open it without waiting.
    ASSERT_TRUE(PumpUntil([&] { return (writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    ASSERT_EQ(write(writer, "first", 5), 5);
    // Data arrives while the writer still holds the FIFO open; done waits for the close.
    ASSERT_TRUE(PumpUntil([&] { return r.data == "first"; })) << r.data;
    EXPECT_FALSE(r.done);
    ASSERT_EQ(write(writer, "-last", 5), 5);
    close(writer);
    ASSERT_TRUE(PumpUntil([&] { return r.done; }));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.data, "first-last");
}

// Ending the fetcher while it reads a source that never ends, or waits on one that never
// sends, returns at once (it once waited for ever in the worker's read).
TEST_F(UrlFetcherTest, EndingTheFetcherNeverWaitsOnAnEndlessSource) {
    const std::string fifo = (dir / "silent").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Each source gets its own fetcher, destroyed mid-download; reset must return within 5 seconds
    // and must not call done.
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        auto own = std::make_unique<host::UrlFetcher>();
        Result r;
        own->Fetch(host::FileUrl(path), Into(&r));
        ASSERT_TRUE(PumpUntil([&] { return r.started; })) << path;
        const auto before = std::chrono::steady_clock::now();
        own.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5)) << path;
        EXPECT_FALSE(r.done) << path;
    }
}

// A leading slash keeps only the base's scheme and host, .. climbs out of p, an absolute reference
// replaces the base, and an empty base leaves the reference as it is.
TEST(ResolveUrl, RelativeReferencesAgainstThePage) {
    struct Case {
        const char* base;
        const char* ref;
        const char* want;
    } cases[] = {
        {"file:///srv/pages/demo.html", "frames/a.qlx", "file:///srv/pages/frames/a.qlx"},
        {"file:///srv/pages/demo.html", "/x.bmp", "file:///x.bmp"},
        {"http://h:81/p/q.html", "../img?x=1", "http://h:81/img?x=1"},
        {"http://h/p/q.html", "https://other/y", "https://other/y"},
        {"", "http://h/z", "http://h/z"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::ResolveUrl(c.base, c.ref), c.want) << c.ref;
    // A space becomes %20 and a literal percent sign %25, so a % in a path is never read as an
    // escape.
    EXPECT_EQ(host::FileUrl("/a b/c%d"), "file:///a%20b/c%25d");
}

}  // namespace
