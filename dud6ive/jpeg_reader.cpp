#include "jpeg_reader.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h wants FILE declared
#include <cstdlib>
#include <iterator>
#include <new>
#include <type_traits>

#include <jpeglib.h>
#include <jerror.h>

#include "picture_arena.h"

namespace dud6 {
namespace {

// Sample rows are padded to whole 64-sample units, as the library lays them out.
constexpr size_t kRowSamples = 64;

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
    // The library keeps a picture's quantization and Huffman tables for the next one, which
    // could then use tables it never defines. Each picture starts without any, as on a fresh
    // handle; the tables' memory, the library's lasting kind, is kept here and handed to the
    // next picture's own tables of that size, so that no picture allocates any.
    struct Spare {
        void* memory;
        size_t size;
    };
    static constexpr int kTables = NUM_QUANT_TBLS + 2 * NUM_HUFF_TBLS;
    Spare spares[2 * kTables] = {};
    int spareCount = 0;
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

// Lasting memory of the size asked for, from the tables earlier pictures left; null for none.
void* TakeSpare(State* s, size_t bytes) {
    for (int i = s->spareCount - 1; i >= 0; --i) {
        if (s->spares[i].size != bytes) continue;
        void* memory = s->spares[i].memory;
        s->spares[i] = s->spares[--s->spareCount];
        return memory;
    }
    return nullptr;
}

void KeepSpare(State* s, void* memory, size_t size) {
    // Memory of the lasting kind stays the library's until the handle goes: one not kept is
    // not lost, only not used again.
    if (memory && s->spareCount < static_cast<int>(std::size(s->spares))) s->spares[s->spareCount++] = {memory, size};
}

// The tables of the picture before are forgotten, as a fresh handle has none.
void ForgetTables(State* s) {
    for (JQUANT_TBL*& t : s->info.quant_tbl_ptrs) {
        KeepSpare(s, t, sizeof(JQUANT_TBL));
        t = nullptr;
    }
    for (JHUFF_TBL*& t : s->info.dc_huff_tbl_ptrs) {
        KeepSpare(s, t, sizeof(JHUFF_TBL));
        t = nullptr;
    }
    for (JHUFF_TBL*& t : s->info.ac_huff_tbl_ptrs) {
        KeepSpare(s, t, sizeof(JHUFF_TBL));
        t = nullptr;
    }
}

void* AllocSmall(j_common_ptr c, int pool, size_t bytes) {
    if (pool != JPOOL_IMAGE) {
        if (void* spare = TakeSpare(Of(c), bytes)) return spare;
        return Of(c)->allocSmall(c, pool, bytes);
    }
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
    if (perRow == 0 || perRow > kMaxPictureRequest) ERREXIT(c, JERR_WIDTH_OVERFLOW);
    constexpr size_t kItem = sizeof(std::remove_pointer_t<Row>);
    perRow = RoundUp(perRow, unit);
    if (rows != 0 && perRow * kItem > kMaxPictureRequest / rows) ERREXIT(c, JERR_WIDTH_OVERFLOW);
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
    ForgetTables(s);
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
