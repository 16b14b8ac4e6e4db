// A stream over memory, for saving and loading objects.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "com/internal.h"
#include "com/olectl.h"

namespace {

// A growable byte buffer with one position shared by Read, Write and Seek; it starts with one
// reference and is freed on the last Release.
class MemoryStream final : public qplatform::ComObject<IStream> {
public:
    MemoryStream() : ComObject(IID_IStream) {}
    HRESULT Read(void* pv, ULONG cb, ULONG* got) override {
        if (!pv && cb) return E_POINTER;
        // A position past the end, which Seek allows, reads nothing; a short read returns S_FALSE
        // with the count in got.
        size_t n = pos_ < data_.size() ? std::min<size_t>(cb, data_.size() - pos_) : 0;
        if (n) memcpy(pv, data_.data() + pos_, n);
        pos_ += n;
        if (got) *got = (ULONG)n;
        return n == cb ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* written) override {
        if (!pv && cb) return E_POINTER;
        // Writing past the end grows the buffer and zero-fills any gap left by seeking beyond it.
        if (pos_ + cb > data_.size()) data_.resize(pos_ + cb);
        if (cb) memcpy(data_.data() + pos_, pv, cb);
        pos_ += cb;
        if (written) *written = cb;
        return S_OK;
    }
    HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPos) override {
        int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? (int64_t)pos_ : (int64_t)data_.size();
        // Origins above STREAM_SEEK_END are refused; a target before zero also fails and leaves
        // the position unchanged.
        if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
        int64_t p = base + move;
        if (p < 0) return STG_E_INVALIDFUNCTION;
        pos_ = (size_t)p;
        if (newPos) *newPos = pos_;
        return S_OK;
    }

private:
    std::string data_;
    size_t pos_ = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL, IStream** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only a fresh stream is offered, so an existing memory handle is refused; the new stream's
    // single reference goes to the caller.
    if (hGlobal) return E_INVALIDARG;
    *out = new MemoryStream;
    return S_OK;
}
