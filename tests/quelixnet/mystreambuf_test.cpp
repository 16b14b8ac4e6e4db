/*
 * Checks CMyStreamBuf, a fixed-capacity byte ring, by running scripted scenarios against both the
 * buffer and RingModel, a deque that holds what the buffer should hold. Each Step names one
 * operation, its length and its expected return. RingModel::Run performs the step on both sides,
 * then compares the used and free counts and the whole held content, read through a full Peek.
 * SavePos and RestorePos are modelled by copying the deque. Take zeroes the saved copy for bytes a
 * Read removed, so a restore after a Read shows zeros, while Skip and Clear leave those bytes
 * intact. Two more tests cover a large capacity and capacities of zero or below.
 */
#include "quelixnet/mystreambuf.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// ReadNull, SkipNull and PeekNull pass a null destination; the scenarios expect Read and Peek to
// refuse it and Skip to go ahead without copying.
enum class Op { Write, Read, ReadNull, Skip, SkipNull, Peek, PeekNull, Clear, SavePos, RestorePos };

// Operations are all or nothing: a successful Read, Skip or Peek must return exactly len, which
// Run asserts, so result is either len or 0; len may be zero or negative to test refusals.
struct Step {
    Op op;
    int32_t len;
    int32_t result;  // expected return (ignored for Clear/SavePos/RestorePos)
};

// The same capacity sizes both the buffer and the model's free-space check.
struct Scenario {
    const char* name;
    int32_t capacity;
    std::vector<Step> steps;
};

// Runs the steps against the buffer and against a plain model of what it holds:
// every byte handed out must be the model's byte, and counts must match it.
class RingModel {
public:
    explicit RingModel(int32_t capacity) : buf_(capacity), capacity_(capacity) {}

    void Run(const Step& s, size_t index) {
        SCOPED_TRACE(testing::Message() << "step " << index);
        // out holds at least one byte so that a refused call with len of zero or less can still be
        // checked through out[0]; the 0xEE fill marks bytes the buffer never wrote.
        std::vector<uint8_t> out(s.len > 0 ? s.len : 1, 0xEE);
        int32_t got = 0;
        switch (s.op) {
        case Op::Write: {
            std::vector<uint8_t> in;
            // Bytes come from NextByte, so neighbouring bytes differ and none is 0, which lets a
            // misplaced or zeroed byte show in the comparisons.
            for (int32_t i = 0; i < s.len; ++i) in.push_back(NextByte());
            got = buf_.Write(in.data(), s.len);
            // held_ only grows on a full write; a refused write leaves the model as it was and
            // steps next_ back by the count drawn for it.
            if (got == s.len) held_.insert(held_.end(), in.begin(), in.end());
            else next_ = static_cast<uint8_t>(next_ - in.size());
            break;
        }
        case Op::Read:
        case Op::Skip:
        case Op::Peek:
            got = s.op == Op::Read ? buf_.Read(out.data(), s.len)
                : s.op == Op::Skip ? buf_.Skip(out.data(), s.len)
                                   : buf_.Peek(out.data(), s.len);
            if (got > 0) {
                // Any nonzero count must be the whole length. ASSERT returns from Run, and the
                // loop in the test then stops on HasFatalFailure.
                ASSERT_EQ(got, s.len);
                // The front of held_ is the oldest byte, which the buffer must hand out first.
                for (int32_t i = 0; i < got; ++i) EXPECT_EQ(out[i], held_[i]) << "byte " << i;
                // Peek leaves bytes in place. Read and Skip drop them from the model, and Read
                // also marks them zero in the saved copy.
                if (s.op != Op::Peek) Take(got, s.op == Op::Read);
            } else {
                EXPECT_EQ(out[0], 0xEE) << "a refused operation copied bytes";
            }
            break;
        case Op::ReadNull:
            got = buf_.Read(nullptr, s.len);
            break;
        case Op::SkipNull:
            got = buf_.Skip(nullptr, s.len);
            // A null Skip still consumes bytes but copies nothing, so there is no byte check, only
            // the model update.
            if (got > 0) Take(got, false);
            break;
        case Op::PeekNull:
            got = buf_.Peek(nullptr, s.len);
            break;
        case Op::Clear:
            buf_.Clear();
            // Clear counts as taking every held byte without zeroing, so a later RestorePos brings
            // them back unchanged.
            taken_since_save_ += held_.size();
            held_.clear();
            break;
        case Op::SavePos:
            buf_.SavePos();
            // The saved copy is the whole held content at this moment; taken_since_save_ restarts
            // so Take indexes into it from its front.
            saved_ = held_;
            taken_since_save_ = 0;
            break;
        case Op::RestorePos:
            buf_.RestorePos();
            // The model restores held_ wholesale, so it stays correct only when nothing is written
            // between SavePos and RestorePos, as in every scenario here.
            held_ = saved_;
            break;
        }
        if (s.op != Op::Clear && s.op != Op::SavePos && s.op != Op::RestorePos) {
            EXPECT_EQ(got, s.result);
        }
        // Checked after every step, including Clear, SavePos and RestorePos, whose return value is
        // not compared.
        EXPECT_EQ(buf_.GetUsed(), static_cast<int32_t>(held_.size()));
        // GetFree includes the slot Write never fills: with capacity 16 and 15 held, used 15 plus
        // free 1 gives 16, yet a 1-byte write is refused.
        EXPECT_EQ(buf_.GetUsed() + buf_.GetFree(), capacity_);
        if (!held_.empty()) {
            std::vector<uint8_t> all(held_.size());
            // The full Peek compares every held byte in order; Peek must not consume, or the next
            // step would start from a different state than the model.
            ASSERT_EQ(buf_.Peek(all.data(), static_cast<int32_t>(all.size())), static_cast<int32_t>(all.size()));
            EXPECT_EQ(std::deque<uint8_t>(all.begin(), all.end()), held_);
        }
    }

private:
    uint8_t NextByte() {
        // Cycles through 1..255: 254 becomes 255, and 255 becomes 255 % 255 + 1 = 1.
        next_ = static_cast<uint8_t>(next_ % 255 + 1);  // never 0, so zeroed bytes show
        return next_;
    }
    // Removes n bytes from the front; a Read also zeroes them in the store, which
    // RestorePos brings back into view.
    void Take(int32_t n, bool zero) {
        for (int32_t i = 0; i < n; ++i) {
            // taken_since_save_ is this byte's index in the saved copy; bytes beyond the saved
            // length have no slot to zero.
            if (zero && taken_since_save_ < saved_.size()) saved_[taken_since_save_] = 0;
            ++taken_since_save_;
            held_.pop_front();
        }
    }

    CMyStreamBuf buf_;
    int32_t capacity_;
    std::deque<uint8_t> held_;
    std::deque<uint8_t> saved_;
    // Bytes removed from the front since the last SavePos, by Read, Skip or Clear.
    size_t taken_since_save_ = 0;
    uint8_t next_ = 0;
};

// In the first scenario a 16-byte write into capacity 16 is refused and 15 fit, but then 1 more
// does not; after reading 15, another 15 fit. So the usable space is capacity minus one. Later
// scenarios write and read first to move both positions, so the following chunks land across or
// against the end of the store as their names describe.
TEST(CMyStreamBuf, Scenarios) {
    const std::vector<Scenario> scenarios = {
        {"full capacity is refused, capacity - 1 fits and leaves one byte free", 16,
         {{Op::Write, 16, 0}, {Op::Write, 15, 15}, {Op::Write, 1, 0}, {Op::Read, 15, 15}, {Op::Write, 15, 15}}},
        {"non-positive lengths change nothing", 16,
         {{Op::Write, 4, 4}, {Op::Write, 0, 0}, {Op::Write, -1, 0}, {Op::Read, 0, 0}, {Op::Read, -3, 0},
          {Op::Skip, 0, 0}, {Op::SkipNull, -1, 0}, {Op::Peek, 0, 0}, {Op::Peek, -1, 0}}},
        {"read more than held takes nothing; read of all empties", 16,
         {{Op::Write, 5, 5}, {Op::Read, 6, 0}, {Op::Skip, 6, 0}, {Op::Peek, 6, 0}, {Op::Read, 5, 5},
          {Op::Read, 1, 0}}},
        {"null destinations", 16,
         {{Op::Write, 4, 4}, {Op::ReadNull, 2, 0}, {Op::PeekNull, 2, 0}, {Op::SkipNull, 3, 3},
          {Op::SkipNull, 2, 0}, {Op::Read, 1, 1}}},
        {"bytes across the end come back in order", 16,
         {{Op::Write, 10, 10}, {Op::Read, 10, 10}, {Op::Write, 12, 12}, {Op::Peek, 12, 12}, {Op::Skip, 3, 3},
          {Op::Read, 9, 9}, {Op::Write, 15, 15}, {Op::Read, 15, 15}}},
        {"chunk ending exactly on the last byte", 16,
         {{Op::Write, 10, 10}, {Op::Read, 10, 10}, {Op::Write, 6, 6}, {Op::Write, 4, 4}, {Op::Read, 6, 6},
          {Op::Write, 11, 11}, {Op::Read, 4, 4}, {Op::Read, 11, 11}, {Op::Write, 15, 15}}},
        {"chunk one byte longer than the space up to the end", 16,
         {{Op::Write, 10, 10}, {Op::Read, 10, 10}, {Op::Write, 7, 7}, {Op::Peek, 7, 7}, {Op::Skip, 6, 6},
          {Op::Read, 1, 1}, {Op::Write, 15, 15}}},
        {"read position ending on the last byte with the write position behind it", 16,
         {{Op::Write, 15, 15}, {Op::Read, 15, 15}, {Op::Write, 1, 1}, {Op::Write, 3, 3}, {Op::Read, 1, 1},
          {Op::Read, 3, 3}}},
        {"read zeroes what it took; skip and clear keep the store", 16,
         {{Op::Write, 6, 6}, {Op::SavePos, 0, 0}, {Op::Read, 4, 4}, {Op::RestorePos, 0, 0}, {Op::Peek, 6, 6},
          {Op::Read, 6, 6}, {Op::Write, 6, 6}, {Op::SavePos, 0, 0}, {Op::Skip, 4, 4}, {Op::RestorePos, 0, 0},
          {Op::SavePos, 0, 0}, {Op::Clear, 0, 0}, {Op::RestorePos, 0, 0}, {Op::Read, 6, 6}}},
        {"read zeroing across the end", 16,
         {{Op::Write, 12, 12}, {Op::Read, 12, 12}, {Op::Write, 8, 8}, {Op::SavePos, 0, 0}, {Op::Read, 6, 6},
          {Op::RestorePos, 0, 0}, {Op::Read, 8, 8}}},
        {"save, several skips across the end, restore", 16,
         {{Op::Write, 12, 12}, {Op::Read, 12, 12}, {Op::Write, 10, 10}, {Op::SavePos, 0, 0}, {Op::Skip, 3, 3},
          {Op::SkipNull, 2, 2}, {Op::Peek, 4, 4}, {Op::Skip, 5, 5}, {Op::RestorePos, 0, 0}, {Op::Peek, 10, 10},
          {Op::Read, 10, 10}}},
    };
    // Each scenario gets a fresh buffer and model, so no state carries from one to the next.
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        RingModel model(sc.capacity);
        for (size_t i = 0; i < sc.steps.size(); ++i) {
            model.Run(sc.steps[i], i);
            // Stops the whole test after a fatal failure inside Run, since later steps would be
            // compared against a model already out of step.
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// An empty buffer reports used 0 and free equal to the full capacity, matching the used plus free
// invariant.
TEST(CMyStreamBuf, NewBufferOfClientSize) {
    CMyStreamBuf buf(0x80000);
    EXPECT_EQ(buf.GetUsed(), 0);
    EXPECT_EQ(buf.GetFree(), 0x80000);
}

TEST(CMyStreamBuf, NonPositiveCapacityRefusesEverything) {
    // For zero and negative capacity every call returns 0 and both counts stay 0, Clear included.
    for (int32_t capacity : {0, -5}) {
        CMyStreamBuf buf(capacity);
        uint8_t b[4] = {1, 2, 3, 4};
        EXPECT_EQ(buf.Write(b, 1), 0);
        EXPECT_EQ(buf.Read(b, 1), 0);
        EXPECT_EQ(buf.Skip(nullptr, 1), 0);
        EXPECT_EQ(buf.Peek(b, 1), 0);
        buf.Clear();
        EXPECT_EQ(buf.GetUsed(), 0);
        EXPECT_EQ(buf.GetFree(), 0);
    }
}

}  // namespace
