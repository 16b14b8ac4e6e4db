// URL downloads for the hosts and the class library's data paths: file, http and
// https only, through libcurl on a worker thread; everything a download reports
// arrives on the thread that made the fetcher, from its message loop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qplatform {

struct FetchHandlers {
    // Once, before any data: the length when the server gave one (else -1) and the
    // content type (empty when unknown).
    std::function<void(int64_t length, const std::string& type)> start;
    std::function<void(const char* data, size_t size)> data;
    // Last: whether the whole resource arrived, else why not (a 404 is a failure).
    std::function<void(bool ok, const std::string& error)> done;
};

class UrlFetcher {
public:
    UrlFetcher();
    ~UrlFetcher();  // cancels every download; no handler runs afterwards
    UrlFetcher(const UrlFetcher&) = delete;
    UrlFetcher& operator=(const UrlFetcher&) = delete;

    // Starts a download; returns its id (> 0). A URL that cannot be fetched still
    // gets its `done` call, from the loop.
    int Fetch(const std::string& url, FetchHandlers handlers);
    // No handler of this download runs after this returns.
    void Cancel(int id);
    // Holds back (true) or lets go on (false) the data of a download, for a reader
    // that cannot take more yet.
    void Pause(int id, bool paused);
    // Downloads whose `done` has not run yet and that were not cancelled.
    size_t Active() const { return handlers_.size(); }

private:
    struct Worker;
    void Deliver();

    std::unique_ptr<Worker> worker_;
    std::map<int, FetchHandlers> handlers_;
    int nextId_ = 1;
    int watch_ = 0;
};

// A download that receives nothing for this many seconds fails ("Operation too slow"):
// 30 unless a host or test sets it; it applies to downloads started afterwards.
void SetDownloadStallSeconds(long seconds);

// The URL `ref` means on a page at `base` (ref may be absolute already); empty
// when the two make no URL.
std::string ResolveUrl(const std::string& base, const std::string& ref);
// The file: URL of a path (made absolute against the working folder).
std::string FileUrl(const std::string& path);

// The location of the page a host shows, which a module's downloads by a relative
// address are read against, as a browser's or a control container's are; empty
// (the default) reads them against the working folder.
void SetDocumentUrl(const std::string& url);
// What a module's download of `ref` (a URL, or a path absolute or relative) fetches.
std::string DownloadUrl(const std::string& ref);

}  // namespace qplatform
