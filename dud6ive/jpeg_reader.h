// The JPEG decode of a frame, on the JPEG library's own calls: the same output as TurboJPEG's
// tjDecompress2 (bottom-up BGR rows, any warning a failure), with the library's per-picture
// memory served from an area the reader keeps, so that a warm decode allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dud6 {

class JpegReader {
public:
    JpegReader();
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    bool Ready() const { return state_ != nullptr; }

    // Decodes jpeg into height rows of 3-byte pixels (blue, green, red), bottom row first, the
    // rows pitch bytes apart. False when the JPEG is not width x height, is damaged, or the
    // library warns; the rows may then hold part of a picture.
    bool Decode(const uint8_t* jpeg, size_t length, int width, int height, uint8_t* out, size_t pitch);

    struct State;

private:
    std::unique_ptr<State> state_;
    std::vector<uint8_t*> rows_;  // the output rows of the picture, top first
};

}  // namespace dud6
