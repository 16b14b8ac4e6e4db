// URL downloads (file, http, https) through libcurl on a worker thread; the data and
// the end arrive on the starting thread, from its message loop. A download ends with
// exactly one last data call (with the final bytes, or none) and then OnUrlDone.
#pragma once

#include <memory>
#include <string>

namespace qplatform {

class UrlDownload {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnUrlData(const char* data, size_t size, bool last) = 0;
        // ok false: reason says why ("HTTP error 404", "Couldn't read a file:// file", ...).
        virtual void OnUrlDone(bool ok, const std::string& reason) = 0;
    };

    // A path without a scheme is a local file. Null when the download cannot start.
    static std::unique_ptr<UrlDownload> Start(const std::string& url, Listener* listener);
    // Stops a download still running; nothing more reaches the listener.
    ~UrlDownload();

    struct State;

private:
    explicit UrlDownload(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace qplatform
