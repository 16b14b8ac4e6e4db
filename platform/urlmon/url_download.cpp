/*
 * Runs each download as one libcurl easy transfer on its own worker thread and hands the bytes to
 * the starting thread. The worker queues chunks in the shared State under its mutex and bumps an
 * eventfd. The loop's watch on that fd runs Deliver, which passes chunks to the Listener. Deliver
 * holds back the newest chunk until the transfer finishes, so the final data call can carry the
 * last bytes. The destructor stops callbacks, cancels, joins the worker, then removes the watch
 * and closes the fd.
 */
#include "urlmon/url_download.h"

#include <curl/curl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "win/loop_seam.h"

namespace qplatform {

// Shared by the handle, the worker (through a raw pointer the destructor outlives by joining) and
// the watch callback (through a weak_ptr, so a late callback does nothing).
struct UrlDownload::State {
    std::string url;
    Listener* listener = nullptr;
    int event_fd = -1;
    int watch = 0;
    std::thread worker;
    std::atomic<bool> cancelled{false};
    bool alive = true;  // owning thread only

    std::mutex mutex;  // guards the fields below
    std::deque<std::string> chunks;
    bool finished = false;
    bool ok = false;
    std::string reason;
    bool reported = false;  // owning thread only
};

namespace {

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<UrlDownload::State*>(user);
    // Returning fewer bytes than offered makes curl abort the transfer with a write error.
    if (s->cancelled) return 0;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->chunks.emplace_back(data, size * count);
    }
    uint64_t one = 1;
    if (write(s->event_fd, &one, sizeof one) < 0) {}
    return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero return aborts the transfer, so a cancel takes effect even while no data arrives;
    // NOPROGRESS 0 is what makes curl call this.
    return static_cast<UrlDownload::State*>(user)->cancelled ? 1 : 0;
}

void Run(UrlDownload::State* s) {
    CURL* curl = curl_easy_init();
    char error[CURL_ERROR_SIZE] = "";
    CURLcode rc = CURLE_FAILED_INIT;
    long status = 0;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, s->url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, s);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, s);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "file,http,https");
        // file: is allowed only for the first URL; redirects are limited to http and https.
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);  // a server that stops sending ends it
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        rc = curl_easy_perform(curl);
        // Read even on failure; used only to word an HTTP error.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
    }
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->finished = true;
        s->ok = rc == CURLE_OK;
        // With FAILONERROR, a status of 400 or more ends as CURLE_HTTP_RETURNED_ERROR, giving for
        // example "HTTP error 404".
        if (rc == CURLE_HTTP_RETURNED_ERROR) s->reason = "HTTP error " + std::to_string(status);
        else if (rc != CURLE_OK) s->reason = *error ? error : curl_easy_strerror(rc);
    }
    uint64_t one = 1;
    if (write(s->event_fd, &one, sizeof one) < 0) {}
}

// On the owning thread: every chunk that is known not to be the last, then the end.
void Deliver(const std::shared_ptr<UrlDownload::State>& s) {
    uint64_t n;
    // Resets the non-blocking eventfd counter; one pass of the loop handles however many wakes
    // there were.
    if (read(s->event_fd, &n, sizeof n) < 0) {}
    while (s->alive && !s->reported) {
        std::string chunk;
        bool last = false, end = false, ok = false;
        std::string reason;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            // Two or more queued means the front cannot be the last; before the end, a single
            // chunk waits for either a second chunk or the finish.
            if (s->chunks.size() >= 2 || (s->finished && !s->chunks.empty())) {
                chunk = std::move(s->chunks.front());
                s->chunks.pop_front();
                last = s->finished && s->ok && s->chunks.empty();
            } else if (s->finished) {
                end = true;
            } else {
                return;
            }
            ok = s->ok;
            reason = s->reason;
        }
        if (!end) {
            s->listener->OnUrlData(chunk.data(), chunk.size(), last);
            if (!last) continue;
        } else {
            // A failure, or nothing at all: the last notification carries no bytes.
            s->listener->OnUrlData(nullptr, 0, true);
        }
        // The listener may destroy the download inside OnUrlData; `alive` then blocks OnUrlDone,
        // and the locked shared_ptr keeps `s` valid.
        if (!s->alive) return;
        s->reported = true;
        s->listener->OnUrlDone(ok, reason);
        return;
    }
}

std::string AsUrl(const std::string& url) {
    if (url.find("://") != std::string::npos) return url;
    if (!url.empty() && url[0] == '/') return "file://" + url;
    char cwd[4096];
    std::string base = getcwd(cwd, sizeof cwd) ? cwd : ".";
    return "file://" + base + "/" + url;
}

}  // namespace

std::unique_ptr<UrlDownload> UrlDownload::Start(const std::string& url, Listener* listener) {
    static std::once_flag once;
    // curl's global setup runs once per process, before the first transfer.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!listener || url.empty()) return nullptr;
    auto s = std::make_shared<State>();
    s->url = AsUrl(url);
    s->listener = listener;
    s->event_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s->event_fd < 0) return nullptr;
    std::weak_ptr<State> weak = s;
    s->watch = WatchFd(s->event_fd, POLLIN, [weak](short) {
        if (auto state = weak.lock()) Deliver(state);
    });
    if (!s->watch) {
        close(s->event_fd);
        return nullptr;
    }
    // The worker starts last, after the fd and watch exist, so every eventfd write has a reader.
    s->worker = std::thread(Run, s.get());
    return std::unique_ptr<UrlDownload>(new UrlDownload(s));
}

UrlDownload::~UrlDownload() {
    // `alive` is cleared first, so no listener call follows; the join comes before close, so the
    // worker never writes to a closed fd.
    state_->alive = false;
    state_->cancelled = true;
    if (state_->worker.joinable()) state_->worker.join();
    UnwatchFd(state_->watch);
    close(state_->event_fd);
}

}  // namespace qplatform
