#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "loopback_http.h"
#include "url_fetcher.h"
#include "win/loop_seam.h"
#include "win/win.h"

namespace {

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
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("fetch_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    host::UrlFetcher fetcher;
};

TEST_F(UrlFetcherTest, AFileArrivesWholeOnTheLoopThreadStartFirst) {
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
    EXPECT_EQ(r.thread, GetCurrentThreadId());
    EXPECT_EQ(fetcher.Active(), 0u);
}

TEST_F(UrlFetcherTest, HttpAnswersAndFailures) {
    LoopbackHttp http;
    http.Set("/img", {200, "BMDATA", "image/bmp"});
    http.Set("/empty", {200, "", "text/plain"});
    struct Case {
        std::string url;
        bool ok;
        std::string data;
    } cases[] = {
        {http.Url("/img"), true, "BMDATA"},
        {http.Url("/empty"), true, ""},
        {http.Url("/missing"), false, ""},                     // 404 is a failure
        {host::FileUrl((dir / "none").string()), false, ""},  // no such file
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
    }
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
    fetcher.Cancel(id);
    ASSERT_TRUE(PumpUntil([&] { return other.done; }));
    qplatform::PumpPendingMessages();
    EXPECT_FALSE(cancelled.started);
    EXPECT_FALSE(cancelled.done);
    EXPECT_TRUE(other.ok);
}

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
    EXPECT_EQ(host::FileUrl("/a b/c%d"), "file:///a%20b/c%25d");
}

}  // namespace
