/*
 * Multiplexes many downloads on one worker thread. Fetch, Cancel and Pause run on the loop thread;
 * they queue Commands and wake the worker with curl_multi_wakeup. The worker drives http(s)
 * transfers through a curl multi handle and reads file: sources itself. It queues Events under the
 * same mutex and bumps eventFd, whose watch runs Deliver to dispatch the whole batch to handlers
 * by id. Queued data is bounded: once full, curl transfers pause and files go unpolled until Take
 * drains the queue and wakes the worker.
 */
#include "urlmon/url_fetcher.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cctype>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "win/loop_seam.h"

namespace qplatform {

namespace {

// Start carries the length (-1 when unknown) and the content type in `text`; Data carries the
// bytes; Done carries `ok` and, on failure, the message.
struct Event {
    enum Kind { Start, Data, Done } kind;
    int id = 0;
    int64_t length = -1;
    std::string text = {};  // type, data or error
    bool ok = false;
};

struct Command {
    enum Kind { Add, Cancel, Pause, Resume, Quit } kind;
    int id = 0;
    std::string url = {};
};

// Read when each transfer is added, so a change applies only to later fetches.
std::atomic<long> g_stallSeconds{30};

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct UrlFetcher::Worker {
    // A file: source is read here, a piece at a time whenever it has data, so that a
    // pause, a cancel and the stop are taken between pieces; curl reads one whole.
    // What waits for the loop is bounded: past kQueueLimit bytes nothing more is read
    // until the loop has taken it.
    static constexpr size_t kPiece = CURL_MAX_WRITE_SIZE;  // the pieces curl hands on, 16 KiB
    // 1 MiB. Room is checked before a piece is posted, so the queue can exceed this by one piece:
    // at 1 MiB minus 1 byte, a 16 KiB piece still goes in.
    static constexpr size_t kQueueLimit = 1 << 20;

    struct Transfer {
        UrlFetcher::Worker* worker = nullptr;
        int id = 0;
        CURL* easy = nullptr;  // null for a file
        int fd = -1;           // a file's
        std::string path;      // a file's, for its messages
        bool started = false;
        bool paused = false;    // by the reader
        bool waiting = false;   // for room in the queue (curl only; files are simply not read)
        char error[CURL_ERROR_SIZE] = {};
    };

    int eventFd = -1;
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::deque<Command> commands;
    std::deque<Event> events;
    size_t queued = 0;             // data bytes in events
    bool wantsRoom = false;        // the worker holds back until the loop takes some
    std::map<int, std::unique_ptr<Transfer>> transfers;  // worker thread only
    std::thread thread;

    // The thread starts last, once eventFd and the multi handle exist.
    Worker() {
        GlobalInit();
        eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        multi = curl_multi_init();
        thread = std::thread([this] { Run(); });
    }

    ~Worker() {
        // Quit makes the worker return; commands queued after it are dropped. The remaining
        // transfers are then freed on this thread, because the worker has ended.
        Send(Command{Command::Quit});
        thread.join();
        for (auto& [id, t] : transfers) Remove(t.get());
        transfers.clear();
        curl_multi_cleanup(multi);
        if (eventFd >= 0) close(eventFd);
    }

    void Send(Command c) {
        {
            std::lock_guard lock(mutex);
            commands.push_back(std::move(c));
        }
        // Interrupts curl_multi_poll, so a command is taken at once instead of after the 1000 ms
        // poll timeout.
        curl_multi_wakeup(multi);
    }

    void Post(Event e) {
        {
            std::lock_guard lock(mutex);
            // Only Data bytes count toward the limit.
            if (e.kind == Event::Data) queued += e.text.size();
            events.push_back(std::move(e));
        }
        uint64_t one = 1;
        ssize_t n = write(eventFd, &one, sizeof one);
        (void)n;
    }

    // True when the queue has room; otherwise notes that the loop is to wake the worker
    // once it took the queue.
    bool Room() {
        std::lock_guard lock(mutex);
        if (queued < kQueueLimit) return true;
        wantsRoom = true;
        return false;
    }

    // The loop's side: takes every event, and wakes the worker when it waits for room.
    std::deque<Event> Take() {
        // Swaps out every event at once and resets `queued`; the worker is woken only if it asked
        // for room.
        std::deque<Event> batch;
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            batch.swap(events);
            queued = 0;
            wake = wantsRoom;
            wantsRoom = false;
        }
        if (wake) curl_multi_wakeup(multi);
        return batch;
    }

    // Posts Start once per transfer: at the first write callback, when headers are known, or at a
    // successful Done with no body. The length is -1 when unknown, and the type stays empty when
    // the server sends none.
    void PostStart(Transfer* t) {
        if (t->started) return;
        t->started = true;
        Event e{Event::Start, t->id};
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        e.length = length;
        char* type = nullptr;
        if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) e.text = type;
        Post(std::move(e));
    }

    static size_t OnData(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        t->worker->PostStart(t);
        if (n && !t->worker->Room()) {
            // `waiting` stops SetPaused from unpausing the transfer; only ResumeWaiting continues
            // it, once there is room.
            t->waiting = true;
            return CURL_WRITEFUNC_PAUSE;  // curl keeps the piece and offers it again
        }
        if (n) t->worker->Post(Event{Event::Data, t->id, -1, std::string(data, n)});
        return n;
    }

    void Add(int id, const std::string& url) {
        auto t = std::make_unique<Transfer>();
        t->worker = this;
        t->id = id;
        // file: URLs bypass curl. A file that fails to open is never stored; its Done is already
        // posted, with no Start.
        if (IsFileUrl(url)) {
            if (OpenFile(t.get(), url)) transfers[id] = std::move(t);
            return;
        }
        t->easy = curl_easy_init();
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
        // A server that stops sending ends the download as failed instead of holding it open.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, g_stallSeconds.load());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        // Lets Finish map a finished easy handle back to its Transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        if (curl_multi_add_handle(multi, e) != CURLM_OK) {
            // This Done has no Start before it.
            Post(Event{Event::Done, id, -1, "cannot start the download", false});
            curl_easy_cleanup(e);
            return;
        }
        transfers[id] = std::move(t);
    }

    static bool IsFileUrl(const std::string& url) {
        return url.size() >= 5 && strncasecmp(url.c_str(), "file:", 5) == 0;
    }

    // Opens a file: source without waiting (a FIFO without a writer would block the
    // open); false, its failure posted, when it cannot be read.
    bool OpenFile(Transfer* t, const std::string& url) {
        auto fail = [&](const std::string& why) {
            Post(Event{Event::Done, t->id, -1, why, false});
            return false;
        };
        std::string host, path;
        if (!FilePath(url, &host, &path)) return fail("URL using bad/illegal format or missing URL");
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0)
            return fail("Couldn't open file " + path + ": the file is on another host");
        t->path = path;
        t->fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (t->fd < 0) return fail("Couldn't open file " + path);
        struct stat st {};
        if (fstat(t->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            close(t->fd);
            t->fd = -1;
            return fail("Couldn't open file " + path + ": it is a folder");
        }
        // Set here so PostStart never sends a second Start for a file.
        t->started = true;
        Post(Event{Event::Start, t->id, S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1});
        return true;
    }

    static bool FilePath(const std::string& url, std::string* host, std::string* path) {
        CURLU* u = curl_url();
        bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
        char* text = nullptr;
        if (ok && curl_url_get(u, CURLUPART_HOST, &text, 0) == CURLUE_OK && text) *host = text;
        curl_free(text);
        text = nullptr;
        // CURLU_URLDECODE turns %XX escapes in the path back into bytes; an empty path counts as a
        // failure.
        ok = ok && curl_url_get(u, CURLUPART_PATH, &text, CURLU_URLDECODE) == CURLUE_OK && text;
        if (ok) *path = text;
        curl_free(text);
        curl_url_cleanup(u);
        return ok && !path->empty();
    }

    // One piece of a file that has data (or its end).
    void ReadPiece(Transfer* t) {
        std::string piece(kPiece, '\0');
        ssize_t n = read(t->fd, piece.data(), piece.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n > 0) {
            piece.resize(size_t(n));
            Post(Event{Event::Data, t->id, -1, std::move(piece)});
            return;
        }
        Event e{Event::Done, t->id};
        e.ok = n == 0;
        if (n < 0) e.text = "Couldn't read file " + t->path + ": " + std::strerror(errno);
        Post(std::move(e));
        int id = t->id;
        Remove(t);
        transfers.erase(id);
    }

    // Frees the curl handle or fd but leaves the map entry to the caller; a second call does
    // nothing.
    void Remove(Transfer* t) {
        if (t->easy) {
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
            t->easy = nullptr;
        }
        if (t->fd >= 0) close(t->fd);
        t->fd = -1;
    }

    void SetPaused(Transfer* t, bool paused) {
        t->paused = paused;
        // A transfer waiting for room stays paused inside curl; ResumeWaiting checks `paused`
        // before continuing it. For a file, `paused` only keeps its fd out of the poll.
        if (t->easy && !t->waiting) curl_easy_pause(t->easy, paused ? CURLPAUSE_RECV : CURLPAUSE_CONT);
    }

    // Returns false on Quit.
    bool TakeCommands() {
        std::deque<Command> batch;
        {
            std::lock_guard lock(mutex);
            batch.swap(commands);
        }
        // Quit returns at once and the rest of the batch is dropped. Cancel, Pause or Resume for
        // an id that has already finished is ignored.
        for (auto& c : batch) {
            auto it = transfers.find(c.id);
            switch (c.kind) {
                case Command::Quit:
                    return false;
                case Command::Add:
                    Add(c.id, c.url);
                    break;
                case Command::Cancel:
                    if (it != transfers.end()) {
                        Remove(it->second.get());
                        transfers.erase(it);
                    }
                    break;
                case Command::Pause:
                case Command::Resume:
                    if (it != transfers.end()) SetPaused(it->second.get(), c.kind == Command::Pause);
                    break;
            }
        }
        return true;
    }

    // Lets the transfers that waited for room go on, once there is room.
    void ResumeWaiting() {
        std::vector<Transfer*> waiting;
        for (auto& [id, t] : transfers)
            if (t->waiting) waiting.push_back(t.get());
        // Room() also sets wantsRoom while the queue is full, so the loop wakes the worker after
        // its next Take.
        if (waiting.empty() || !Room()) return;
        for (Transfer* t : waiting) {
            t->waiting = false;
            if (!t->paused) curl_easy_pause(t->easy, CURLPAUSE_CONT);  // may offer its piece at once
        }
    }

    void Finish() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            if (!t) continue;
            CURLcode code = msg->data.result;
            Event e{Event::Done, t->id};
            // On success, PostStart guarantees a Start before the Done. A failure uses curl's
            // error buffer, else curl's generic text for the code.
            e.ok = code == CURLE_OK;
            if (e.ok)
                PostStart(t);
            else
                e.text = t->error[0] ? t->error : curl_easy_strerror(code);
            Post(std::move(e));
            int id = t->id;
            Remove(t);
            transfers.erase(id);
        }
    }

    void Run() {
        std::vector<curl_waitfd> fds;
        std::vector<int> ids;
        for (;;) {
            // Each round takes commands, resumes waiting transfers, advances curl, and posts
            // finished ones. It then waits up to 1000 ms for curl sockets, a wakeup or readable
            // files.
            if (!TakeCommands()) return;
            ResumeWaiting();
            int running = 0;
            curl_multi_perform(multi, &running);
            Finish();
            // The files that may be read: not paused, and only while the queue has room.
            fds.clear();
            ids.clear();
            for (auto& [id, t] : transfers)
                if (t->fd >= 0 && !t->paused) ids.push_back(id);
            // With the queue full, no file fd is polled; Room has set wantsRoom, so Take wakes the
            // worker when there is space.
            if (!ids.empty() && !Room()) ids.clear();
            for (int id : ids) fds.push_back(curl_waitfd{transfers[id]->fd, CURL_WAIT_POLLIN, 0});
            curl_multi_poll(multi, fds.data(), unsigned(fds.size()), 1000, nullptr);
            for (size_t i = 0; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                auto it = transfers.find(ids[i]);
                if (it != transfers.end()) ReadPiece(it->second.get());
            }
        }
    }
};

// Deliver runs on the thread whose loop serves the watch.
UrlFetcher::UrlFetcher() : worker_(std::make_unique<Worker>()) {
    watch_ = qplatform::WatchFd(worker_->eventFd, POLLIN, [this](short) { Deliver(); });
}

UrlFetcher::~UrlFetcher() {
    // The watch goes first, so Deliver cannot run while the handlers and the worker are torn down.
    if (watch_) qplatform::UnwatchFd(watch_);
    handlers_.clear();
    worker_.reset();
}

int UrlFetcher::Fetch(const std::string& url, FetchHandlers handlers) {
    int id = nextId_++;
    // Handlers are stored before the Add is sent, so every event for this id finds them.
    handlers_[id] = std::move(handlers);
    worker_->Send(Command{Command::Add, id, url});
    return id;
}

void UrlFetcher::Cancel(int id) {
    // Erasing at once drops any events for this id that are already queued, because Deliver skips
    // unknown ids.
    if (handlers_.erase(id)) worker_->Send(Command{Command::Cancel, id});
}

void UrlFetcher::Pause(int id, bool paused) {
    if (handlers_.count(id)) worker_->Send(Command{paused ? Command::Pause : Command::Resume, id});
}

void UrlFetcher::Deliver() {
    uint64_t count = 0;
    // Resets the eventfd counter; a single Take then collects every event posted so far.
    ssize_t n = read(worker_->eventFd, &count, sizeof count);
    (void)n;
    std::deque<Event> batch = worker_->Take();
    for (auto& e : batch) {
        auto it = handlers_.find(e.id);
        if (it == handlers_.end()) continue;  // cancelled
        switch (e.kind) {
            case Event::Start:
                if (it->second.start) {
                    // Handlers are copied before the call, so a callback can Cancel its own id
                    // without destroying the function that is running.
                    auto start = it->second.start;
                    start(e.length, e.text);
                }
                break;
            case Event::Data:
                if (it->second.data) {
                    auto data = it->second.data;
                    data(e.text.data(), e.text.size());
                }
                break;
            case Event::Done: {
                // Moved out and erased before `done` runs, so `done` may call Fetch or Cancel
                // freely.
                FetchHandlers h = std::move(it->second);
                handlers_.erase(it);
                if (h.done) h.done(e.ok, e.text);
                break;
            }
        }
    }
}

// Zero or negative values become 1 second.
void SetDownloadStallSeconds(long seconds) { g_stallSeconds = seconds > 0 ? seconds : 1; }

std::string ResolveUrl(const std::string& base, const std::string& ref) {
    CURLU* u = curl_url();
    std::string out;
    bool ok = curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK || base.empty();
    if (ok && curl_url_set(u, CURLUPART_URL, ref.c_str(), 0) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK) {
            out = text;
            curl_free(text);
        }
    }
    curl_url_cleanup(u);
    return out;
}

namespace {

// The document URL can be set and read from any thread, so both sides take this mutex.
std::mutex g_documentMutex;
std::string g_documentUrl;

// A path's characters as a URL's path: what is not plain is escaped.
std::string EscapedPath(const std::string& p) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : p) {
        if (std::isalnum(c) || std::strchr("/-._~", c))
            out += char(c);
        else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

void SetDocumentUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(g_documentMutex);
    g_documentUrl = url;
}

std::string DownloadUrl(const std::string& ref) {
    if (ref.find("://") != std::string::npos) return ref;
    std::string base;
    {
        std::lock_guard<std::mutex> lock(g_documentMutex);
        base = g_documentUrl;
    }
    // Without a document URL, or for an absolute or empty path, ref is taken as a local file.
    if (base.empty() || ref.empty() || ref[0] == '/') return FileUrl(ref);
    std::string resolved = ResolveUrl(base, EscapedPath(ref));
    return resolved.empty() ? FileUrl(ref) : resolved;
}

std::string FileUrl(const std::string& path) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    std::string p = ec ? path : abs.lexically_normal().string();
    return "file://" + EscapedPath(p);
}

}  // namespace qplatform
