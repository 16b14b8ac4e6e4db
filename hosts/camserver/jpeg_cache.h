// Compressed pictures by what they show, so that each distinct picture is compressed once
// however often it is served: the moving pattern repeats after a cycle, the files in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace camserver {

struct JpegKey {
    uint64_t picture;  // PictureSource::Identity
    int resolution;
    bool pal;
    bool gray;
    int quality;  // asked for
    bool operator<(const JpegKey& o) const {
        return std::tie(picture, resolution, pal, gray, quality) <
               std::tie(o.picture, o.resolution, o.pal, o.gray, o.quality);
    }
};

struct CachedJpeg {
    std::vector<uint8_t> bytes;
    int quality = 0;  // used: lower than asked when the picture did not fit one response
};

class JpegCache {
public:
    std::shared_ptr<const CachedJpeg> Find(const JpegKey& key) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : it->second;
    }
    // Past the limit (many sizes, qualities and files) the cache starts over.
    void Put(const JpegKey& key, std::shared_ptr<const CachedJpeg> jpeg) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& slot = entries_[key];
        if (slot) bytes_ -= slot->bytes.size();
        if (bytes_ + jpeg->bytes.size() > kLimit) {
            entries_.clear();
            bytes_ = 0;
        }
        bytes_ += jpeg->bytes.size();
        entries_[key] = std::move(jpeg);
    }

private:
    static constexpr size_t kLimit = 256u << 20;
    mutable std::mutex mutex_;
    std::map<JpegKey, std::shared_ptr<const CachedJpeg>> entries_;
    size_t bytes_ = 0;
};

}  // namespace camserver
