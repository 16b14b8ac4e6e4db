/*
 * A test output where nothing plays until the test asks. Each stream adds its source to the
 * ManualOutput when created and removes it when destroyed, both under the output's mutex; Consume
 * and Advance pull from the newest source under that same mutex, so destroying a stream waits for
 * a pull in progress. Consume keeps a copy of each pull in played_; Advance pulls into a reused
 * scratch buffer.
 */
#include "dsound/manual/manual_output.h"

#include <algorithm>

namespace qplatform::dsound {

class ManualStream : public Stream {
public:
    ManualStream(ManualOutput& output, Source* source) : output_(output), source_(source) {
        std::lock_guard<std::mutex> lock(output_.mutex_);
        output_.sources_.push_back(source_);
    }
    ~ManualStream() override {
        std::lock_guard<std::mutex> lock(output_.mutex_);
        auto& s = output_.sources_;
        s.erase(std::remove(s.begin(), s.end(), source_), s.end());
    }

private:
    ManualOutput& output_;
    Source* source_;
};

std::unique_ptr<Stream> ManualOutput::Open(const WAVEFORMATEX&, Source* source) {
    return std::make_unique<ManualStream>(*this, source);
}

std::vector<uint8_t> ManualOutput::Consume(uint32_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> out(bytes, 0);
    // With no open stream nothing is pulled or recorded, and the result is empty rather than
    // zeros.
    if (sources_.empty()) return {};
    sources_.back()->Pull(out.data(), bytes);
    played_.insert(played_.end(), out.begin(), out.end());
    return out;
}

void ManualOutput::Advance(uint32_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sources_.empty()) return;
    if (scratch_.size() < bytes) scratch_.resize(bytes);
    sources_.back()->Pull(scratch_.data(), bytes);
}

std::vector<uint8_t> ManualOutput::Played() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return played_;
}

int ManualOutput::OpenStreams() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(sources_.size());
}

}  // namespace qplatform::dsound
