#include "jpeg_reader.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h wants FILE declared
#include <cstdlib>
#include <new>
#include <type_traits>

#include <jpeglib.h>
#include <jerror.h>

namespace dud6 {
namespace {

// The library's SIMD code reads and writes up to 32-byte boundaries past what it asked for, and
// its sample rows are sized to 64 samples; the area keeps that alignment and that padding.
constexpr size_t kAlign = 64;
constexpr size_t kRowSamples = 64;
// Larger single requests are refused, as the library refuses them (and no sum can wrap).
constexpr size_t kMaxRequest = size_t{1} << 30;
// What the area keeps between pictures; a larger picture's memory is given back after it.
constexpr size_t kKeep = size_t{8} << 20;
constexpr size_t kFirstExtra = size_t{64} << 10;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) & ~(to - 1); }

// Memory for one picture at a time, all given back at once when the picture ends. The pieces of
// a picture come from one block; when they do not fit, extra blocks serve this picture and the
// next one finds a single block that holds them all. So a warm decode of a picture of the same
// kind allocates nothing.
class PictureArena {
public:
    ~PictureArena() { Release(); }

    // Null when the system has no memory for it.
    void* Take(size_t bytes) {
        if (bytes > kMaxRequest) return nullptr;
        bytes = RoundUp(bytes, kAlign);
        taken_ += bytes;
        if (main_.base && main_.size - main_.used >= bytes) return Bump(main_, bytes);
        if (extras_ > 0 && extra_[extras_ - 1].size - extra_[extras_ - 1].used >= bytes)
            return Bump(extra_[extras_ - 1], bytes);
        if (extras_ == kMaxExtras) return nullptr;
        size_t size = extras_ > 0 ? extra_[extras_ - 1].size * 2 : kFirstExtra;
        if (size < bytes) size = bytes;
        Block& b = extra_[extras_];
        b.base = static_cast<uint8_t*>(std::aligned_alloc(kAlign, size));
        if (!b.base) return nullptr;
        b.size = size;
        b.used = 0;
        ++extras_;
        return Bump(b, bytes);
    }

    // Every piece of the picture is given back.
    void Reset() {
        if (extras_ > 0 || taken_ > kKeep) {
            const size_t need = taken_;
            Release();
            if (need <= kKeep) {
                main_.base = static_cast<uint8_t*>(std::aligned_alloc(kAlign, RoundUp(need, kAlign)));
                if (main_.base) main_.size = RoundUp(need, kAlign);
            }
        }
        main_.used = 0;
        taken_ = 0;
    }

private:
    struct Block {
        uint8_t* base = nullptr;
        size_t size = 0;
        size_t used = 0;
    };
    static constexpr int kMaxExtras = 24;  // doubling from 64 KiB passes any request first

    static void* Bump(Block& b, size_t bytes) {
        void* p = b.base + b.used;
        b.used += bytes;
        return p;
    }
    void Release() {
        std::free(main_.base);
        main_ = Block{};
        for (int i = 0; i < extras_; ++i) std::free(extra_[i].base);
        extras_ = 0;
    }

    Block main_;
    Block extra_[kMaxExtras];
    int extras_ = 0;
    size_t taken_ = 0;  // bytes handed out for this picture
};

}  // namespace

struct JpegReader::State {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed;
    PictureArena arena;
    bool created = false;
    // The library's own methods: they serve its lasting memory and the whole-picture arrays
    // of progressive pictures, which it allocates through them directly.
    void* (*allocSmall)(j_common_ptr, int, size_t) = nullptr;
    void* (*allocLarge)(j_common_ptr, int, size_t) = nullptr;
    JSAMPARRAY (*allocSarray)(j_common_ptr, int, JDIMENSION, JDIMENSION) = nullptr;
    JBLOCKARRAY (*allocBarray)(j_common_ptr, int, JDIMENSION, JDIMENSION) = nullptr;
    void (*freePool)(j_common_ptr, int) = nullptr;
};

namespace {

using State = JpegReader::State;

State* Of(j_common_ptr c) { return static_cast<State*>(c->client_data); }

[[noreturn]] void Fail(j_common_ptr c) { std::longjmp(Of(c)->failed, 1); }

// A warning is damaged data (a marker where scan data should be, a missing end): the frame
// fails rather than showing a picture the library patched up.
void OnMessage(j_common_ptr c, int level) {
    if (level < 0) Fail(c);
}

void Silent(j_common_ptr) {}

void* Take(j_common_ptr c, size_t bytes) {
    void* p = Of(c)->arena.Take(bytes);
    if (!p) ERREXIT1(c, JERR_OUT_OF_MEMORY, 0);
    return p;
}

void* AllocSmall(j_common_ptr c, int pool, size_t bytes) {
    if (pool != JPOOL_IMAGE) return Of(c)->allocSmall(c, pool, bytes);
    return Take(c, bytes);
}

void* AllocLarge(j_common_ptr c, int pool, size_t bytes) {
    if (pool != JPOOL_IMAGE) return Of(c)->allocLarge(c, pool, bytes);
    return Take(c, bytes);
}

// Rows as the library lays them out: one run of equal rows, each row a whole number of
// 64-sample (or block) units, behind an array of row pointers.
template <class Row, class Array>
Array AllocRows(j_common_ptr c, size_t perRow, size_t unit, JDIMENSION rows) {
    if (perRow == 0 || perRow > kMaxRequest) ERREXIT(c, JERR_WIDTH_OVERFLOW);
    constexpr size_t kItem = sizeof(std::remove_pointer_t<Row>);
    perRow = RoundUp(perRow, unit);
    if (rows != 0 && perRow * kItem > kMaxRequest / rows) ERREXIT(c, JERR_WIDTH_OVERFLOW);
    Array result = static_cast<Array>(Take(c, sizeof(Row) * rows));
    Row run = static_cast<Row>(Take(c, perRow * kItem * rows));
    for (JDIMENSION i = 0; i < rows; ++i) result[i] = run + perRow * i;
    return result;
}

JSAMPARRAY AllocSarray(j_common_ptr c, int pool, JDIMENSION samples, JDIMENSION rows) {
    if (pool != JPOOL_IMAGE) return Of(c)->allocSarray(c, pool, samples, rows);
    return AllocRows<JSAMPROW, JSAMPARRAY>(c, samples, kRowSamples, rows);
}

JBLOCKARRAY AllocBarray(j_common_ptr c, int pool, JDIMENSION blocks, JDIMENSION rows) {
    if (pool != JPOOL_IMAGE) return Of(c)->allocBarray(c, pool, blocks, rows);
    return AllocRows<JBLOCKROW, JBLOCKARRAY>(c, blocks, 1, rows);
}

void FreePool(j_common_ptr c, int pool) {
    State* s = Of(c);
    s->freePool(c, pool);
    if (pool == JPOOL_IMAGE) s->arena.Reset();
}

// setjmp's frame holds nothing that needs destroying: the library's failures jump back here.
bool Create(State* s) {
    s->info.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = Fail;
    s->errors.emit_message = OnMessage;
    s->errors.output_message = Silent;
    s->info.client_data = s;
    if (setjmp(s->failed)) {
        jpeg_destroy_decompress(&s->info);
        return false;
    }
    jpeg_create_decompress(&s->info);
    s->created = true;
    jpeg_memory_mgr* mem = s->info.mem;
    s->allocSmall = mem->alloc_small;
    s->allocLarge = mem->alloc_large;
    s->allocSarray = mem->alloc_sarray;
    s->allocBarray = mem->alloc_barray;
    s->freePool = mem->free_pool;
    mem->alloc_small = AllocSmall;
    mem->alloc_large = AllocLarge;
    mem->alloc_sarray = AllocSarray;
    mem->alloc_barray = AllocBarray;
    mem->free_pool = FreePool;
    return true;
}

bool Run(State* s, const uint8_t* jpeg, size_t length, int width, int height, JSAMPROW* rows) {
    jpeg_decompress_struct* info = &s->info;
    if (setjmp(s->failed)) {
        jpeg_abort_decompress(info);  // gives the picture's memory back
        return false;
    }
    jpeg_mem_src(info, jpeg, static_cast<unsigned long>(length));
    jpeg_read_header(info, TRUE);
    if (info->image_width != static_cast<JDIMENSION>(width) || info->image_height != static_cast<JDIMENSION>(height)) {
        jpeg_abort_decompress(info);
        return false;
    }
    info->out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(info);
    while (info->output_scanline < info->output_height) {
        if (jpeg_read_scanlines(info, rows + info->output_scanline, info->output_height - info->output_scanline) == 0) {
            jpeg_abort_decompress(info);
            return false;
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

}  // namespace

JpegReader::JpegReader() : state_(new (std::nothrow) State) {
    if (state_ && !Create(state_.get())) state_.reset();
}

JpegReader::~JpegReader() {
    if (state_ && state_->created) jpeg_destroy_decompress(&state_->info);
}

bool JpegReader::Decode(const uint8_t* jpeg, size_t length, int width, int height, uint8_t* out, size_t pitch) {
    if (!state_ || !jpeg || length == 0 || width <= 0 || height <= 0) return false;
    const size_t count = static_cast<size_t>(height);
    if (rows_.size() < count) {
        try {
            rows_.resize(count);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    for (size_t i = 0; i < count; ++i) rows_[i] = out + (count - 1 - i) * pitch;
    return Run(state_.get(), jpeg, length, width, height, rows_.data());
}

}  // namespace dud6
